#pragma once

// What is due of the recurring rules, and every change of the rules' section, each made under
// the recurring lock (recurring_lock.h) on a fresh read of the settings file:
//
// - settleDue adds the chosen due entries and moves the done marks past every offered date, so a
//   date offered once is never offered again, whether it was added or skipped;
// - saveRule and removeRule change one rule and keep the done mark the file holds then, which
//   another program may have moved since this one read it.
//
// Definition: an occurrence is "in the ledger" when an entry of the same kind, day, item, amount
// and category is there. Such an occurrence is neither offered nor added again: it was typed by
// hand, or added by a program whose done mark never reached the file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/recurring/recurring_rules.h"
#include "store/file_access.h"
#include "store/status.h"

namespace ledger {

// One due date of one rule: the entry it would add (serial 0, time empty).
struct DueEntry {
    int32_t ruleId = 0;
    Entry entry;
    bool automatic = false;
    bool operator==(const DueEntry&) const = default;
};

// Tells whether an entry like `e` is in the ledger (see above).
using InLedger = std::function<bool(const Entry& e)>;

// The due dates of the usable, unpaused rules: each occurrence after the rule's done mark up to
// `today`, never later, without those `inLedger` (if given) finds; by date, then by rule.
std::vector<DueEntry> dueEntries(const RecurringRules& rules, const Date& today,
                                 const InLedger& inLedger = {});

// What settleDue did.
struct SettleOutcome {
    store::Status status = store::Status::Ok;  // Ok, or why nothing (or no mark) was written
    std::vector<Entry> added;                  // with their serials
    int skipped = 0;                           // offered, unticked, now marked done
    int alreadyDone = 0;  // done meanwhile (another program), in the ledger, or no longer due
    bool marksWritten = false;
};

// Under the lock on `ledgerPath`: reads the rules again; of `offered`, those whose rule still has
// that date as an occurrence after its done mark and that are not in the ledger are added when
// `take` says so (at clock time `time`, through `add`, one batch), and every rule's done mark is
// moved to its last offered date that was still due, in one atomic rewrite of the settings file.
// The entries go first: when they cannot be written, no mark moves; when the marks cannot be
// written, the entries stay added and the ledger check keeps them from being added again.
// `take` has one flag per offered entry.
SettleOutcome settleDue(store::FileAccess& files, const std::string& ledgerPath,
                        const std::string& settingsPath, const std::vector<DueEntry>& offered,
                        const std::vector<bool>& take, const std::string& time,
                        const InLedger& inLedger,
                        const std::function<store::Status(std::vector<Entry>&)>& add);

// Saves `rule` under the lock: a new one (id 0) gets the next free number (set in `rule`); a
// changed one keeps the done mark the file holds. Refused (BadPath) for a rule ruleProblem
// refuses or a number the file has no rule under; otherwise as writeProfileStrings, which
// leaves every other line's bytes.
store::Status saveRule(store::FileAccess& files, const std::string& ledgerPath,
                       const std::string& settingsPath, RecurringRule& rule);

// Takes every key of rule `id` out of the section under the lock, damaged ones included.
store::Status removeRule(store::FileAccess& files, const std::string& ledgerPath,
                         const std::string& settingsPath, int32_t id);

}  // namespace ledger
