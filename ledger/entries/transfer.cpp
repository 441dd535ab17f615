/*
 * Checks a transfer's input and maps it to stored entries and back. A valid transfer becomes one
 * non-income entry naming both accounts under the transfer category. A positive fee becomes a
 * second, ordinary expense on the source account. The transfer rebuilt from a stored entry has no
 * fee.
 */
#include "ledger/entries/transfer.h"

#include <cmath>

#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_schema.h"

namespace ledger {

namespace {

std::string gbk(const std::string& utf8) { return utf8ToGbk(utf8).value_or(std::string()); }

}  // namespace

std::string transferProblem(const Transfer& t) {
    // Checks run in this order and the first failing one gives the message.
    if (t.from.empty() || t.to.empty()) return gbk("转出和转入账户都要选");
    // Lengths are in GBK bytes: a name longer than kAccountWidth (20) bytes would not fit its
    // field.
    if (t.from.size() > static_cast<size_t>(kAccountWidth) ||
        t.to.size() > static_cast<size_t>(kAccountWidth)) {
        return gbk("账户名称过长");
    }
    if (t.from == t.to) return gbk("转出和转入不能是同一个账户");
    // isfinite is needed because NaN fails every comparison and would pass `<= 0`.
    if (!std::isfinite(t.amount) || t.amount <= 0) return gbk("转账金额应大于 0");
    if (!std::isfinite(t.fee) || t.fee < 0) return gbk("手续费不能小于 0");
    return {};
}

Entry transferEntry(const Transfer& t) {
    Entry e;
    e.income = false;
    e.date = t.date;
    e.time = t.time;
    e.item = t.item.empty() ? std::string(kTransferCategory) : t.item;
    e.amount = t.amount;
    e.category = kTransferCategory;
    e.note = t.note;
    e.account = t.from;
    e.toAccount = t.to;
    return e;
}

std::optional<Entry> transferFee(const Transfer& t) {
    // Written as !(fee > 0) so a NaN fee also yields no entry.
    if (!(t.fee > 0)) return std::nullopt;
    Entry e;
    e.income = false;
    e.date = t.date;
    e.time = t.time;
    e.item = kTransferFeeItem;
    e.amount = t.fee;
    e.category = kTransferFeeCategory;
    e.note = t.note;
    // No toAccount is set, which is what makes the fee an ordinary expense rather than a second
    // transfer.
    e.account = t.from;
    return e;
}

Transfer transferOf(const Entry& e) {
    Transfer t;
    t.date = e.date;
    t.time = e.time;
    t.from = e.account;
    t.to = e.toAccount;
    t.amount = e.amount;
    t.item = e.item;
    t.note = e.note;
    return t;
}

}  // namespace ledger
