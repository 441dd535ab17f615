#pragma once

// The window of one recurring rule (重复记账规则): the entry it adds (收支, 项目, 金额, 类别, 备注,
// 账户) and when (每月 on a day, 每周 on a weekday, 每年 on a date, every so many; from a start, to
// an optional end or count), and whether it is added without asking (自动记入). 确定 checks the
// inputs and says what is wrong in a message, leaving the window open; the caller saves the rule.

#include <QDialog>
#include <QStringList>
#include <functional>

#include "ledger/recurring/recurring_rules.h"
#include "ui/rule_accounts.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ui {

class RecurringRuleDialog : public QDialog {
    Q_OBJECT
  public:
    // Shows `rule` (a new one has id 0) with `categories` offered in the category box and
    // `accounts` in the account box, plus the rule's own account when they do not have it; a new
    // rule without an account shows the default of its kind until an account is picked. A wrong
    // input is told through `tell` (UTF-8 text, as an error).
    RecurringRuleDialog(const ledger::RecurringRule& rule, const QStringList& categories,
                        const RuleAccounts& accounts, std::function<void(const QString&)> tell,
                        QWidget* parent);

    // The rule as the inputs hold it, its id and done mark as given.
    const ledger::RecurringRule& rule() const { return rule_; }

    void accept() override;

  private:
    // Shows the day, weekday and month inputs the chosen 周期 uses.
    void showUnitInputs();
    // Chooses the default account of the kind shown, unless an account was picked.
    void followKind();
    // Reads the inputs into rule_; false with `why` when one cannot be used.
    bool readInputs(QString& why);

    ledger::RecurringRule rule_;
    std::function<void(const QString&)> tell_;
    QComboBox* kind_ = nullptr;
    QLineEdit* item_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QComboBox* category_ = nullptr;
    QLineEdit* note_ = nullptr;
    QComboBox* account_ = nullptr;
    RuleAccounts accounts_;
    bool accountPicked_ = false;
    QComboBox* unit_ = nullptr;
    QSpinBox* every_ = nullptr;
    QSpinBox* day_ = nullptr;
    QComboBox* weekday_ = nullptr;
    QSpinBox* month_ = nullptr;
    QDateEdit* start_ = nullptr;
    QCheckBox* hasEnd_ = nullptr;
    QDateEdit* end_ = nullptr;
    QSpinBox* count_ = nullptr;
    QCheckBox* automatic_ = nullptr;
    QLabel* dayLabel_ = nullptr;
    QLabel* weekdayLabel_ = nullptr;
    QLabel* monthLabel_ = nullptr;
};

}  // namespace ui
