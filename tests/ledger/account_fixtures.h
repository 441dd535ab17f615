#pragma once

// What the tests of accounts and transfers build their ledgers from: GBK texts spelled in UTF-8,
// one time of day and one deletion time, and an entry in an account.

#include <string>

#include "ledger/entries/entry.h"
#include "ledger/entries/gbk.h"

namespace account_test {

inline std::string g(const std::string& utf8) { return ledger::utf8ToGbk(utf8).value(); }

inline const std::string kTime = g("08时05分");
inline const std::string kDeletedAt = g("2026年12月11日14时35分");

// An entry of `d` at kTime in `account` (GBK; empty: 现金's).
inline ledger::Entry entry(bool income, ledger::Date d, const std::string& item, float amount,
                           const std::string& account, const std::string& category = {}) {
    ledger::Entry e;
    e.income = income;
    e.date = d;
    e.time = kTime;
    e.item = item;
    e.amount = amount;
    e.category = category;
    e.account = account;
    return e;
}

}  // namespace account_test
