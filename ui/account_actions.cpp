/*
 * Links the day page to the accounts. The constructor hangs a balance strip under the page and
 * wires the page's transfer signals and the strip's reconcile and first-accounts buttons to the
 * methods here. Each dialog is window-modal and deletes itself on close. Its accepted signal hands
 * the result to the session's in-turn verbs, and their outcome reaches written(). A successful
 * write refreshes the day view, whose changed status texts schedule refreshBalances; that reads
 * the balances in their turn and keeps them in shown_ for the next reconcile.
 */
#include "ui/account_actions.h"

#include <QTimer>

#include "ledger/entries/fen.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/value_texts.h"
#include "ledger/session/session.h"
#include "ui/accounts_window.h"
#include "ui/balance_strip.h"
#include "ui/day_page_widget.h"
#include "ui/gbk_text.h"
#include "ui/message_boxes.h"
#include "ui/reconcile_dialog.h"
#include "ui/transfer_dialog.h"

namespace ui {

AccountActions::AccountActions(ledger::Session& session, const WindowHooks& hooks, QWidget* window,
                               DayPageWidget* page)
    : QObject(window), session_(session), hooks_(hooks), window_(window), page_(page) {
    strip_ = new BalanceStrip(page);
    page->setBottomStrip(strip_);
    connect(page, &DayPageWidget::transferRequested, this, &AccountActions::newTransfer);
    connect(page, &DayPageWidget::transferOpened, this, &AccountActions::openTransfer);
    connect(strip_, &BalanceStrip::reconcileRequested, this, &AccountActions::reconcile);
    connect(strip_, &BalanceStrip::offerAnswered, this, &AccountActions::takeFirstAccounts);
    // The day page's texts change with every refresh (a day chosen, another program's change
    // seen) and every add, change and delete: the balances follow them, once per burst.
    connect(page, &DayPageWidget::statusTextsChanged, this, [this] {
        // The first signal of an event-loop pass sets the flag and posts a zero-delay timer. Later
        // signals before it fires are dropped, so five changes in one pass give one balance read.
        if (refreshAsked_) return;
        refreshAsked_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshAsked_ = false;
            refreshBalances();
        });
    });
}

ledger::Date AccountActions::chosenDay() const {
    const QDate d = page_->dayDate();
    return {d.year(), d.month(), d.day()};
}

std::string AccountActions::clockTime() const {
    const QTime t = hooks_.clock().time();
    return ledger::hourMinuteText(t.hour(), t.minute());
}

QStringList AccountActions::visibleAccounts() {
    const ledger::AccountList& list = session_.dayPage().accountList();
    QStringList out;
    for (const ledger::Account& a : list.inFile ? list.accounts : ledger::starterAccounts()) {
        if (!a.hidden) out << fromGbk(a.name);
    }
    return out;
}

void AccountActions::tell(const QString& text, bool error) {
    hooks_.messageBox({text, kPromptTitle,
                       error ? ledger::MessageIcon::Warning : ledger::MessageIcon::Information,
                       false});
}

void AccountActions::written(store::Status s, const QString& done) {
    // A failed write leaves the day view as it was and says why as a warning, and nothing goes to
    // the status bar.
    if (s != store::Status::Ok) {
        tell(QStringLiteral("没有写入账本：%1").arg(fromGbk(ledger::failureReason(s))), true);
        return;
    }
    emit progressText(done);
    session_.dayPage().refreshDayView();
}

void AccountActions::refreshBalances() {
    const ledger::Date day = chosenDay();
    // The list the day page's refresh read, so that a day step reads the settings file once.
    const ledger::AccountList& list = session_.dayPage().accountList();
    // The list is copied and captured by value because the read runs later and must sum the list
    // taken now, even if the day page's list is read again meanwhile.
    std::vector<ledger::Account> accounts = list.inFile ? list.accounts : ledger::starterAccounts();
    // The offer of first accounts shows only while the settings file has no list of its own.
    strip_->showOffer(!list.inFile);
    session_.readInTurn([this, day, accounts](ledger::EntrySource&) {
        // Kept for reconcile(), which starts its dialog from these figures.
        shown_ = session_.balancesOn(accounts, day);
        strip_->showBalances(shown_);
    });
}

void AccountActions::takeFirstAccounts(bool starters) {
    std::vector<ledger::Account> accounts = ledger::starterAccounts();
    if (!starters) accounts.resize(1);  // 现金, the first of them
    if (!session_.setAccounts(accounts)) {
        tell(QStringLiteral("账户没有写入设置文件：%1")
                 .arg(fromGbk(ledger::failureReason(ledger::lastProfileWriteError()))),
             true);
        return;
    }
    // The offer is hidden only after a successful write; on failure it stays so it can be answered
    // again.
    strip_->showOffer(false);
    emit progressText(starters ? QStringLiteral("已使用常用账户") : QStringLiteral("只用现金"));
    session_.dayPage().refreshDayView();
}

void AccountActions::openAccounts() {
    auto* w = new AccountsWindow(
        session_, [this](const QString& text) { tell(text, true); },
        [this] { session_.dayPage().refreshDayView(); }, window_);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::WindowModal);
    w->show();
}

void AccountActions::newTransfer() {
    ledger::Transfer t;
    t.date = chosenDay();
    auto* dialog = new TransferDialog(
        t, visibleAccounts(), true, [this](const QString& text) { tell(text, true); }, window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        ledger::Transfer made = dialog->transfer();
        // Day and time are taken when the dialog is accepted, not when it opened, so the entry
        // carries the moment it was made.
        made.date = chosenDay();
        made.time = clockTime();
        session_.changeInTurn([this, made] {
            const store::Status s = session_.addTransfer(made);
            written(s, QStringLiteral("已转账 %1 → %2 %3元")
                           .arg(fromGbk(made.from), fromGbk(made.to),
                                QString::fromStdString(ledger::amountText(made.amount))));
        });
    });
    dialog->show();
}

void AccountActions::openTransfer(const ledger::Entry& e) {
    auto* dialog = new TransferDialog(
        ledger::transferOf(e), visibleAccounts(), false,
        [this](const QString& text) { tell(text, true); }, window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // `e` is captured whole so that changeTransfer gets the entry as it was beside its new form.
    // Unlike a new transfer, no date or time is set here.
    connect(dialog, &QDialog::accepted, this, [this, dialog, e] {
        const ledger::Transfer made = dialog->transfer();
        session_.changeInTurn([this, e, made] {
            written(session_.changeTransfer(e, made), QStringLiteral("已修改转账"));
        });
    });
    dialog->show();
}

void AccountActions::reconcile(const QString& account) {
    // The dialog starts from shown_, the balances of the last refresh, so the figures it offers
    // are those on the strip.
    auto* dialog = new ReconcileDialog(shown_, account, window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        std::optional<ledger::Entry> e = dialog->adjustment();
        // With no adjustment, nothing is written and nothing is said.
        if (!e) return;
        e->date = chosenDay();
        e->time = clockTime();
        const QString words =
            QStringLiteral("已记对账调整 %1 %2元")
                .arg(fromGbk(e->account), QString::fromStdString(ledger::amountText(e->amount)));
        // Written in its turn under kReconcileItem; the outcome comes back to written() like any
        // other write.
        session_.addEntriesInTurn({*e}, kReconcileItem,
                                  [this, words](store::Status s) { written(s, words); });
    });
    dialog->show();
}

}  // namespace ui
