/*
 * A drop-down of accounts that rebuilds its items on every popup, keeping the chosen account by
 * its GBK name.
 */
#include "ui/account_box.h"

#include "ui/gbk_text.h"

namespace ui {

AccountBox::AccountBox(std::function<ledger::AccountList()> accounts, QWidget* parent)
    : QComboBox(parent), accounts_(std::move(accounts)) {
    setAccessibleName(QStringLiteral("账户"));
    setMaxVisibleItems(12);
    reload();
}

std::string AccountBox::account() const {
    // The first item, 全部账户, carries no account; the others carry their GBK name.
    return currentIndex() <= 0 ? std::string() : currentData().toByteArray().toStdString();
}

void AccountBox::reload() {
    const std::string chosen = account();
    const ledger::AccountList list = accounts_ ? accounts_() : ledger::AccountList{};
    const std::vector<ledger::Account>& shown =
        list.inFile ? list.accounts : ledger::starterAccounts();
    // Signals are blocked while the items are cleared and refilled, so listeners see no passing
    // change. If the chosen account is gone, keep stays 0 and 全部账户 is chosen.
    blockSignals(true);
    clear();
    addItem(QStringLiteral("全部账户"));
    int keep = 0;
    for (const ledger::Account& a : shown) {
        addItem(fromGbk(a.name), QByteArray::fromStdString(a.name));
        if (a.name == chosen) keep = count() - 1;
    }
    setCurrentIndex(keep);
    blockSignals(false);
}

void AccountBox::showPopup() {
    reload();
    QComboBox::showPopup();
}

}  // namespace ui
