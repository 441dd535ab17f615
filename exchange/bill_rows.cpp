/*
 * Turns a bill's rows, read whole, into entries and left-out rows. settleBill makes two passes:
 * the first matches each refund row to a purchase, by merchant or trade order number through a
 * map, else by counterparty among earlier purchases, and adds up what each purchase has had
 * refunded. The second walks the lines in file order, records the rows left out, and emits
 * ImportRows with netted amounts, rewritten items, GBK texts and a separate entry for any service
 * fee. billItem rewrites an item that is only a label or ends in an order number. serviceFeeIn
 * reads a fee out of a remark.
 */
#include "exchange/bill_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "exchange/text_encoding.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"

namespace exchange {

namespace {

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Strips spaces, tabs, hyphens and underscores from both ends, so a separator left behind after
// splitting off an order number does not stay in the item: "美团-" becomes "美团".
std::string trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '-' || c == '_'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

bool isDigitOrLetter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether `s` is an amount or a number alone ("28.16", "¥28.16", "28.16元").
bool isNumberText(std::string_view s) {
    // Drops one leading yuan sign of either byte form in the list, then one trailing 元. What
    // remains must be only digits, dots and commas, so "28.16元" counts as a number, while "元"
    // alone, empty after stripping, does not.
    for (std::string_view yuan : {"\xC2\xA5", "\xEF\xBF\xA5"}) {
        if (s.substr(0, yuan.size()) == yuan) s.remove_prefix(yuan.size());
    }
    if (endsWith(s, "元")) s.remove_suffix(std::string_view("元").size());
    if (s.empty()) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == ',')) return false;
    }
    return true;
}

// What an item says when it only tells the kind of payment.
constexpr std::array<std::string_view, 16> kGenericItems = {
    "二维码收款", "二维码付款", "扫二维码付款", "微信转账", "支付宝转账", "转账",
    "收款",       "付款",       "转账收款",     "商户消费", "消费",       "红包",
    "微信红包",   "收钱码收款", "向商家付款",   "扫码支付",
};

// An empty item counts as generic, so an item with nothing in it falls back to the counterparty in
// billItem.
bool isGeneric(std::string_view s) {
    return s.empty() ||
           std::find(kGenericItems.begin(), kGenericItems.end(), s) != kGenericItems.end();
}

// The word before a colon that makes what precedes it a label.
constexpr std::array<std::string_view, 8> kLabelEnds = {"备注", "说明", "消费", "金额",
                                                        "附言", "用途", "名称", "留言"};

// The word before an order number.
constexpr std::array<std::string_view, 5> kOrderWords = {"订单号", "订单编号", "订单", "单号",
                                                         "交易号"};

// Splits "美团订单-12345" into its order number and the text before the order word; false when
// `s` ends in no order number.
bool splitOrderNumber(const std::string& s, std::string& before, std::string& number) {
    // Walks back over the trailing run of ASCII letters and digits. For "美团订单-12345" the run is
    // "12345" and the head "美团订单-" loses its '-'. The head ends in 订单 and the run has at least 4
    // characters, so before is "美团" and number is "12345".
    size_t end = s.size();
    size_t start = end;
    while (start > 0 && isDigitOrLetter(s[start - 1])) --start;
    // No letter or digit at the end, as with Chinese text alone: there is no order number.
    if (start == end) return false;
    const std::string digits = s.substr(start);
    const bool allDigits =
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string head = s.substr(0, start);
    while (!head.empty() && (head.back() == '-' || head.back() == ':' || head.back() == '#' ||
                             head.back() == ' ' || head.back() == '_')) {
        head.pop_back();
    }
    if (endsWith(head, "：")) head.resize(head.size() - std::string_view("：").size());
    // The words are tried in list order, so a head ending in 订单号 loses all of it before 订单 could
    // match and leave 号 behind.
    for (std::string_view w : kOrderWords) {
        if (endsWith(head, w) && digits.size() >= 4) {
            before = head.substr(0, head.size() - w.size());
            number = digits;
            return true;
        }
    }
    // A long run of digits at the end is an order number whatever precedes it.
    if (allDigits && digits.size() >= 10 && head.size() < s.size() - digits.size() + 1 &&
        !head.empty()) {
        before = head;
        number = digits;
        return true;
    }
    return false;
}

// Empty parts are skipped, so the note gets no leading or doubled spaces.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

// The amount text in a note ("12.5", "2725.42").
std::string amountText(double v) { return ledger::formatNumber(v, 2); }

}  // namespace

// Example: goods "收款方备注:二维码收款" paid to "便利店". There is no order number, because the text ends in
// no letter or digit. The label ends in 备注 and what it holds is generic, so the item becomes
// "便利店".
ItemText billItem(const std::string& goods, const std::string& counterparty) {
    ItemText out;
    std::string item = goods;
    const std::string fallback = counterparty;
    std::string before, number;
    if (splitOrderNumber(item, before, number)) {
        out.orderNote = "订单号" + number;
        before = trimmed(before);
        // What stays before the order word names the shop, unless it says nothing.
        item = isGeneric(before) && !fallback.empty() ? fallback : before;
    }
    // "收款方备注:二维码收款", "总共消费:28.16", "转账备注:房租"
    size_t colon = item.find(':');
    size_t colonSize = 1;
    // The first colon of either width wins. A full-width one before the ASCII one, or with no
    // ASCII one at all (npos compares largest), is used instead.
    if (const size_t wide = item.find("："); wide != std::string::npos && wide < colon) {
        colon = wide;
        colonSize = std::string_view("：").size();
    }
    if (colon != std::string::npos) {
        const std::string label = item.substr(0, colon);
        const std::string held = trimmed(item.substr(colon + colonSize));
        const bool isLabel = std::any_of(kLabelEnds.begin(), kLabelEnds.end(),
                                         [&](std::string_view w) { return endsWith(label, w); });
        if (isLabel) {
            item = isGeneric(held) || isNumberText(held) ? fallback : held;
            // When the held text is generic or a number and there is no counterparty, the held
            // text stays. "总共消费:28.16" with no counterparty gives "28.16". Only an empty held text
            // falls back to the label itself.
            if (item.empty()) item = held.empty() ? label : held;
        }
    }
    // A whole item that is generic, such as "微信转账", also gives way to the counterparty, but stays
    // when there is none.
    if (isGeneric(item) && !fallback.empty()) item = fallback;
    out.item = item.empty() ? fallback : item;
    return out;
}

// Only the first 服务费 is read. The loop drops yuan signs, colons and spaces in the list's order,
// then reads digits and dots up to the first other byte. "服务费¥0.10" gives 0.1. More than 12 such
// bytes, a text that does not parse, or a value not above zero gives 0.
float serviceFeeIn(const std::string& remark) {
    const size_t at = remark.find("服务费");
    if (at == std::string::npos) return 0;
    std::string_view rest = std::string_view(remark).substr(at + std::string_view("服务费").size());
    for (std::string_view skip : {"\xC2\xA5", "\xEF\xBF\xA5", ":", "：", " "}) {
        while (rest.substr(0, skip.size()) == skip) rest.remove_prefix(skip.size());
    }
    std::string digits;
    for (char c : rest) {
        if (!((c >= '0' && c <= '9') || c == '.')) break;
        digits += c;
    }
    if (digits.empty() || digits.size() > 12) return 0;
    const std::optional<float> v = ledger::parseAmount(digits);
    return v && *v > 0 ? *v : 0;
}

void settleBill(std::vector<BillLine>& lines, ParsedFile& parsed) {
    // What each purchase has had refunded by the refund rows of the file.
    std::vector<float> refundedByRows(lines.size(), 0);
    std::vector<bool> netted(lines.size(), false);
    // Folds a date into one integer ordered like the dates (year*10000 + month*100 + day), so
    // comparing keys compares days.
    const auto dayKey = [](const ledger::Date& d) {
        return (d.year * 100 + d.month) * 100 + d.day;
    };
    // The purchases by order number, so that a bill of many refunds costs no more than one walk
    // for each: an order number is looked up, never searched for.
    std::unordered_map<std::string, std::vector<size_t>> byOrder;
    size_t refunds = 0, purchases = 0;
    for (size_t p = 0; p < lines.size(); ++p) {
        const BillLine& buy = lines[p];
        // Refunds are counted before the income and left-out check, so the count can include
        // refund rows that are themselves left out.
        if (buy.refund || buy.refundOnCard) ++refunds;
        if (buy.income || buy.leftOut) continue;
        ++purchases;
        if (!buy.merchantOrder.empty()) byOrder["m" + buy.merchantOrder].push_back(p);
        if (!buy.orderNumber.empty()) byOrder["o" + buy.orderNumber].push_back(p);
    }
    // A refund without a matching order number is looked for by counterparty among all the
    // purchases, as long as that stays a small cost.
    const bool searchByName = refunds * purchases <= 20'000'000;
    for (size_t r = 0; r < lines.size(); ++r) {
        BillLine& refund = lines[r];
        if (refund.leftOut || !(refund.refund || refund.refundOnCard)) continue;
        // By order number first; else the latest purchase from the same counterparty that has
        // the refund's amount left, on or before its day.
        int found = -1;
        // A key of size 1 is the prefix alone, from an empty order number, and is skipped. An
        // order-number match needs the same source but checks neither day nor amount.
        for (const std::string& key : {"m" + refund.merchantOrder, "o" + refund.orderNumber}) {
            if (found >= 0 || key.size() == 1) continue;
            auto it = byOrder.find(key);
            if (it == byOrder.end()) continue;
            for (size_t p : it->second) {
                if (p != r && lines[p].source == refund.source) {
                    found = static_cast<int>(p);
                    break;
                }
            }
        }
        if (found < 0 && searchByName) {
            const std::string& who =
                refund.counterparty.empty() ? refund.goods : refund.counterparty;
            int bestDay = -1;
            for (size_t p = 0; p < lines.size(); ++p) {
                const BillLine& buy = lines[p];
                if (p == r || buy.income || buy.source != refund.source) continue;
                if (buy.leftOut) continue;
                // The name is the counterparty, or the goods when the bill names none. Names match
                // when equal or when either contains the other.
                const std::string& buyer = buy.counterparty.empty() ? buy.goods : buy.counterparty;
                if (who.empty() ||
                    !(buyer == who || contains(who, buyer) || contains(buyer, who))) {
                    continue;
                }
                if (dayKey(buy.date) > dayKey(refund.date)) continue;
                const float left = buy.amount - refundedByRows[p];
                // The 0.005 tolerance absorbs float rounding. A purchase of 30 with 20 already
                // netted still takes a refund of 10.
                if (left + 0.005f < refund.amount) continue;
                // The comparison is >= rather than >, so among purchases on the same latest day
                // the one later in the file wins.
                if (dayKey(buy.date) >= bestDay) {
                    bestDay = dayKey(buy.date);
                    found = static_cast<int>(p);
                }
            }
        }
        if (found >= 0) {
            // Several refunds can pile onto one purchase. Later name searches see the reduced
            // amount left.
            refundedByRows[found] += refund.amount;
            netted[r] = true;
        }
    }

    std::vector<ImportRow>& rows = parsed.rows;
    // Converts the texts to GBK, cut to the item width. The item falls back to the counterparty
    // when the goods are empty.
    const auto leaveOut = [&](const BillLine& b, LeftOutWhy why) {
        LeftOutRow l;
        l.line = b.line;
        l.why = why;
        l.date = b.date;
        l.time = b.time;
        l.counterparty = toGbkCut(b.counterparty, ledger::kItemWidth);
        l.item = toGbkCut(b.goods.empty() ? b.counterparty : b.goods, ledger::kItemWidth);
        l.amount = b.amount;
        l.source = b.source;
        l.billCategory = toGbkCut(b.category, ledger::kItemWidth);
        l.paidWith = toGbkCut(b.paidWith, ledger::kItemWidth);
        parsed.leftOutRows.push_back(std::move(l));
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        BillLine& b = lines[i];
        bool keep = !b.leftOut;
        float amount = b.amount;
        std::string refundNote;
        // The reader's own reason comes first, then a refund netted here, then a purchase's
        // refunds.
        if (b.leftOut) {
            leaveOut(b, b.why);
        } else if (netted[i]) {
            leaveOut(b, LeftOutWhy::RefundNetted);
            keep = false;
        } else if (!(b.refund || b.refundOnCard)) {
            // The larger figure is used, not the sum, so a refund told both as a row and in the
            // bill's status is taken off once. A refund within 0.005 of the amount leaves the
            // purchase out as refunded; less than that lowers its amount and notes what was
            // refunded.
            const float refunded = std::max(refundedByRows[i], b.refundedByBill);
            if (b.refundedInFull || refunded + 0.005f >= b.amount) {
                leaveOut(b, LeftOutWhy::Refunded);
                keep = false;
            } else if (refunded > 0) {
                amount = b.amount - refunded;
                refundNote = "已退款" + amountText(refunded);
            }
        }
        // A card's row paid through a wallet names the wallet first ("财付通-滴滴出行"): the item
        // is whom was paid, the wallet goes to the note.
        std::string goods = b.goods;
        std::string channel;
        // Only card rows have a wallet prefix stripped. The goods must be longer than the prefix,
        // so a bare "财付通-" stays. The channel is the prefix without its one-byte '-'.
        if (b.source != RowSource::WeChat && b.source != RowSource::Alipay) {
            for (std::string_view prefix : {"财付通-", "支付宝-", "微信支付-"}) {
                if (goods.size() > prefix.size() && goods.compare(0, prefix.size(), prefix) == 0) {
                    channel = prefix.substr(0, prefix.size() - 1);
                    goods.erase(0, prefix.size());
                    break;
                }
            }
        }
        const ItemText item = billItem(goods, b.counterparty);
        if (keep) {
            ImportRow out;
            out.line = b.line;
            ledger::Entry& e = out.entry;
            // A refund row still kept here found no purchase, so it becomes an expense with a
            // negative amount, its item given "退款-" unless it already starts with 退款.
            const bool refund = b.income && (b.refund || b.refundOnCard);
            e.income = b.income && !refund;
            e.date = b.date;
            e.time = b.time;
            // A refund whose purchase is not in the file lowers the spending.
            e.amount = refund ? -amount : amount;
            e.item = toGbkCut(
                refund && item.item.rfind("退款", 0) != 0 ? "退款-" + item.item : item.item,
                ledger::kItemWidth);
            // The note holds the counterparty, remark, wallet, order number and refund amount, in
            // that order and space-separated, cut to the note width.
            e.note =
                toGbkCut(joined({b.counterparty, b.remark, channel, item.orderNote, refundNote}),
                         ledger::kNoteWidth);
            out.billCategory = toGbkCut(b.category, ledger::kItemWidth);
            out.counterparty = toGbkCut(b.counterparty, ledger::kItemWidth);
            out.orderNumber = b.orderNumber;
            out.merchantOrder = b.merchantOrder;
            out.source = b.source;
            out.paidWith = toGbkCut(b.paidWith, ledger::kItemWidth);
            out.refund = refund;
            out.fee = b.feeRow;
            // A card's fee row takes 手续费 as its category, over the bill's own.
            if (b.feeRow) out.billCategory = toGbkCut("手续费", ledger::kItemWidth);
            out.viaWallet = b.viaWallet;
            rows.push_back(std::move(out));
        }
        // A withdrawal's or transfer's service fee is spending of its own, whatever became of the
        // row it was taken with.
        if (b.fee > 0 && b.why != LeftOutWhy::Closed) {
            ImportRow fee;
            fee.line = b.line;
            fee.fee = true;
            ledger::Entry& e = fee.entry;
            e.income = false;
            e.date = b.date;
            e.time = b.time;
            e.amount = b.fee;
            const std::string what = b.category.empty() ? std::string() : b.category;
            e.item = toGbkCut(what + "服务费", ledger::kItemWidth);
            e.note = toGbkCut(joined({b.counterparty, b.remark}), ledger::kNoteWidth);
            fee.billCategory = toGbkCut("手续费", ledger::kItemWidth);
            fee.counterparty = toGbkCut(b.counterparty, ledger::kItemWidth);
            fee.orderNumber = b.orderNumber.empty() ? std::string() : b.orderNumber + "-fee";
            fee.source = b.source;
            fee.paidWith = toGbkCut(b.paidWith, ledger::kItemWidth);
            rows.push_back(std::move(fee));
        }
    }
    // Keeps the count equal to leftOutRows.size(), as ParsedFile expects.
    parsed.leftOut = static_cast<int>(parsed.leftOutRows.size());
}

}  // namespace exchange
