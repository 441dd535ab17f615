/*
 * Builds the balance-check dialog: the user picks an account and types the balance they actually
 * see, and the dialog shows the book balance and the difference. When the two differ, it offers
 * one adjusting entry. update() recomputes everything on each account change or keystroke, and
 * enables the adjust button only when adjustment() yields an entry. reconcileEntry works in whole
 * fen and forms the float amount only at the end.
 */
#include "ui/reconcile_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ledger/entries/fen.h"
#include "ledger/entries/written_amount.h"
#include "ui/balance_strip.h"
#include "ui/controls.h"
#include "ui/gbk_text.h"
#include "ui/inputs.h"

namespace ui {
namespace {

QString yuan(int64_t fen) { return QString::fromStdString(ledger::fenText(fen)); }

}  // namespace

// Example: the book says 10000 fen and the user sees 12000, a difference of +2000. For an ordinary
// account this gives income of 20.00. For a debt account it gives spending of 20.00. Equal amounts
// give no entry.
std::optional<ledger::Entry> reconcileEntry(const ledger::AccountBalance& b, int64_t seenFen) {
    const int64_t difference = seenFen - b.balanceFen;
    if (difference == 0) return std::nullopt;
    // More held than the book says came in; more owed than it says was spent.
    const bool debt = b.account.kind == ledger::AccountKind::Debt;
    ledger::Entry e;
    e.income = debt ? difference < 0 : difference > 0;
    e.item = kReconcileItem;
    // The amount is always the difference's magnitude; its direction is carried by income alone.
    e.amount = static_cast<float>(ledger::fenYuan(difference < 0 ? -difference : difference));
    e.account = b.account.name;
    return e;
}

ReconcileDialog::ReconcileDialog(const ledger::Balances& balances, const QString& account,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("对账"));
    setWindowTitle(QStringLiteral("对账"));
    setAccessibleName(windowTitle());
    // Hidden accounts are left out only when their balance is zero. accounts_ must match the combo
    // box item for item, because update() and adjustment() index it by the combo's current index.
    for (const ledger::AccountBalance& b : balances.accounts) {
        if (!b.account.hidden || b.balanceFen != 0) accounts_.push_back(b);
    }
    auto* form = new QFormLayout;
    account_ = named(new QComboBox(this), "对账_账户", QStringLiteral("账户"));
    for (const ledger::AccountBalance& b : accounts_) account_->addItem(fromGbk(b.account.name));
    const int at = account_->findText(account);
    // An account name not in the list falls back to the first entry. With no accounts the box has
    // no current item, and update() shows the no-account message.
    account_->setCurrentIndex(at >= 0 ? at : 0);
    form->addRow(QStringLiteral("账户"), account_);
    book_ = named(new QLabel(this), "对账_账面", QStringLiteral("账面余额"));
    form->addRow(QStringLiteral("账面余额"), book_);
    seen_ =
        named(new AmountEdit(kAmountChars, this), "对账_实际", QStringLiteral("实际余额（元）"));
    seen_->setPlaceholderText(QStringLiteral("手机上看到的余额"));
    seen_->setAccessibleDescription(QStringLiteral("负债账户填欠款金额"));
    form->addRow(QStringLiteral("实际余额"), seen_);
    difference_ = named(new QLabel(this), "对账_差额", QStringLiteral("差额"));
    form->addRow(QStringLiteral("差额"), difference_);

    auto* buttons = new QDialogButtonBox(this);
    adjust_ = buttons->addButton(QStringLiteral("记一笔对账调整"), QDialogButtonBox::AcceptRole);
    adjust_->setObjectName(QStringLiteral("对账_调整"));
    adjust_->setAccessibleName(QStringLiteral("记一笔对账调整"));
    QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setAccessibleName(QStringLiteral("关闭"));
    // Only the adjust button accepts the dialog, and it can be pressed only while update() has
    // left it enabled.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(account_, &QComboBox::currentIndexChanged, this, &ReconcileDialog::update);
    connect(seen_, &QLineEdit::textChanged, this, &ReconcileDialog::update);
    // Calling update() once here fills the book balance and difference labels before the dialog is
    // first shown.
    update();
    seen_->setFocus(Qt::OtherFocusReason);
}

std::optional<ledger::Entry> ReconcileDialog::adjustment() const {
    const int i = account_->currentIndex();
    // Guards an empty list, or a combo box with no current item.
    if (i < 0 || i >= static_cast<int>(accounts_.size())) return std::nullopt;
    // Surrounding spaces are trimmed, and the text goes through amountGbk before readWrittenAmount
    // parses it. Unreadable text yields no entry.
    const std::optional<float> seen = ledger::readWrittenAmount(amountGbk(seen_->text().trimmed()));
    if (!seen) return std::nullopt;
    return reconcileEntry(accounts_[static_cast<size_t>(i)], ledger::toFen(*seen));
}

void ReconcileDialog::update() {
    const int i = account_->currentIndex();
    if (i < 0 || i >= static_cast<int>(accounts_.size())) {
        book_->clear();
        difference_->setText(QStringLiteral("没有可对账的账户"));
        adjust_->setEnabled(false);
        return;
    }
    const ledger::AccountBalance& b = accounts_[static_cast<size_t>(i)];
    book_->setText(balanceText(b));
    const std::optional<float> seen = ledger::readWrittenAmount(amountGbk(seen_->text().trimmed()));
    QString text;
    if (!seen) {
        text = seen_->text().trimmed().isEmpty() ? QStringLiteral("请输入实际余额")
                                                 : QStringLiteral("实际余额无法读取");
    } else {
        // Example: the user sees 95.50 and the book says 100.00, so the difference is 9550 − 10000
        // = −450 fen. Only a positive difference gets an explicit "+" here; a negative one is
        // shown as fenText writes it.
        const int64_t difference = ledger::toFen(*seen) - b.balanceFen;
        text = difference == 0
                   ? QStringLiteral("0.00，账目相符，无需调整")
                   : QStringLiteral("%1%2").arg(difference > 0 ? QStringLiteral("+") : QString(),
                                                yuan(difference));
    }
    difference_->setText(text);
    difference_->setAccessibleDescription(text);
    // adjustment() parses the text again; it is empty for unreadable input and for a zero
    // difference, so the button is disabled in both cases.
    adjust_->setEnabled(adjustment().has_value());
}

}  // namespace ui
