#pragma once

// The account filter of the query page, the statistics page and the search window: a drop-down
// read out as 账户, whose first item 全部账户 keeps every account and whose other items are the
// accounts of the settings file (its [账户] list, the starter set while it has none), read again
// each time the list is opened, so an account added on the settings page is there at once.

#include <QComboBox>
#include <functional>
#include <string>

#include "ledger/settings/accounts.h"

namespace ui {

class AccountBox : public QComboBox {
    Q_OBJECT
  public:
    // `accounts` gives the settings file's list when asked; it may give an empty list.
    AccountBox(std::function<ledger::AccountList()> accounts, QWidget* parent);

    // The account chosen (GBK); empty for 全部账户.
    std::string account() const;
    // Reads the list again, keeping the chosen account when it is still there (else 全部账户).
    void reload();

    void showPopup() override;

  private:
    std::function<ledger::AccountList()> accounts_;
};

}  // namespace ui
