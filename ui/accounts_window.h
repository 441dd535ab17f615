#pragma once

// 账户: the household's accounts as the settings file lists them, in the order the day page
// offers them: name, kind (资产 or 负债), opening balance and whether hidden. An account is added,
// renamed (the account of its entries rewritten with it, one step for undo), hidden or shown
// again and moved up or down; every change is written at once. No account is removed: one
// no longer used is hidden, and its entries keep their account.

#include <QDialog>
#include <functional>
#include <vector>

#include "ledger/settings/accounts.h"

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace ledger {
class Session;
}

namespace ui {

class AmountEdit;

class AccountsWindow : public QDialog {
    Q_OBJECT
  public:
    // Shows the session's accounts (the common set while the file has none); what cannot be
    // done is told through `tell`, and `changed` runs after every write.
    AccountsWindow(ledger::Session& session, std::function<void(const QString&)> tell,
                   std::function<void()> changed, QWidget* parent);

    const std::vector<ledger::Account>& accounts() const { return accounts_; }

    void addAccount();
    void renameAccount();
    void toggleHidden();
    void move(int by);

  private:
    void fill();
    int chosenRow() const;
    // Writes `list`; on success it is the window's list. False after telling why not.
    bool write(const std::vector<ledger::Account>& list);
    // Why `name` (GBK) cannot be the name of the account at `row` (-1 for a new one), or empty.
    QString nameProblem(const std::string& name, int row) const;

    ledger::Session& session_;
    std::function<void(const QString&)> tell_;
    std::function<void()> changed_;
    std::vector<ledger::Account> accounts_;
    QTableWidget* table_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* kind_ = nullptr;
    AmountEdit* opening_ = nullptr;
};

}  // namespace ui
