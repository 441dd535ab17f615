#pragma once

// The day page's strip of balances (余额): each visible account's balance at the end of the
// chosen day, a debt's as what is owed (欠), then 净资产, the assets less the debts, and the
// 对账... button. A double-click on an account reconciles that one. While the settings file has
// no accounts yet, the strip offers the common set (使用常用账户) or cash alone (只用现金).

#include <QString>
#include <QWidget>
#include <vector>

#include "ledger/insight/balances.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace ui {

class BalanceStrip : public QWidget {
    Q_OBJECT
  public:
    explicit BalanceStrip(QWidget* parent);

    // Shows `b`; a walk that broke off (b.complete false) shows that the balances are unknown.
    void showBalances(const ledger::Balances& b);
    // The text an account's place shows, as the tests read it ("现金 120.00", "花呗 欠 300.00").
    QString accountText(const QString& name) const;
    QString netWorthText() const;
    // One line high, whatever it shows, so that the list above keeps its height.
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), kHeight}; }
    static constexpr int kHeight = 24;
    // Shows or hides the offer of the first accounts.
    void showOffer(bool shown);

  signals:
    // 对账... or a double-click on an account (`account`, UTF-8; empty from the button).
    void reconcileRequested(const QString& account);
    // The offer answered: the common set (`starters`) or cash alone.
    void offerAnswered(bool starters);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QHBoxLayout* accountsRow_ = nullptr;
    std::vector<QLabel*> accountLabels_;
    QLabel* netWorth_ = nullptr;
    QPushButton* reconcile_ = nullptr;
    QWidget* offer_ = nullptr;
};

// A balance in yuan as the strip shows it: "120.00", a debt's "欠 300.00".
QString balanceText(const ledger::AccountBalance& b);

}  // namespace ui
