#pragma once

// The window's side of the recurring entries: at start and whenever the day page shows a day on a
// new date of the clock, the entries due up to today are added without asking for the rules that
// say 自动记入, and offered in one list (到期的重复记账) for the others; a rule is made from a day
// entry (设为每月重复…) or in the window of the rules (重复记账). Every add goes through the
// session's verbs in its turn; the window refreshes its day view after.

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <set>
#include <utility>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/recurring/recurring_book.h"

namespace ledger {
class Session;
}

namespace ui {

class DueEntriesDialog;
class RecurringWindow;
struct WindowHooks;

class RecurringActions : public QObject {
    Q_OBJECT
  public:
    // Works on `session`, asks and tells through `hooks`, shows its windows over `window`.
    RecurringActions(ledger::Session& session, const WindowHooks& hooks, QWidget* window);

    // The start: names the keys of the rules' section that cannot be read, then checkDue.
    void start();
    // Adds what is due for the automatic rules and offers the rest, unless the list is open. A
    // list answered 以后再说 is offered again only when a new date fell due since.
    void checkDue();
    // checkDue, when the clock's date is another than at the last check (the program ran past
    // midnight): what the day page calls whenever it shows a day.
    void checkIfNewDay();
    // 设为每月重复…: the rule window on a rule made from `e`: every month on its day of the month,
    // from its date, that date counted as done (it is the entry itself).
    void makeFromEntry(const ledger::Entry& e);
    // The window of the rules, made on first use and brought to the front.
    RecurringWindow* openRulesWindow();

  signals:
    // Entries were added: the day view shows them after a refresh.
    void entriesAdded();
    // A line for the status bar's progress part.
    void progressText(const QString& text);

  private:
    void settle(std::vector<ledger::DueEntry> due, std::vector<bool> take, bool asked);
    void tell(const QString& text, bool error);
    QStringList categories() const;
    std::string clockTime() const;

    ledger::Session& session_;
    const WindowHooks& hooks_;
    QWidget* window_;
    bool started_ = false;
    QDate lastChecked_;
    // The (rule, day number) pairs answered 以后再说 in this run.
    std::set<std::pair<int32_t, int64_t>> postponed_;
    QPointer<DueEntriesDialog> dueDialog_;
    QPointer<RecurringWindow> rulesWindow_;
};

}  // namespace ui
