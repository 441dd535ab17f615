#pragma once

// The day page's accounts: the 转账... window (a new transfer, or a transfer's row opened), the
// balance strip under the day list, kept current with every change the day page shows, and
// 对账. The window holds one; it writes only through the session's verbs.

#include <QObject>
#include <QString>

#include "ledger/entries/entry.h"
#include "ledger/insight/balances.h"
#include "ui/window_hooks.h"

namespace ledger {
class Session;
}

namespace ui {

class BalanceStrip;
class DayPageWidget;

class AccountActions : public QObject {
    Q_OBJECT
  public:
    // Puts the balance strip on `page` and answers its buttons; messages go through `hooks`.
    // All four outlive this.
    AccountActions(ledger::Session& session, const WindowHooks& hooks, QWidget* window,
                   DayPageWidget* page);

    // 转账...: a new transfer on the chosen day, from the first visible account to the second.
    void newTransfer();
    // A transfer's row double-clicked: its accounts, amount and note changed as one.
    void openTransfer(const ledger::Entry& e);
    // 对账... (an empty `account`) or an account double-clicked in the strip.
    void reconcile(const QString& account);
    // The offer of the first accounts answered: the common set or cash alone written to the
    // settings file, which then has its accounts (and the offer is not made again).
    void takeFirstAccounts(bool starters);
    // 账户... on the settings page: the list of accounts, changes shown on the day page at once.
    void openAccounts();
    // The balances at the end of the chosen day, read in their turn and shown in the strip.
    void refreshBalances();

    BalanceStrip* strip() const { return strip_; }
    // The balances the strip last showed.
    const ledger::Balances& shownBalances() const { return shown_; }

  signals:
    // What an action did, for the status bar.
    void progressText(const QString& text);

  private:
    // The visible accounts' names (UTF-8): the settings file's, or the starter set while it has
    // none.
    QStringList visibleAccounts();
    void tell(const QString& text, bool error);
    // After a write: the day view again (which refreshes the strip), or the write's failure.
    void written(store::Status s, const QString& done);
    ledger::Date chosenDay() const;
    std::string clockTime() const;

    ledger::Session& session_;
    const WindowHooks& hooks_;
    QWidget* window_;
    DayPageWidget* page_;
    BalanceStrip* strip_ = nullptr;
    ledger::Balances shown_;
    bool refreshAsked_ = false;
};

}  // namespace ui
