#pragma once

// A transfer between two of the household's accounts (cash drawn from the bank card, a 花呗
// repayment, money moved into a wallet): one record whose 转入账户 names the account the money
// went to (entry.h). It is neither income nor expense; its fee, when it has one, is an ordinary
// expense of the account it left, added in the same batch.

#include <optional>
#include <string>

#include "ledger/entries/entry.h"

namespace ledger {

inline constexpr char kTransferCategory[] = "\xd7\xaa\xd5\xcb";  // 转账
// The fee's item and category: 转账手续费, 其它开支.
inline constexpr char kTransferFeeItem[] = "\xd7\xaa\xd5\xcb\xca\xd6\xd0\xf8\xb7\xd1";
inline constexpr char kTransferFeeCategory[] = "\xc6\xe4\xcb\xfc\xbf\xaa\xd6\xa7";

struct Transfer {
    Date date;
    std::string time;  // "08时05分"
    std::string from;  // GBK account names
    std::string to;
    float amount = 0;
    std::string item;  // empty: 转账
    std::string note;
    float fee = 0;  // 0: none
};

// Why `t` cannot be stored (GBK), or empty: an account missing or too long, the same account on
// both sides, an amount not above 0, a fee below 0 (or not a number).
std::string transferProblem(const Transfer& t);

// The transfer's record, and its fee's when it has one.
Entry transferEntry(const Transfer& t);
std::optional<Entry> transferFee(const Transfer& t);

// The transfer a stored transfer entry describes (its fee, a separate entry, not included).
Transfer transferOf(const Entry& e);

}  // namespace ledger
