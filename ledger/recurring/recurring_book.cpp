/*
 * Turns the recurring rules into due entries and writes the results of settling or editing them
 * back to the settings file. dueEntries only computes from rules already read. settleDue, saveRule
 * and removeRule each take RecurringLock on the ledger and reread the rules' section under it, so
 * they act on the rules and done marks the file holds at that moment. settleDue hands the chosen
 * entries to the caller's `add` first and writes done marks only after that succeeds.
 */
#include "ledger/recurring/recurring_book.h"

#include <algorithm>
#include <map>

#include "ledger/recurring/recurring_lock.h"
#include "ledger/settings/settings_file.h"

namespace ledger {
namespace {

// Copies the rule's fields onto an entry dated `day`; time and serial are not set here.
Entry entryOf(const RecurringRule& r, const Date& day) {
    Entry e;
    e.income = r.income;
    e.date = day;
    e.item = r.item;
    e.amount = r.amount;
    e.category = r.category;
    e.note = r.note;
    e.account = r.account;
    return e;
}

store::Status writeFailure() {
    const store::Status s = lastProfileWriteError();
    // A write that failed while the last error still says Ok is reported as Unknown, so it never
    // passes for success.
    return s == store::Status::Ok ? store::Status::Unknown : s;
}

}  // namespace

std::vector<DueEntry> dueEntries(const RecurringRules& rules, const Date& today,
                                 const InLedger& inLedger) {
    std::vector<DueEntry> out;
    for (const RecurringRule& r : rules.rules) {
        if (r.paused) continue;
        // With no done mark, the rule counts from its start; the default occurrence limit applies
        // to each rule.
        for (const Date& d : occurrences(r.repeat, r.doneUpTo, today)) {
            Entry e = entryOf(r, d);
            if (inLedger && inLedger(e)) continue;
            out.push_back({r.id, std::move(e), r.automatic});
        }
    }
    // Stable, so entries on one date keep the order of rules.rules.
    std::stable_sort(out.begin(), out.end(), [](const DueEntry& a, const DueEntry& b) {
        return dateBefore(a.entry.date, b.entry.date);
    });
    return out;
}

SettleOutcome settleDue(store::FileAccess& files, const std::string& ledgerPath,
                        const std::string& settingsPath, const std::vector<DueEntry>& offered,
                        const std::vector<bool>& take, const std::string& time,
                        const InLedger& inLedger,
                        const std::function<store::Status(std::vector<Entry>&)>& add) {
    SettleOutcome out;
    RecurringLock lock(files, ledgerPath);
    if (!lock.held()) {
        out.status = lock.status();
        return out;
    }
    // The marks as the file has them now: another program may have settled some of these dates.
    const RecurringRules now = readRecurringRules(files, settingsPath);
    std::map<int32_t, Date> marks;
    std::vector<Entry> toAdd;
    for (size_t i = 0; i < offered.size(); ++i) {
        const DueEntry& due = offered[i];
        const RecurringRule* rule = now.find(due.ruleId);
        const Date& day = due.entry.date;
        // A rule gone from the file, a date on or before its current done mark, or a date no
        // longer an occurrence counts as already done and sets no mark.
        if (!rule || (rule->doneUpTo && !dateBefore(*rule->doneUpTo, day)) ||
            !isOccurrence(rule->repeat, day)) {
            ++out.alreadyDone;
            continue;
        }
        // Each rule's mark becomes its latest still-due offered date, whether that date is added,
        // skipped or found in the ledger. Offers of 03-01 and 04-01 for one rule give a mark of
        // 04-01.
        auto [mark, fresh] = marks.emplace(due.ruleId, day);
        if (!fresh && dateBefore(mark->second, day)) mark->second = day;
        if (inLedger && inLedger(due.entry)) {
            ++out.alreadyDone;
        } else if (i < take.size() && take[i]) {
            toAdd.push_back(due.entry);
            toAdd.back().time = time;
            // `add` gets the vector by reference, and what it holds afterwards is returned in
            // `added`.
            toAdd.back().serial = 0;
        } else {
            ++out.skipped;
        }
    }
    if (!toAdd.empty()) {
        out.status = add(toAdd);
        if (out.status != store::Status::Ok) {
            // No mark is written when the entries fail, so the unticked dates will be offered
            // again and are not reported as skipped.
            out.skipped = 0;
            return out;
        }
        out.added = std::move(toAdd);
    }
    if (marks.empty()) return out;
    std::vector<ProfileChange> writes;
    // All marks go in one writeProfileStrings call.
    for (const auto& [id, day] : marks) writes.push_back(doneMarkWrite(id, day));
    if (!writeProfileStrings(files, settingsPath, writes)) {
        out.status = writeFailure();
        return out;
    }
    out.marksWritten = true;
    return out;
}

store::Status saveRule(store::FileAccess& files, const std::string& ledgerPath,
                       const std::string& settingsPath, RecurringRule& rule) {
    // Checked before the lock is taken, so a refused rule costs no lock wait.
    if (ruleProblem(rule)) return store::Status::BadPath;
    RecurringLock lock(files, ledgerPath);
    if (!lock.held()) return lock.status();
    const RecurringRules now = readRecurringRules(files, settingsPath);
    RecurringRule saved = rule;
    if (saved.id == 0) {
        // highestId also counts the numbers of damaged keys, so a new rule never shares a number
        // with any key in the section.
        saved.id = now.highestId + 1;
    } else if (const RecurringRule* there = now.find(saved.id)) {
        // The file's done mark replaces the caller's, which another program may have moved since.
        saved.doneUpTo = there->doneUpTo;
    } else {
        return store::Status::BadPath;
    }
    if (!writeProfileStrings(files, settingsPath, ruleWrites(saved))) return writeFailure();
    // `rule` changes only once the write has succeeded.
    rule = saved;
    return store::Status::Ok;
}

store::Status removeRule(store::FileAccess& files, const std::string& ledgerPath,
                         const std::string& settingsPath, int32_t id) {
    RecurringLock lock(files, ledgerPath);
    if (!lock.held()) return lock.status();
    // Uses the raw section rather than the parsed rules, so keys that did not parse are removed
    // too. When no key matches, nothing is written.
    const ProfileSection section =
        readProfileSection(files, settingsPath, std::string(kRecurringSection));
    const std::vector<ProfileChange> removals = ruleRemovals(section, id);
    if (removals.empty()) return store::Status::Ok;
    if (!writeProfileStrings(files, settingsPath, removals)) return writeFailure();
    return store::Status::Ok;
}

}  // namespace ledger
