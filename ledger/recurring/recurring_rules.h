#pragma once

// The household's recurring entries as kept in the settings file: section "重复记账", one group of
// keys per rule, each key "<number>.<field>" (GBK field names), e.g.
//
//     [重复记账]
//     1.收支=开支
//     1.项目=房租
//     1.金额=3000.00
//     1.类别=住房开支
//     1.备注=
//     1.账户=银行卡
//     1.周期=每月
//     1.间隔=1
//     1.日=1
//     1.开始=2026-01-01
//     1.结束=
//     1.次数=
//     1.自动=否
//     1.暂停=否
//     1.记到=2026-12-01
//
// 周期 is 每月, 每周 or 每年 and 间隔 the months, weeks or years between two occurrences; 每月
// and 每年 fall on day 日 of the month (每年 in month 月), 每周 on weekday 星期 (1 Monday to 7
// Sunday). 结束 is the last day an occurrence may fall on and 次数 how many there are at most,
// either empty for none. 自动=是 adds due entries without asking. 记到 is the done mark. 账户 is
// the account the entries are added in, kept as written even when the account list does not have
// it; a rule without the key (one made before entries had accounts) adds them in 现金, and a rule
// without an account of its own is written without it.
//
// Definitions:
// - Done mark: the last due date of a rule that was added or skipped; an occurrence on or before
//   it is never offered again. It only moves forward, and only under the recurring lock
//   (recurring_lock.h).
// - Damaged key: a key of the section that no rule reads (no "<number>." prefix, an unknown field,
//   a second copy of a field) or a field whose value cannot be read; a rule with a damaged field
//   is not used. Damaged keys are named to the user and left in the file as they are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/entries/value_texts.h"
#include "ledger/recurring/recurrence.h"
#include "ledger/settings/settings_file.h"
#include "store/file_access.h"
#include "store/status.h"

namespace ledger {

inline constexpr std::string_view kRecurringSection =
    "\xd6\xd8\xb8\xb4\xbc\xc7\xd5\xcb";  // 重复记账

struct RecurringRule {
    int32_t id = 0;  // the number its keys carry; 0 for a rule not yet saved
    bool income = false;
    std::string item;  // GBK, as an entry's
    float amount = 0;
    std::string category;
    std::string note;
    std::string account;  // GBK, as an entry's; empty counts as kDefaultAccount
    Repeat repeat;
    bool automatic = false;  // 自动记入: added without asking
    bool paused = false;
    std::optional<Date> doneUpTo;
    bool operator==(const RecurringRule&) const = default;
};

// A key of the section that no rule could use, as the file has it (GBK).
struct DamagedKey {
    int32_t ruleId = 0;  // the rule it belongs to, 0 when none
    std::string key;
    std::string value;
    bool missing = false;  // a field the rule needs and does not have: `key` names it
};

struct RecurringRules {
    std::vector<RecurringRule> rules;  // the usable ones, by number
    std::vector<DamagedKey> damaged;   // in file order
    int32_t highestId = 0;             // the highest number any key carries, damaged ones too
    const RecurringRule* find(int32_t id) const;
};

// Reads the section from the settings file, as far as it goes: every rule whose fields all read
// is used, whatever else the section holds. A missing or refused file gives no rules.
RecurringRules readRecurringRules(store::FileAccess& files, const std::string& settingsPath);
RecurringRules parseRecurringRules(const ProfileSection& section);

// Why `rule` cannot be kept (a problem of its repeat, an empty item, an amount that is negative
// or no stored amount, texts too long for an entry's fields, an account holding ","), or nullptr.
const char* ruleProblem(const RecurringRule& rule);

// The writes that put `rule` (its id set) into the section, every field, through one atomic
// rewrite; and those that take every key of rule `id` out of it (the damaged ones too).
std::vector<ProfileChange> ruleWrites(const RecurringRule& rule);
// The write of rule `id`'s done mark alone; its other keys keep their bytes.
ProfileChange doneMarkWrite(int32_t id, const Date& doneUpTo);
std::vector<ProfileChange> ruleRemovals(const ProfileSection& section, int32_t id);

// The field texts, for the files and the window: "2026-12-01", "每月" ...
std::string isoDateText(const Date& d);
std::optional<Date> parseIsoDate(std::string_view t);

}  // namespace ledger
