/*
 * Runs the recurring entries for the main window. start and checkIfNewDay lead to checkDue, which
 * asks the session for entries due up to today, settles the automatic ones at once and shows the
 * rest in a window-modal DueEntriesDialog. settle hands the taken entries to the session with the
 * clock's hour and minute, then reports the outcome through entriesAdded, progressText or a
 * warning box. makeFromEntry and openRulesWindow open the rule editors, and a saved rule or a
 * rulesChanged signal leads back to checkDue. dueDialog_ keeps a second due list from opening, and
 * postponed_ holds the dates put off in this run.
 */
#include "ui/recurring_actions.h"

#include "ledger/entries/account_filter.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/session/session.h"
#include "ui/due_entries_dialog.h"
#include "ui/gbk_text.h"
#include "ui/recurring_rule_dialog.h"
#include "ui/recurring_texts.h"
#include "ui/recurring_window.h"
#include "ui/window_hooks.h"

namespace ui {

RecurringActions::RecurringActions(ledger::Session& session, const WindowHooks& hooks,
                                   QWidget* window)
    : QObject(window), session_(session), hooks_(hooks), window_(window) {}

// started_ is set first, because checkIfNewDay does nothing until start has run. Damaged keys only
// add a warning, and checkDue runs whether or not there were any.
void RecurringActions::start() {
    started_ = true;
    const ledger::RecurringRules read = session_.recurringRules();
    if (read.damaged.empty()) {
        checkDue();
        return;
    }
    tell(QStringLiteral("设置文件中重复记账的以下内容无法读取，这些规则不会记入（文件保持原样，"
                        "可在“重复记账”窗口中重新建立）：\n%1")
             .arg(damagedText(read.damaged)),
         true);
    checkDue();
}

void RecurringActions::checkIfNewDay() {
    // lastChecked_ is a null QDate until a checkDue gets past its guard, so before that any clock
    // date counts as new.
    if (started_ && hooks_.clock().date() != lastChecked_) checkDue();
}

void RecurringActions::checkDue() {
    // This returns before lastChecked_ is set, so a later checkIfNewDay on the same date tries
    // again once the ledger is open or the list is closed.
    if (dueDialog_ || !session_.ledgerOpen()) return;
    const QDate today = hooks_.clock().date();
    lastChecked_ = today;
    std::vector<ledger::DueEntry> automatic;
    std::vector<ledger::DueEntry> ask;
    bool fresh = false;
    for (ledger::DueEntry& d : session_.dueRecurring({today.year(), today.month(), today.day()})) {
        if (d.automatic) {
            automatic.push_back(std::move(d));
            continue;
        }
        // fresh becomes true when any asked entry's (rule, day) pair was not put off before. For
        // example, with (7, the 1st) postponed and (7, the 2nd) now due too, the list shows again
        // and holds both.
        fresh = fresh || !postponed_.count({d.ruleId, ledger::dayNumber(d.entry.date)});
        ask.push_back(std::move(d));
    }
    if (!automatic.empty()) {
        // Automatic entries are all taken, one true per entry, and asked=false words the report as
        // 自动记入.
        std::vector<bool> all(automatic.size(), true);
        settle(std::move(automatic), std::move(all), false);
    }
    // A list that would hold only postponed pairs is not shown again.
    if (ask.empty() || !fresh) return;
    auto* dialog = new DueEntriesDialog(std::move(ask), today.year(), window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dueDialog_ = dialog;
    // On accept the list's ticks pick the entries to settle. On any other close, every listed pair
    // goes into postponed_, so only a new date reopens the list.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result == QDialog::Accepted) {
            settle(dialog->due(), dialog->ticks(), true);
            return;
        }
        for (const ledger::DueEntry& d : dialog->due()) {
            postponed_.insert({d.ruleId, ledger::dayNumber(d.entry.date)});
        }
    });
    dialog->open();
}

void RecurringActions::settle(std::vector<ledger::DueEntry> due, std::vector<bool> take,
                              bool asked) {
    // The session settles in its turn and calls back with the outcome. entriesAdded is emitted
    // whenever anything was added, even when the status then reports that the settings file could
    // not record it.
    session_.settleRecurring(
        std::move(due), std::move(take), clockTime(),
        [this, asked](const ledger::SettleOutcome& outcome) {
            if (!outcome.added.empty()) emit entriesAdded();
            if (outcome.status != store::Status::Ok) {
                const QString why = fromGbk(ledger::failureReason(outcome.status));
                tell(
                    outcome.added.empty()
                        ? QStringLiteral("到期的重复记账没有记入：%1\n\n账本未改动，下次会再提醒。")
                              .arg(why)
                        : QStringLiteral("到期的重复记账已记入 %1 条，但无法在设置文件中记下"
                                         "（%2）。已记入的不会重复记入。")
                              .arg(outcome.added.size())
                              .arg(why),
                    true);
                return;
            }
            if (outcome.added.empty()) return;
            const QString text =
                asked ? QStringLiteral("已记入 %1 条重复记账").arg(outcome.added.size())
                      : QStringLiteral("已自动记入 %1 条重复记账").arg(outcome.added.size());
            // Said after the day view's refresh, whose own progress text would cover it.
            session_.readInTurn([this, text](ledger::EntrySource&) { emit progressText(text); });
        });
}

void RecurringActions::makeFromEntry(const ledger::Entry& e) {
    // The rule copies the entry's fields and repeats monthly on the entry's day of the month.
    // repeat.month is filled too, so switching the dialog to 每年 starts on the entry's date.
    ledger::RecurringRule rule;
    rule.income = e.income;
    rule.item = e.item;
    rule.amount = e.amount;
    rule.category = e.category;
    rule.note = e.note;
    rule.account = ledger::effectiveAccount(e.account);
    rule.repeat.unit = ledger::RepeatUnit::Month;
    rule.repeat.day = e.date.day;
    rule.repeat.month = e.date.month;
    rule.repeat.start = e.date;
    rule.doneUpTo = e.date;
    auto* dialog = new RecurringRuleDialog(
        rule, categories(), ruleAccounts(session_),
        [this](const QString& text) { tell(text, true); }, window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        ledger::RecurringRule made = dialog->rule();
        // A rule whose start was moved away from the entry's date has no date done yet.
        if (made.doneUpTo && ledger::dateBefore(*made.doneUpTo, made.repeat.start)) {
            made.doneUpTo.reset();
        }
        // The rule is saved here, after the dialog has closed accepted. A failure leaves nothing
        // saved and is told as a warning.
        const store::Status s = session_.saveRecurringRule(made);
        if (s != store::Status::Ok) {
            tell(QStringLiteral("重复记账没有保存：%1").arg(fromGbk(ledger::failureReason(s))),
                 true);
            return;
        }
        emit progressText(QStringLiteral("已设为重复记账：%1 %2")
                              .arg(fromGbk(made.item), repeatText(made.repeat)));
        // An open rules window is reloaded so it lists the new rule, and checkDue picks up what is
        // already due. For example, a rule made in May from a March 5 entry can have April 5 and
        // May 5 due.
        if (rulesWindow_) rulesWindow_->reload();
        checkDue();
    });
    dialog->open();
}

RecurringWindow* RecurringActions::openRulesWindow() {
    // The window is made once and tracked through a QPointer. WA_DeleteOnClose deletes it on
    // close, which nulls the pointer, so the next call makes a new one; a window still open is
    // reloaded instead.
    if (!rulesWindow_) {
        rulesWindow_ = new RecurringWindow(
            session_, hooks_, [this] { return categories(); }, window_);
        rulesWindow_->setAttribute(Qt::WA_DeleteOnClose);
        connect(rulesWindow_, &RecurringWindow::rulesChanged, this, &RecurringActions::checkDue);
    } else {
        rulesWindow_->reload();
    }
    rulesWindow_->show();
    rulesWindow_->raise();
    rulesWindow_->activateWindow();
    return rulesWindow_;
}

void RecurringActions::tell(const QString& text, bool error) {
    // error picks the Warning icon over Information; both use kPromptTitle.
    hooks_.messageBox({text, kPromptTitle,
                       error ? ledger::MessageIcon::Warning : ledger::MessageIcon::Information,
                       false});
}

QStringList RecurringActions::categories() const {
    QStringList out;
    // The category box list is held in GBK and converted for the dialog's combo box.
    for (const std::string& c : session_.categoryBoxList().items()) out << fromGbk(c);
    return out;
}

std::string RecurringActions::clockTime() const {
    // The settle time is the clock's current hour and minute as hourMinuteText writes them.
    const QTime t = hooks_.clock().time();
    return ledger::hourMinuteText(t.hour(), t.minute());
}

}  // namespace ui
