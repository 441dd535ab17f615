// The session's verbs of the recurring entries: the rules' file work is recurring_book.h's; the
// session adds the ledger's side, its entries in memory and its one writer.

#include "ledger/session/session.h"

namespace ledger {
namespace {

constexpr char kRecurringStep[] = "\xd6\xd8\xb8\xb4\xbc\xc7\xd5\xcb";  // 重复记账

}  // namespace

store::Status Session::saveRecurringRule(RecurringRule& rule) {
    return saveRule(*files_, ledgerPath_, settingsPath_, rule);
}

store::Status Session::removeRecurringRule(int32_t id) {
    return removeRule(*files_, ledgerPath_, settingsPath_, id);
}

namespace {

// An entry of the same kind, day, item, amount and category in the ledger, as the entries in
// memory see it (read again when another program changed the file).
bool inLedger(EntrySource& source, const Entry& e) {
    bool found = false;
    source.forEachEntry(DayRange{e.date, e.date}, [&](const EntryRef& r) {
        found = r.income == e.income && r.amount == e.amount && r.item == e.item &&
                r.category == e.category && r.date == e.date;
        return !found;
    });
    return found;
}

}  // namespace

std::vector<DueEntry> Session::dueRecurring(const Date& today) {
    return dueEntries(recurringRules(), today,
                      [this](const Entry& e) { return inLedger(*source_, e); });
}

SettleOutcome Session::settleRecurringNow(const std::vector<DueEntry>& offered,
                                          const std::vector<bool>& take, const std::string& time) {
    return settleDue(
        *files_, ledgerPath_, settingsPath_, offered, take, time,
        [this](const Entry& e) { return inLedger(*source_, e); },
        [this](std::vector<Entry>& entries) { return writer_.addMany(entries, kRecurringStep); });
}

void Session::settleRecurring(std::vector<DueEntry> offered, std::vector<bool> take,
                              std::string time, std::function<void(const SettleOutcome&)> done) {
    queue_.run(WorkQueue::Work::Edit, [this, offered = std::move(offered), take = std::move(take),
                                       time = std::move(time), done = std::move(done)] {
        const SettleOutcome outcome = settleRecurringNow(offered, take, time);
        if (done) done(outcome);
    });
}

}  // namespace ledger
