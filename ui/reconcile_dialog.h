#pragma once

// 对账: the user picks an account and types the balance her phone (or bank) shows for it at the
// end of the chosen day; the window shows the book's balance and the difference, and offers one
// adjusting entry (对账调整) of the difference in that account. A difference of 0 offers none.

#include <QDialog>
#include <optional>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/insight/balances.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace ui {

class AmountEdit;

// The adjusting entry's item: 对账调整.
inline constexpr char kReconcileItem[] = "\xb6\xd4\xd5\xcb\xb5\xf7\xd5\xfb";

// The entry that brings `b` to `seenFen` (what is held, or for a debt what is owed): income or
// expense of the difference in its account, date and time left for the caller. None when the
// two agree.
std::optional<ledger::Entry> reconcileEntry(const ledger::AccountBalance& b, int64_t seenFen);

class ReconcileDialog : public QDialog {
    Q_OBJECT
  public:
    // Offers the accounts of `balances` (as of the chosen day), `account` (UTF-8) chosen when it
    // is one of them.
    ReconcileDialog(const ledger::Balances& balances, const QString& account, QWidget* parent);

    // The adjusting entry the inputs call for; none while they agree or the balance typed
    // writes no amount.
    std::optional<ledger::Entry> adjustment() const;

  private:
    void update();

    std::vector<ledger::AccountBalance> accounts_;
    QComboBox* account_ = nullptr;
    QLabel* book_ = nullptr;
    AmountEdit* seen_ = nullptr;
    QLabel* difference_ = nullptr;
    QPushButton* adjust_ = nullptr;
};

}  // namespace ui
