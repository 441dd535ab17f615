/*
 * Builds the transfer window's form from a copy of the given transfer: two account boxes, an
 * amount, a note and, when asked for, a fee. The Ok button runs accept, which has readInputs parse
 * every input into a copy and check it with ledger::transferProblem. Only when every check passes
 * is the copy kept in transfer_ and the window closed; otherwise the reason goes to tell_ and the
 * window stays open.
 */
#include "ui/transfer_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"
#include "ledger/entries/written_amount.h"
#include "ui/controls.h"
#include "ui/gbk_text.h"
#include "ui/inputs.h"

namespace ui {
namespace {

// Offers `accounts` plus `chosen` when it is missing from them, so the transfer's own account can
// always be selected. With no chosen account the box falls back to index `fallback`, clamped to
// the last item: with one account and fallback 1 it picks 0, and with no accounts at all the index
// is -1 and nothing is selected.
QComboBox* accountBox(QWidget* parent, const char* name, const QString& accessible,
                      QStringList accounts, const QString& chosen, int fallback) {
    auto* box = named(new QComboBox(parent), name, accessible);
    if (!chosen.isEmpty() && !accounts.contains(chosen)) accounts << chosen;
    box->addItems(accounts);
    const int at = chosen.isEmpty() ? std::min(fallback, static_cast<int>(accounts.size()) - 1)
                                    : static_cast<int>(accounts.indexOf(chosen));
    box->setCurrentIndex(at);
    return box;
}

// The amount a text writes, as the day page reads it; nullopt for a text that writes none.
std::optional<float> writtenAmount(const QString& text) {
    return ledger::readWrittenAmount(amountGbk(text.trimmed()));
}

}  // namespace

TransferDialog::TransferDialog(const ledger::Transfer& transfer, const QStringList& accounts,
                               bool withFee, std::function<void(const QString&)> tell,
                               QWidget* parent)
    : QDialog(parent), transfer_(transfer), tell_(std::move(tell)) {
    setObjectName(QStringLiteral("转账"));
    // A transfer with no source account is a new one: it gets the plain title and an empty amount.
    const bool fresh = transfer.from.empty();
    setWindowTitle(fresh ? QStringLiteral("转账") : QStringLiteral("修改转账"));
    setAccessibleName(windowTitle());
    auto* form = new QFormLayout;

    from_ = accountBox(this, "转账_转出", QStringLiteral("转出账户"), accounts,
                       fromGbk(transfer.from), 0);
    form->addRow(QStringLiteral("从"), from_);
    to_ = accountBox(this, "转账_转入", QStringLiteral("转入账户"), accounts, fromGbk(transfer.to),
                     1);
    form->addRow(QStringLiteral("转到"), to_);
    amount_ = named(new AmountEdit(kAmountChars, this), "转账_金额", QStringLiteral("金额（元）"));
    amount_->setPlaceholderText(QStringLiteral("如 500"));
    if (!fresh) amount_->setText(QString::fromStdString(ledger::floatText(transfer.amount)));
    form->addRow(QStringLiteral("金额"), amount_);
    note_ = named(new QLineEdit(fromGbk(transfer.note), this), "转账_备注", QStringLiteral("备注"));
    note_->setValidator(new GbkLimitValidator(ledger::kNoteWidth, note_));
    form->addRow(QStringLiteral("备注"), note_);
    // Without the fee input fee_ stays null, and readInputs checks for that before it reads a fee.
    if (withFee) {
        fee_ = named(new AmountEdit(kAmountChars, this), "转账_手续费",
                     QStringLiteral("手续费（元）"));
        fee_->setPlaceholderText(QStringLiteral("没有可不填"));
        fee_->setAccessibleDescription(QStringLiteral("手续费记为转出账户的一笔开支"));
        form->addRow(QStringLiteral("手续费"), fee_);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("转账_确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("取消"));
    // Ok goes to this class's accept, so the inputs are checked before the window closes; Cancel
    // closes it at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &TransferDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    amount_->setFocus(Qt::OtherFocusReason);
}

bool TransferDialog::readInputs(QString& why) {
    // Works on a copy, so a failed check leaves transfer_ as it was.
    ledger::Transfer t = transfer_;
    t.from = toGbk(from_->currentText());
    t.to = toGbk(to_->currentText());
    const std::optional<float> amount = writtenAmount(amount_->text());
    if (!amount) {
        // An empty amount and an unreadable one get different messages.
        why = amount_->text().trimmed().isEmpty() ? QStringLiteral("请输入转账金额")
                                                  : QStringLiteral("转账金额无法读取");
        return false;
    }
    t.amount = *amount;
    t.note = toGbk(note_->text());
    // A blank or absent fee input writes a fee of 0.
    t.fee = 0;
    if (fee_ && !fee_->text().trimmed().isEmpty()) {
        const std::optional<float> fee = writtenAmount(fee_->text());
        if (!fee) {
            why = QStringLiteral("手续费无法读取");
            return false;
        }
        t.fee = *fee;
    }
    const std::string problem = ledger::transferProblem(t);
    if (!problem.empty()) {
        why = fromGbk(problem);
        return false;
    }
    transfer_ = t;
    return true;
}

void TransferDialog::accept() {
    QString why;
    if (!readInputs(why)) {
        if (tell_) tell_(why);
        return;
    }
    QDialog::accept();
}

}  // namespace ui
