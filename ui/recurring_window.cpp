/*
 * Shows every recurring rule in a read-only table with one-row selection, with buttons to make,
 * edit, pause or remove a rule. reload copies the session's rules into rules_, whose order matches
 * the table rows, and chosen maps the selected row back into that copy. Edits go through a
 * window-modal RecurringRuleDialog. save and removeRule write through the session, reload the
 * table and emit rulesChanged. Settings keys that could not be read are listed in a label above
 * the table.
 */
#include "ui/recurring_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ledger/days/window_port.h"
#include "ledger/entries/account_filter.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/session/session.h"
#include "ui/gbk_text.h"
#include "ui/recurring_rule_dialog.h"
#include "ui/recurring_texts.h"
#include "ui/rule_accounts.h"
#include "ui/window_hooks.h"

namespace ui {
namespace {

// The enum values index both the cells array and the table columns, and kColumnCount sizes both.
enum Column { kItem, kKind, kAmount, kAccount, kWhen, kNext, kHow, kColumnCount };

QPushButton* button(QWidget* parent, const char* name, const QString& text,
                    const QString& description) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setAccessibleName(text);
    b->setAccessibleDescription(description);
    // autoDefault is turned off so these buttons do not become default buttons when they take
    // focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

RecurringWindow::RecurringWindow(ledger::Session& session, const WindowHooks& hooks,
                                 std::function<QStringList()> categories, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      hooks_(hooks),
      categories_(std::move(categories)) {
    setObjectName(QStringLiteral("重复记账"));
    setWindowTitle(QStringLiteral("重复记账"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    damaged_ = new QLabel(this);
    damaged_->setObjectName(QStringLiteral("重复_无法读取"));
    damaged_->setWordWrap(true);
    damaged_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    damaged_->setAccessibleName(QStringLiteral("无法读取的重复记账"));
    layout->addWidget(damaged_);

    table_ = new QTableWidget(0, kColumnCount, this);
    table_->setObjectName(QStringLiteral("重复_规则列表"));
    table_->setAccessibleName(QStringLiteral("重复记账列表"));
    table_->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("收支"),
                                       QStringLiteral("金额"), QStringLiteral("账户"),
                                       QStringLiteral("周期"), QStringLiteral("下次"),
                                       QStringLiteral("方式")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(kWhen, 220);
    layout->addWidget(table_);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &RecurringWindow::showChosen);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &RecurringWindow::editRule);

    auto* row = new QHBoxLayout;
    QPushButton* make =
        button(this, "重复_新建", QStringLiteral("新建..."), QStringLiteral("新建一条重复记账"));
    edit_ =
        button(this, "重复_修改", QStringLiteral("修改..."), QStringLiteral("修改选中的重复记账"));
    pause_ = button(this, "重复_暂停", QStringLiteral("暂停"),
                    QStringLiteral("暂停或继续选中的重复记账"));
    remove_ = button(this, "重复_删除", QStringLiteral("删除"),
                     QStringLiteral("删除选中的重复记账，已记入的记录不受影响"));
    QPushButton* close = button(this, "重复_关闭", QStringLiteral("关闭"), QString());
    for (QPushButton* b : {make, edit_, pause_, remove_}) row->addWidget(b);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    connect(make, &QPushButton::clicked, this, &RecurringWindow::newRule);
    connect(edit_, &QPushButton::clicked, this, &RecurringWindow::editRule);
    connect(pause_, &QPushButton::clicked, this, &RecurringWindow::togglePause);
    connect(remove_, &QPushButton::clicked, this, &RecurringWindow::removeRule);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(800, 360);
    reload();
}

void RecurringWindow::reload() {
    // The selected rule's id is taken before rules_ is replaced, so the same rule can be selected
    // again after the rebuild. It is 0 when nothing is selected.
    const int32_t chosenId = chosen() ? chosen()->id : 0;
    const ledger::RecurringRules read = session_.recurringRules();
    rules_ = read.rules;
    damaged_->setVisible(!read.damaged.empty());
    damaged_->setText(
        read.damaged.empty()
            ? QString()
            : QStringLiteral("设置文件里以下重复记账的内容无法读取，已跳过（文件保持原样）：\n") +
                  damagedText(read.damaged));
    const QDate today = hooks_.clock().date();
    // Each row gets fresh items, so a rule removed since the last reload leaves no stale row.
    table_->setRowCount(static_cast<int>(rules_.size()));
    int chosenRow = -1;
    for (int r = 0; r < static_cast<int>(rules_.size()); ++r) {
        const ledger::RecurringRule& rule = rules_[r];
        // A rule with no next occurrence shows 已结束 in the 下次 column.
        const std::optional<ledger::Date> next = ledger::nextOccurrence(rule.repeat, rule.doneUpTo);
        const QString cells[kColumnCount] = {
            fromGbk(rule.item),
            rule.income ? QStringLiteral("收入") : QStringLiteral("开支"),
            fromGbk(ledger::amountText(rule.amount)),
            fromGbk(std::string(ledger::effectiveAccount(rule.account))),
            scheduleText(rule.repeat),
            next ? shortDateText(*next, today.year()) : QStringLiteral("已结束"),
            rule.paused
                ? QStringLiteral("暂停")
                : (rule.automatic ? QStringLiteral("自动记入") : QStringLiteral("到期询问")),
        };
        for (int c = 0; c < kColumnCount; ++c)
            table_->setItem(r, c, new QTableWidgetItem(cells[c]));
        if (rule.id == chosenId) chosenRow = r;
    }
    // If the chosen rule is gone, the selection is cleared. showChosen then runs even when no
    // selection signal fires, so the buttons always follow.
    if (chosenRow >= 0) {
        table_->selectRow(chosenRow);
    } else {
        table_->clearSelection();
    }
    showChosen();
}

const ledger::RecurringRule* RecurringWindow::chosen() const {
    const QList<QTableWidgetItem*> items =
        table_ ? table_->selectedItems() : QList<QTableWidgetItem*>();
    if (items.isEmpty()) return nullptr;
    const int r = items.first()->row();
    // A selected row outside rules_ gives null, the same as no selection.
    return r >= 0 && r < static_cast<int>(rules_.size()) ? &rules_[r] : nullptr;
}

void RecurringWindow::showChosen() {
    const ledger::RecurringRule* rule = chosen();
    edit_->setEnabled(rule != nullptr);
    pause_->setEnabled(rule != nullptr);
    remove_->setEnabled(rule != nullptr);
    // The one button toggles, so its text and accessible name follow the selected rule's state.
    pause_->setText(rule && rule->paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
    pause_->setAccessibleName(pause_->text());
}

void RecurringWindow::newRule() {
    ledger::RecurringRule rule;
    const QDate today = hooks_.clock().date();
    // A new rule starts today, with today's day and month filled in, so 每月 and 每年 both default to
    // today's date.
    rule.repeat.start = {today.year(), today.month(), today.day()};
    rule.repeat.day = today.day();
    rule.repeat.month = today.month();
    openRuleDialog(rule);
}

void RecurringWindow::editRule() {
    // This is also connected to cellDoubleClicked, whose row and column are dropped; the double
    // click has already selected the row that chosen reads.
    if (const ledger::RecurringRule* rule = chosen()) openRuleDialog(*rule);
}

void RecurringWindow::openRuleDialog(const ledger::RecurringRule& rule) {
    auto* dialog = new RecurringRuleDialog(
        rule, categories_(), ruleAccounts(session_),
        [this](const QString& text) { tell(text, true); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // accepted comes only after the dialog's own checks, so save sees a rule that read cleanly.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { save(dialog->rule()); });
    dialog->open();
}

// After saving, the table is reloaded and the row with the saved rule's id is selected.
// rulesChanged makes RecurringActions run checkDue.
void RecurringWindow::save(ledger::RecurringRule rule) {
    const store::Status s = session_.saveRecurringRule(rule);
    if (s != store::Status::Ok) {
        tell(QStringLiteral("重复记账没有保存：%1").arg(fromGbk(ledger::failureReason(s))), true);
        return;
    }
    reload();
    for (int r = 0; r < static_cast<int>(rules_.size()); ++r) {
        if (rules_[r].id == rule.id) table_->selectRow(r);
    }
    emit rulesChanged();
}

void RecurringWindow::togglePause() {
    const ledger::RecurringRule* rule = chosen();
    if (!rule) return;
    ledger::RecurringRule changed = *rule;
    // The change is made on a copy, because save's reload replaces rules_, which rule points into.
    changed.paused = !changed.paused;
    save(changed);
}

void RecurringWindow::removeRule() {
    const ledger::RecurringRule* rule = chosen();
    if (!rule) return;
    const QString question = QStringLiteral("删除重复记账“%1 %2”？\n已经记入账本的记录不受影响。")
                                 .arg(fromGbk(rule->item), repeatText(rule->repeat));
    // A false answer from the question box leaves the rule in place.
    if (!hooks_.messageBox({question, kPromptTitle, ledger::MessageIcon::Question, true})) {
        return;
    }
    // rule points into rules_, so its id is read here, before reload replaces the vector.
    const store::Status s = session_.removeRecurringRule(rule->id);
    if (s != store::Status::Ok) {
        tell(QStringLiteral("重复记账没有删除：%1").arg(fromGbk(ledger::failureReason(s))), true);
        return;
    }
    reload();
    emit rulesChanged();
}

void RecurringWindow::tell(const QString& text, bool error) {
    // error picks the Error icon over Information; the title is kPromptTitle.
    hooks_.messageBox({text, kPromptTitle,
                       error ? ledger::MessageIcon::Error : ledger::MessageIcon::Information,
                       false});
}

}  // namespace ui
