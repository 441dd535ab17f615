#pragma once

// The window of one transfer (转账): the account the money leaves and the one it goes to, the
// amount (written as in the day page's amount input: 12元5, ￥1,200), a note and, for a new one,
// a fee. 确定 checks the inputs and says what is wrong, leaving the window open; the caller
// writes the transfer.

#include <QDialog>
#include <QStringList>
#include <functional>

#include "ledger/entries/transfer.h"

class QComboBox;
class QLineEdit;

namespace ui {

class AmountEdit;

class TransferDialog : public QDialog {
    Q_OBJECT
  public:
    // Shows `transfer` (a new one has no accounts yet: the first two of `accounts` are offered)
    // with `accounts` (UTF-8) in both account boxes; an account of `transfer` in no list is
    // offered too. `withFee` shows the fee input (a change keeps the fee, a separate entry, as
    // it is). A wrong input is told through `tell`.
    TransferDialog(const ledger::Transfer& transfer, const QStringList& accounts, bool withFee,
                   std::function<void(const QString&)> tell, QWidget* parent);

    // The transfer as the inputs hold it; its date and time as given.
    const ledger::Transfer& transfer() const { return transfer_; }

    void accept() override;

  private:
    // Reads the inputs into transfer_; false with `why` when one cannot be used.
    bool readInputs(QString& why);

    ledger::Transfer transfer_;
    std::function<void(const QString&)> tell_;
    QComboBox* from_ = nullptr;
    QComboBox* to_ = nullptr;
    AmountEdit* amount_ = nullptr;
    QLineEdit* note_ = nullptr;
    AmountEdit* fee_ = nullptr;
};

}  // namespace ui
