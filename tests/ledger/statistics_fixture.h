#pragma once

// What the statistics tests' hand-worked ledgers are made of: their categories and words (GBK),
// and an entry of a kind, a day, an amount and a category, the rest fixed.

#include <cstdint>
#include <string>

#include "ledger/entries/entry.h"
#include "ledger/insight/statistics.h"

namespace ledger::testing {

inline const std::string kWages = "\xb9\xa4\xd7\xca\xca\xd5\xc8\xeb";      // 工资收入
inline const std::string kLiving = "\xc9\xfa\xbb\xee\xbf\xaa\xd6\xa7";     // 生活开支
inline const std::string kHousehold = "\xbc\xd2\xcd\xa5\xcc\xed\xd6\xc3";  // 家庭添置
inline const std::string kFares = "\xbd\xbb\xcd\xa8\xbf\xaa\xd6\xa7";      // 交通开支
inline const std::string kIncome = "\xca\xd5\xc8\xeb";                     // 收入
inline const std::string kExpense = "\xbf\xaa\xd6\xa7";                    // 开支
inline const std::string kTotal = "\xba\xcf\xbc\xc6";                      // 合计
inline const std::string kNet = "\xbe\xbb\xca\xd5\xc8\xeb";                // 净收入
inline const std::string kUnsorted(kUncategorized);

// An entry at 08时00分 with the item "x" and no note.
inline Entry entry(bool income, Date d, float amount, const std::string& category, int32_t serial) {
    return {income,
            d,
            "08\xca\xb1"
            "00\xb7\xd6",
            "x",
            amount,
            category,
            "",
            serial};
}

}  // namespace ledger::testing
