/*
 * Builds and refreshes the day page's balance strip. The constructor lays out a caption, a nested
 * row for the account labels, the net-worth label, the 对账... button and a hidden offer of first
 * accounts. showBalances either reuses the account labels or builds them anew. Each label carries
 * an "account" property holding its displayed name: accountText looks labels up by it, and
 * eventFilter reads it to say which account was double-clicked. The button and a double-click both
 * emit reconcileRequested, the button with an empty name. The offer's two buttons answer through
 * offerAnswered.
 */
#include "ui/balance_strip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <vector>

#include "ledger/entries/fen.h"
#include "ui/gbk_text.h"

namespace ui {

// fenText gives the figure in yuan; only a Debt account gets the 欠 prefix, so "300.00" shows as "欠
// 300.00" while every other kind shows the bare figure.
QString balanceText(const ledger::AccountBalance& b) {
    const QString yuan = QString::fromStdString(ledger::fenText(b.balanceFen));
    return b.account.kind == ledger::AccountKind::Debt ? QStringLiteral("欠 %1").arg(yuan) : yuan;
}

BalanceStrip::BalanceStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("余额条"));
    setAccessibleName(QStringLiteral("账户余额"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 1, 6, 1);
    auto* caption = new QLabel(QStringLiteral("余额："), this);
    caption->setAccessibleName(QStringLiteral("余额"));
    row->addWidget(caption);
    accountsRow_ = new QHBoxLayout;
    accountsRow_->setSpacing(14);
    row->addLayout(accountsRow_);
    row->addStretch(1);
    netWorth_ = new QLabel(this);
    netWorth_->setObjectName(QStringLiteral("标签_净资产"));
    netWorth_->setAccessibleName(QStringLiteral("净资产"));
    netWorth_->setToolTip(QStringLiteral("资产减负债"));
    row->addWidget(netWorth_);
    reconcile_ = new QPushButton(QStringLiteral("对账..."), this);
    reconcile_->setObjectName(QStringLiteral("按钮_对账"));
    reconcile_->setAccessibleName(QStringLiteral("对账"));
    reconcile_->setAccessibleDescription(
        QStringLiteral("输入手机上看到的余额，算出差额并可记一笔对账调整"));
    row->addWidget(reconcile_);
    // The button passes an empty name, which tells the receiver that no particular account was
    // chosen.
    connect(reconcile_, &QPushButton::clicked, this, [this] { emit reconcileRequested({}); });

    offer_ = new QWidget(this);
    offer_->setObjectName(QStringLiteral("框_常用账户"));
    offer_->setAccessibleName(QStringLiteral("设置账户"));
    auto* offerRow = new QHBoxLayout(offer_);
    offerRow->setContentsMargins(0, 0, 0, 0);
    auto* offerText = new QLabel(QStringLiteral("钱放在哪里？"), offer_);
    offerText->setAccessibleName(offerText->text());
    offerRow->addWidget(offerText);
    auto* starters = new QPushButton(QStringLiteral("使用常用账户"), offer_);
    starters->setObjectName(QStringLiteral("按钮_常用账户"));
    starters->setAccessibleName(starters->text());
    starters->setAccessibleDescription(
        QStringLiteral("现金、银行卡、微信、支付宝，可在设置中更改"));
    starters->setToolTip(starters->accessibleDescription());
    offerRow->addWidget(starters);
    auto* cashOnly = new QPushButton(QStringLiteral("只用现金"), offer_);
    cashOnly->setObjectName(QStringLiteral("按钮_只用现金"));
    cashOnly->setAccessibleName(cashOnly->text());
    offerRow->addWidget(cashOnly);
    // Index 1 puts the offer right after the 余额： caption, ahead of the accounts row. It stays
    // hidden until showOffer(true).
    row->insertWidget(1, offer_);
    offer_->hide();
    connect(starters, &QPushButton::clicked, this, [this] { emit offerAnswered(true); });
    connect(cashOnly, &QPushButton::clicked, this, [this] { emit offerAnswered(false); });
}

void BalanceStrip::showOffer(bool shown) { offer_->setVisible(shown); }

void BalanceStrip::showBalances(const ledger::Balances& b) {
    // On a broken walk every account label is deleted, so no stale figure remains and accountText
    // returns empty for any name. The net-worth label carries the notice instead.
    if (!b.complete) {
        for (QLabel* l : accountLabels_) delete l;
        accountLabels_.clear();
        netWorth_->setText(QStringLiteral("余额无法算出：账本读取中断"));
        netWorth_->setAccessibleDescription(netWorth_->text());
        return;
    }
    // A hidden account shows while money is still in it (or owed on it).
    std::vector<const ledger::AccountBalance*> shown;
    for (const ledger::AccountBalance& a : b.accounts) {
        // A hidden account with a zero balance is skipped; a hidden one with any nonzero balance,
        // positive or negative, still shows.
        if (!a.account.hidden || a.balanceFen != 0) shown.push_back(&a);
    }
    // A day step mostly shows the same accounts again: their labels take the new figures, so the
    // row is not laid out anew.
    bool same = shown.size() == accountLabels_.size();
    // Labels are reused only when the count matches and each position holds the same account name,
    // in the same order.
    for (size_t i = 0; same && i < shown.size(); ++i) {
        same = accountLabels_[i]->property("account").toString() == fromGbk(shown[i]->account.name);
    }
    if (!same) {
        for (QLabel* l : accountLabels_) delete l;
        accountLabels_.clear();
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        const ledger::AccountBalance& a = *shown[i];
        const QString name = fromGbk(a.account.name);
        // When reused, the label at position i already belongs to the same account, so only its
        // text and tooltip are refreshed.
        QLabel* label = same ? accountLabels_[i] : new QLabel(this);
        label->setText(QStringLiteral("%1 %2").arg(name, balanceText(a)));
        label->setAccessibleDescription(label->text());
        label->setToolTip(a.listed ? QStringLiteral("双击对账")
                                   : QStringLiteral("设置中没有这个账户，按记录中的名称显示"));
        // A reused label already has its name, property, event filter and place in the row.
        // Setting them again would add it to the layout twice.
        if (same) continue;
        label->setObjectName(QStringLiteral("余额_") + name);
        label->setFont(font());
        // This property is the key that accountText and eventFilter read, and the comparison above
        // checks against it.
        label->setProperty("account", name);
        label->setAccessibleName(name + QStringLiteral("余额"));
        // Routes this label's events to eventFilter, which is how a double-click on it becomes a
        // reconcile request.
        label->installEventFilter(this);
        accountsRow_->addWidget(label);
        accountLabels_.push_back(label);
    }
    netWorth_->setText(
        QStringLiteral("净资产 %1").arg(QString::fromStdString(ledger::fenText(b.netWorthFen))));
    netWorth_->setAccessibleDescription(netWorth_->text());
}

QString BalanceStrip::accountText(const QString& name) const {
    for (QLabel* l : accountLabels_) {
        if (l->property("account").toString() == name) return l->text();
    }
    return {};
}

QString BalanceStrip::netWorthText() const { return netWorth_->text(); }

bool BalanceStrip::eventFilter(QObject* watched, QEvent* e) {
    // Only account labels have this filter installed, so watched always carries an "account"
    // property. The double-click is consumed; other events go on to the base handler.
    if (e->type() == QEvent::MouseButtonDblClick) {
        emit reconcileRequested(watched->property("account").toString());
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace ui
