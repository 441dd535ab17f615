#pragma once

// Amounts as people write them in a cash book: "12元5", "12块5", "12.5元", "￥12.5", "1,200",
// full-width digits, and a refund as "-23" or "退款23". GBK texts in, the stored float out.

#include <optional>
#include <string>

namespace ledger {

// Definition: a written amount is, spaces anywhere aside, an optional sign ("-", "+", "退" or
// "退款"), an optional "￥" (or its folded "$"), then either a plain number ("12.5", with commas
// only between groups of three digits, "1,200.5") or yuan with their jiao and fen ("12元5",
// "12块5毛", "12元5角3分", "12.5元"), the ASCII and full-width forms alike.

// The amount `t` writes, rounded to the stored 32-bit float as parseAmount rounds it; nothing for
// any other text, an empty one, or a value beyond the float's range. A text never reads as a
// number it does not write: "12元50" and "2024/1/1" are refused rather than read in part.
std::optional<float> readWrittenAmount(const std::string& t);

}  // namespace ledger
