/*
 * Builds the form for one recurring rule from a given rule and writes the inputs back into it only
 * when 确定 passes every check. The constructor fills each input from the rule, wires the 收支 box to
 * followKind and the 周期 box to showUnitInputs, and calls both once so the first view matches the
 * rule. accept runs readInputs: on failure the reason goes to the tell callback and the dialog
 * stays open; on success rule_ holds the new values and the dialog closes. Widgets hold UTF-8 and
 * the rule holds GBK, converted through fromGbk, toGbk and utf8ToGbk.
 */
#include "ui/recurring_rule_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ledger/entries/account_filter.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_schema.h"
#include "ui/controls.h"
#include "ui/gbk_text.h"
#include "ui/inputs.h"

namespace ui {
namespace {

// These convert field by field; a ledger date with impossible fields gives an invalid QDate.
QDate qdate(const ledger::Date& d) { return QDate(d.year, d.month, d.day); }
ledger::Date fromQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace

RecurringRuleDialog::RecurringRuleDialog(const ledger::RecurringRule& rule,
                                         const QStringList& categories,
                                         const RuleAccounts& accounts,
                                         std::function<void(const QString&)> tell, QWidget* parent)
    : QDialog(parent), rule_(rule), tell_(std::move(tell)), accounts_(accounts) {
    setObjectName(QStringLiteral("重复记账规则"));
    // An id of 0 marks a rule not yet saved, which picks the 新建 title.
    setWindowTitle(rule.id == 0 ? QStringLiteral("新建重复记账") : QStringLiteral("修改重复记账"));
    setAccessibleName(windowTitle());
    auto* form = new QFormLayout;

    kind_ = named(new QComboBox(this), "重复_收支", QStringLiteral("收支"));
    kind_->addItems({QStringLiteral("开支"), QStringLiteral("收入")});
    kind_->setCurrentIndex(rule.income ? 1 : 0);
    form->addRow(QStringLiteral("收支"), kind_);
    item_ = named(new QLineEdit(fromGbk(rule.item), this), "重复_项目", QStringLiteral("项目"));
    // Each text input is limited by a GbkLimitValidator with its ledger width: kItemWidth here,
    // kCategoryWidth and kNoteWidth below.
    item_->setValidator(new GbkLimitValidator(ledger::kItemWidth, item_));
    form->addRow(QStringLiteral("项目"), item_);
    amount_ = named(new QLineEdit(this), "重复_金额", QStringLiteral("金额（元）"));
    // A blank new rule shows an empty amount rather than 0.00. A rule saved before, or one made
    // from an entry (which has an item), shows its amount with two decimals.
    if (rule.id != 0 || !rule.item.empty()) {
        amount_->setText(QString::fromStdString(ledger::formatNumber(rule.amount, 2)));
    }
    form->addRow(QStringLiteral("金额"), amount_);
    category_ = named(new QComboBox(this), "重复_类别", QStringLiteral("类别"));
    category_->setEditable(true);
    category_->addItems(categories);
    category_->setCurrentText(fromGbk(rule.category));
    category_->setValidator(new GbkLimitValidator(ledger::kCategoryWidth, category_));
    form->addRow(QStringLiteral("类别"), category_);
    note_ = named(new QLineEdit(fromGbk(rule.note), this), "重复_备注", QStringLiteral("备注"));
    note_->setValidator(new GbkLimitValidator(ledger::kNoteWidth, note_));
    form->addRow(QStringLiteral("备注"), note_);
    account_ = named(new QComboBox(this), "重复_账户", QStringLiteral("账户"));
    account_->setToolTip(QStringLiteral("到期的记录记入这个账户"));
    for (const std::string& a : accounts_.shown) account_->addItem(fromGbk(a));
    // A rule made before, or from an entry, keeps its account, even one the list hides or lacks.
    accountPicked_ = rule.id != 0 || !rule.account.empty();
    if (accountPicked_) {
        // The rule's own account is appended when the shown list lacks it, so setCurrentText can
        // select it.
        const QString own = fromGbk(std::string(ledger::effectiveAccount(rule.account)));
        if (account_->findText(own) < 0) account_->addItem(own);
        account_->setCurrentText(own);
    }
    form->addRow(QStringLiteral("账户"), account_);
    // activated fires only on a pick by the user, not on followKind's setCurrentIndex. So only the
    // user's choice stops 收支 from choosing the account.
    connect(account_, &QComboBox::activated, this, [this] { accountPicked_ = true; });
    connect(kind_, &QComboBox::currentIndexChanged, this, &RecurringRuleDialog::followKind);
    // This runs once after the account box is filled, so a new rule without an account starts on
    // its kind's default.
    followKind();

    unit_ = named(new QComboBox(this), "重复_周期", QStringLiteral("周期"));
    unit_->addItems({QStringLiteral("每月"), QStringLiteral("每周"), QStringLiteral("每年")});
    // The RepeatUnit value is used as the combo index, so the items' order 每月, 每周, 每年 must match
    // the enum's order.
    unit_->setCurrentIndex(static_cast<int>(rule.repeat.unit));
    form->addRow(QStringLiteral("周期"), unit_);
    every_ = named(new QSpinBox(this), "重复_间隔", QStringLiteral("每隔几个周期"));
    // The interval allows 1 to 120 units.
    every_->setRange(1, 120);
    every_->setValue(rule.repeat.every);
    form->addRow(QStringLiteral("间隔"), every_);
    month_ = named(new QSpinBox(this), "重复_月", QStringLiteral("月份"));
    month_->setRange(1, 12);
    month_->setValue(rule.repeat.month);
    form->addRow(monthLabel_ = new QLabel(QStringLiteral("月"), this), month_);
    day_ = named(new QSpinBox(this), "重复_日", QStringLiteral("几号"));
    day_->setRange(1, 31);
    day_->setToolTip(QStringLiteral("月份短于这一天时，记在当月最后一天"));
    weekday_ = named(new QComboBox(this), "重复_星期", QStringLiteral("星期几"));
    weekday_->addItems({QStringLiteral("星期一"), QStringLiteral("星期二"),
                        QStringLiteral("星期三"), QStringLiteral("星期四"),
                        QStringLiteral("星期五"), QStringLiteral("星期六"),
                        QStringLiteral("星期日")});
    // For 每周, repeat.day holds the weekday 1–7 with 1 as 星期一. The clamp keeps a stored value
    // outside that range showable: 9 becomes 7 and shows 星期日. The day box is hidden then and just
    // holds 1.
    if (rule.repeat.unit == ledger::RepeatUnit::Week) {
        weekday_->setCurrentIndex(std::clamp(rule.repeat.day, 1, 7) - 1);
        day_->setValue(1);
    } else {
        day_->setValue(rule.repeat.day);
    }
    form->addRow(dayLabel_ = new QLabel(QStringLiteral("日"), this), day_);
    form->addRow(weekdayLabel_ = new QLabel(QStringLiteral("星期"), this), weekday_);

    start_ = named(new QDateEdit(qdate(rule.repeat.start), this), "重复_开始",
                   QStringLiteral("开始日期"));
    start_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    start_->setDateRange(qdate(ledger::kFirstEntryDay), qdate(ledger::kLastEntryDay));
    form->addRow(QStringLiteral("开始"), start_);
    hasEnd_ = named(new QCheckBox(QStringLiteral("到这一天为止"), this), "重复_有结束",
                    QStringLiteral("有结束日期"));
    end_ = named(new QDateEdit(this), "重复_结束", QStringLiteral("结束日期"));
    end_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    end_->setDateRange(qdate(ledger::kFirstEntryDay), qdate(ledger::kLastEntryDay));
    // With no end the date box starts at the start date, so ticking the box begins from there.
    end_->setDate(qdate(rule.repeat.end.value_or(rule.repeat.start)));
    hasEnd_->setChecked(rule.repeat.end.has_value());
    end_->setEnabled(hasEnd_->isChecked());
    connect(hasEnd_, &QCheckBox::toggled, end_, &QWidget::setEnabled);
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(end_);
    endRow->addWidget(hasEnd_);
    form->addRow(QStringLiteral("结束"), endRow);
    count_ = named(new QSpinBox(this), "重复_次数", QStringLiteral("共几次"));
    // A count of 0 means no limit and shows as 不限.
    count_->setRange(0, 9999);
    count_->setSpecialValueText(QStringLiteral("不限"));
    count_->setValue(rule.repeat.count);
    form->addRow(QStringLiteral("次数"), count_);
    automatic_ = named(new QCheckBox(QStringLiteral("自动记入（到期时不再询问）"), this),
                       "重复_自动", QStringLiteral("自动记入"));
    automatic_->setChecked(rule.automatic);
    form->addRow(QString(), automatic_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("重复_确定"));
    ok->setAccessibleName(QStringLiteral("确定"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("重复_取消"));
    cancel->setAccessibleName(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(unit_, &QComboBox::currentIndexChanged, this, &RecurringRuleDialog::showUnitInputs);
    // This runs once so the inputs the rule's unit does not use start hidden.
    showUnitInputs();
}

void RecurringRuleDialog::showUnitInputs() {
    // The index maps back to RepeatUnit as in the constructor. 每月 shows only the day, 每周 only the
    // weekday, and 每年 both the day and the month.
    const auto unit = static_cast<ledger::RepeatUnit>(unit_->currentIndex());
    const bool week = unit == ledger::RepeatUnit::Week;
    const bool year = unit == ledger::RepeatUnit::Year;
    day_->setVisible(!week);
    dayLabel_->setVisible(!week);
    weekday_->setVisible(week);
    weekdayLabel_->setVisible(week);
    month_->setVisible(year);
    monthLabel_->setVisible(year);
}

void RecurringRuleDialog::followKind() {
    // Once the user picks an account, a change of kind leaves it alone.
    if (accountPicked_) return;
    const std::string& account =
        kind_->currentIndex() == 1 ? accounts_.forIncome : accounts_.forExpense;
    const int at = account_->findText(fromGbk(account));
    if (at >= 0) account_->setCurrentIndex(at);
}

bool RecurringRuleDialog::readInputs(QString& why) {
    // The work is done on a copy, so rule_ changes only when every check passes; id, doneUpTo and
    // paused carry over unchanged.
    ledger::RecurringRule r = rule_;
    r.income = kind_->currentIndex() == 1;
    const std::optional<std::string> item = ledger::utf8ToGbk(item_->text().toStdString());
    const std::optional<std::string> category =
        ledger::utf8ToGbk(category_->currentText().toStdString());
    const std::optional<std::string> note = ledger::utf8ToGbk(note_->text().toStdString());
    // utf8ToGbk gives none for text with a character GBK lacks, and any one of the three fails the
    // whole read.
    if (!item || !category || !note) {
        why = QStringLiteral("项目、类别和备注只能用简体中文字符（GBK）。");
        return false;
    }
    r.item = *item;
    r.category = *category;
    r.note = *note;
    // An account left as it was keeps its text: a rule without one stays without one.
    const std::string account = toGbk(account_->currentText());
    // For example, a rule with no account shows its effective account. Leaving the box as it is
    // keeps r.account empty, while picking another writes that name.
    if (account != ledger::effectiveAccount(rule_.account)) r.account = account;
    if (r.item.empty()) {
        why = QStringLiteral("请填写项目。");
        return false;
    }
    // The typed text is parsed in GBK. It is refused when it is no number, negative, or too large
    // for float: 1e40 cast to float becomes infinity and fails std::isfinite.
    const std::optional<double> amount = ledger::parseTypedNumber(toGbk(amount_->text()));
    if (!amount || *amount < 0 || !std::isfinite(static_cast<float>(*amount))) {
        why = QStringLiteral("金额“%1”不是有效的金额。").arg(amount_->text());
        return false;
    }
    // The amount is kept as float, the type checked just above.
    r.amount = static_cast<float>(*amount);
    r.repeat.unit = static_cast<ledger::RepeatUnit>(unit_->currentIndex());
    r.repeat.every = every_->value();
    // The weekday index 0–6 is stored as 1–7, matching the constructor's reading. Other units
    // store the day of the month, and month_ is stored for every unit.
    r.repeat.day =
        r.repeat.unit == ledger::RepeatUnit::Week ? weekday_->currentIndex() + 1 : day_->value();
    r.repeat.month = month_->value();
    r.repeat.start = fromQDate(start_->date());
    r.repeat.end = hasEnd_->isChecked() ? std::optional(fromQDate(end_->date())) : std::nullopt;
    r.repeat.count = count_->value();
    r.automatic = automatic_->isChecked();
    // An end before the start gets its own message. Any other problem ledger::ruleProblem finds
    // gets one general message.
    if (r.repeat.end && ledger::dateBefore(*r.repeat.end, r.repeat.start)) {
        why = QStringLiteral("结束日期早于开始日期。");
        return false;
    }
    if (ledger::ruleProblem(r)) {
        why = QStringLiteral("这条重复记账无法保存，请检查各项。");
        return false;
    }
    // rule_ is replaced only here, after all checks passed.
    rule_ = r;
    return true;
}

// This overrides QDialog::accept, so every path to acceptance passes the check first. Whatever is
// connected to accepted only ever sees a rule that read cleanly.
void RecurringRuleDialog::accept() {
    QString why;
    if (!readInputs(why)) {
        tell_(why);
        return;
    }
    QDialog::accept();
}

}  // namespace ui
