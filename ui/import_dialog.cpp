/*
 * Builds and runs the import preview. The constructor copies the plan's entries into rows_ and
 * builds the table once, with one row per entry and no sorting, so table row r always shows
 * rows_[r]. Each row's tick, account and category live only in the table's items. tickedEntries
 * reads them back and writes any changed text into a copy of the entry as GBK. Two delegates turn
 * the account and category cells into drop-downs whose lists come from accounts() and
 * categoriesOf(). The batch buttons, the new-category field and the rule button all change cells
 * in that same table, and offerRule refreshes the rule button whenever the current row or a
 * category cell changes.
 */
#include "ui/import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

#include "ledger/days/day_page.h"
#include "ledger/entries/account_filter.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"
#include "ledger/settings/categories.h"
#include "ledger/settings/starter_categories.h"
#include "ui/accessibility.h"

namespace ui {

namespace {

// `set` tried on each selected row of `table`: how many rows it set, and how many it turned down.
std::pair<int, int> onSelectedRows(const QTableWidget* table, const std::function<bool(int)>& set) {
    int done = 0, refused = 0;
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        // The callback's result picks the counter. For example, three selected rows of which one
        // is a transfer give {2, 1} when the callback is setRowAccount.
        ++(set(index.row()) ? done : refused);
    }
    return {done, refused};
}

// Column positions in the preview table; kColumns, their count of 8, sizes the table.
enum Column { kTick, kTime, kKind, kCounterparty, kItem, kAmount, kAccount, kCategory, kColumns };
// Column positions in the left-out table, which is built with the same 6 columns.
enum LeftColumn { kLeftLine, kLeftTime, kLeftCounterparty, kLeftItem, kLeftAmount, kLeftWhy };

QString fromGbk(const std::string& gbk) { return QString::fromStdString(ledger::gbkToUtf8(gbk)); }
// Gives an empty string when the text has no GBK form, so callers treat empty as a failed
// conversion.
std::string toGbk(const QString& s) {
    return ledger::utf8ToGbk(s.toStdString()).value_or(std::string());
}

// Zero-pads the date as yyyy-mm-dd, so year 2026, month 3, day 5 gives 2026-03-05. The entry's GBK
// time follows after a space when it has one.
QString dateText(const ledger::Date& d, const std::string& time) {
    QString text = QStringLiteral("%1-%2-%3")
                       .arg(d.year, 4, 10, QLatin1Char('0'))
                       .arg(d.month, 2, 10, QLatin1Char('0'))
                       .arg(d.day, 2, 10, QLatin1Char('0'));
    if (!time.empty()) text += QLatin1Char(' ') + fromGbk(time);
    return text;
}

QTableWidgetItem* fixedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Leaving out ItemIsEditable makes the cell selectable but never editable; the tick cell adds
    // checkability on top of this.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QString amountText(double amount) {
    // Always two decimals, in the form ledger::formatNumber gives.
    return QString::fromStdString(ledger::formatNumber(amount, 2));
}

// Edits a category cell with a drop-down of the categories of the row's mode, so that an entry
// never gets a category of the other mode.
class CategoryDelegate : public QStyledItemDelegate {
  public:
    // The delegate keeps a reference to the dialog. It is parented to the table, which the dialog
    // owns, so it never outlives the dialog.
    CategoryDelegate(const ImportPreviewDialog& dialog, QObject* parent)
        : QStyledItemDelegate(parent), dialog_(dialog) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("组合框_导入类别"));
        box->setAccessibleName(QStringLiteral("这一行的类别"));
        // The row's mode comes from the UserRole flag the constructor sets on non-transfer
        // category cells. A cell without that flag reads as false and gets the expense list.
        box->addItems(dialog_.categoriesOf(index.data(Qt::UserRole).toBool()));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        // findText gives -1 for a text not in the list, which leaves the box with no current item.
        box->setCurrentIndex(box->findText(index.data().toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

  private:
    const ImportPreviewDialog& dialog_;
};

// Edits an account cell with a drop-down of the ledger's accounts.
class AccountDelegate : public QStyledItemDelegate {
  public:
    AccountDelegate(const ImportPreviewDialog& dialog, QObject* parent)
        : QStyledItemDelegate(parent), dialog_(dialog) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("组合框_导入账户"));
        box->setAccessibleName(QStringLiteral("这一行的账户"));
        box->addItems(dialog_.accounts());
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        // As for categories, an account text not in the list leaves the box with no current item.
        box->setCurrentIndex(box->findText(index.data().toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // A row whose account is in no list (the own file's) keeps it until one is chosen.
        const QString chosen = static_cast<QComboBox*>(editor)->currentText();
        if (!chosen.isEmpty()) model->setData(index, chosen);
    }

  private:
    const ImportPreviewDialog& dialog_;
};

// The account an entry's 账户 text counts under, as the window shows it.
QString accountText(const std::string& account) {
    // effectiveAccount decides which account the entry's text counts under. tickedEntries compares
    // the cell with this same text to tell whether the user changed it.
    return fromGbk(std::string(ledger::effectiveAccount(account)));
}

}  // namespace

// rows_ copies plan.toAdd and is never resized afterwards. categories_ grows as names are added
// here, while accounts_ keeps the plan's list for the dialog's whole life.
ImportPreviewDialog::ImportPreviewDialog(const QString& fileName, const exchange::ImportPlan& plan,
                                         std::vector<std::string> categories, QWidget* parent)
    : QDialog(parent),
      rows_(plan.toAdd),
      categories_(std::move(categories)),
      accounts_(plan.accounts) {
    setObjectName(QStringLiteral("导入预览"));
    setWindowTitle(QStringLiteral("导入账单 - %1").arg(fileName));
    resize(880, 620);
    auto* layout = new QVBoxLayout(this);
    QString said = QStringLiteral(
                       "将导入 %1 条，跳过重复 %2 条，另有 %3 条不导入（见下方）。"
                       "取消勾选的行不导入；双击账户或类别可以更改。")
                       .arg(plan.toAdd.size())
                       .arg(plan.duplicates)
                       .arg(plan.leftOut);
    // When a starter set is coming, only that is mentioned; the plan's list of new categories is
    // described only when there is no starter set.
    if (plan.starterSet) {
        said +=
            QStringLiteral("\n账本还没有类别：导入时先添加一套常用类别（餐饮、交通、水电……）。");
    } else if (!plan.newCategories.empty()) {
        QStringList names;
        for (const std::string& c : plan.newCategories) names << fromGbk(c);
        said += QStringLiteral("\n导入时将新增类别：%1。").arg(names.join(QStringLiteral("、")));
    }
    auto* summary = new QLabel(said, this);
    summary->setObjectName(QStringLiteral("标签_导入统计"));
    summary->setAccessibleName(QStringLiteral("导入统计"));
    summary->setWordWrap(true);
    layout->addWidget(summary);

    table_ = new QTableWidget(static_cast<int>(rows_.size()), kColumns, this);
    table_->setObjectName(QStringLiteral("列表框_导入预览"));
    table_->setAccessibleName(QStringLiteral("导入预览"));
    table_->setHorizontalHeaderLabels({QStringLiteral("导入"), QStringLiteral("时间"),
                                       QStringLiteral("收支"), QStringLiteral("交易对方"),
                                       QStringLiteral("项目"), QStringLiteral("金额"),
                                       QStringLiteral("账户"), QStringLiteral("类别")});
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only a double-click or the edit key opens an editor. Only the account and category cells of
    // non-transfer rows lack fixedItem's flags, so these are the only cells that can be edited.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table_->setItemDelegateForColumn(kCategory, new CategoryDelegate(*this, table_));
    table_->setItemDelegateForColumn(kAccount, new AccountDelegate(*this, table_));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const exchange::PlannedEntry& p = rows_[r];
        const ledger::Entry& e = p.entry;
        auto* tick = fixedItem(QString());
        tick->setFlags(tick->flags() | Qt::ItemIsUserCheckable);
        tick->setCheckState(p.ticked ? Qt::Checked : Qt::Unchecked);
        table_->setItem(r, kTick, tick);
        table_->setItem(r, kTime, fixedItem(dateText(e.date, e.time)));
        // The kind is tested in this order: transfer, income, negative amount, fee, else expense.
        // So a negative income row still shows 收入, and a negative fee row shows 退款.
        const QString kind = e.isTransfer() ? QStringLiteral("转账")
                             : e.income     ? QStringLiteral("收入")
                             : e.amount < 0 ? QStringLiteral("退款")
                             : p.fee        ? QStringLiteral("手续费")
                                            : QStringLiteral("开支");
        table_->setItem(r, kKind, fixedItem(kind));
        table_->setItem(r, kCounterparty, fixedItem(fromGbk(p.counterparty)));
        table_->setItem(r, kItem, fixedItem(fromGbk(e.item)));
        auto* amount = fixedItem(amountText(static_cast<double>(e.amount)));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(r, kAmount, amount);
        // A transfer names both its accounts and keeps them; any other row's account and
        // category can be changed.
        if (e.isTransfer()) {
            table_->setItem(r, kAccount, fixedItem(fromGbk(ledger::dayAccountText(e))));
            table_->setItem(r, kCategory, fixedItem(fromGbk(e.category)));
        } else {
            table_->setItem(r, kAccount, new QTableWidgetItem(accountText(e.account)));
            auto* category = new QTableWidgetItem(fromGbk(e.category));
            // This flag tells CategoryDelegate which mode's categories to offer for this cell.
            category->setData(Qt::UserRole, e.income);
            table_->setItem(r, kCategory, category);
        }
    }
    table_->resizeColumnsToContents();
    // Columns first fit their contents; then the item column takes whatever width is left over.
    table_->horizontalHeader()->setSectionResizeMode(kItem, QHeaderView::Stretch);
    // The preview table gets three parts of the spare height to the left-out table's one.
    layout->addWidget(table_, 3);

    // What the selected rows become, a category added, the rule offered for the current row.
    auto* tools = new QHBoxLayout;
    auto* batchLabel = new QLabel(QStringLiteral("选中的行记为"), this);
    batchBox_ = new QComboBox(this);
    batchBox_->setObjectName(QStringLiteral("组合框_批量类别"));
    batchBox_->setAccessibleName(QStringLiteral("选中的行记为的类别"));
    batchLabel->setBuddy(batchBox_);
    batchButton_ = new QPushButton(QStringLiteral("设定类别"), this);
    batchButton_->setObjectName(QStringLiteral("按钮_批量设定类别"));
    batchButton_->setAccessibleName(QStringLiteral("把选中的行设为这个类别"));
    newCategory_ = new QLineEdit(this);
    newCategory_->setObjectName(QStringLiteral("编辑框_新类别"));
    newCategory_->setAccessibleName(QStringLiteral("新类别的名称"));
    newCategory_->setPlaceholderText(QStringLiteral("新类别名称"));
    auto* addButton = new QPushButton(QStringLiteral("添加类别"), this);
    addButton->setObjectName(QStringLiteral("按钮_导入添加类别"));
    addButton->setAccessibleName(QStringLiteral("添加新类别"));
    auto* accountLabel = new QLabel(QStringLiteral("选中的行记入"), this);
    batchAccountBox_ = new QComboBox(this);
    batchAccountBox_->setObjectName(QStringLiteral("组合框_批量账户"));
    batchAccountBox_->setAccessibleName(QStringLiteral("选中的行记入的账户"));
    // The account box is filled only once, since accounts_ never changes. The category box, by
    // contrast, is refilled by fillBatchBox after each add.
    batchAccountBox_->addItems(accounts());
    accountLabel->setBuddy(batchAccountBox_);
    auto* accountButton = new QPushButton(QStringLiteral("设定账户"), this);
    accountButton->setObjectName(QStringLiteral("按钮_批量设定账户"));
    accountButton->setAccessibleName(QStringLiteral("把选中的行记入这个账户"));
    tools->addWidget(accountLabel);
    tools->addWidget(batchAccountBox_, 1);
    tools->addWidget(accountButton);
    tools->addSpacing(16);
    tools->addWidget(batchLabel);
    tools->addWidget(batchBox_, 1);
    tools->addWidget(batchButton_);
    tools->addSpacing(16);
    tools->addWidget(newCategory_, 1);
    tools->addWidget(addButton);
    layout->addLayout(tools);
    auto* ruleRow = new QHBoxLayout;
    // The button starts with no text; offerRule, run at the end of the constructor, gives it its
    // label and state.
    ruleButton_ = new QPushButton(this);
    ruleButton_->setObjectName(QStringLiteral("按钮_类别规则"));
    ruleButton_->setAccessibleDescription(
        QStringLiteral("以后导入时，交易对方或项目含这个词的行都记为这个类别"));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("标签_导入提示"));
    message_->setAccessibleName(QStringLiteral("导入提示"));
    ruleRow->addWidget(ruleButton_);
    ruleRow->addWidget(message_, 1);
    layout->addLayout(ruleRow);

    auto* leftLabel =
        new QLabel(QStringLiteral("不导入的行（%1）").arg(plan.leftOutRows.size()), this);
    leftLabel->setObjectName(QStringLiteral("标签_不导入"));
    layout->addWidget(leftLabel);
    leftOut_ = new QTableWidget(static_cast<int>(plan.leftOutRows.size()), 6, this);
    leftOut_->setObjectName(QStringLiteral("列表框_不导入"));
    leftOut_->setAccessibleName(QStringLiteral("不导入的行和原因"));
    leftLabel->setBuddy(leftOut_);
    leftOut_->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("时间"),
                                         QStringLiteral("交易对方"), QStringLiteral("项目"),
                                         QStringLiteral("金额"), QStringLiteral("原因")});
    leftOut_->verticalHeader()->setVisible(false);
    leftOut_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftOut_->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < static_cast<int>(plan.leftOutRows.size()); ++r) {
        const exchange::LeftOutRow& l = plan.leftOutRows[r];
        leftOut_->setItem(r, kLeftLine, fixedItem(QString::number(l.line)));
        leftOut_->setItem(r, kLeftTime, fixedItem(dateText(l.date, l.time)));
        leftOut_->setItem(r, kLeftCounterparty, fixedItem(fromGbk(l.counterparty)));
        leftOut_->setItem(r, kLeftItem, fixedItem(fromGbk(l.item)));
        auto* amount = fixedItem(amountText(static_cast<double>(l.amount)));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        leftOut_->setItem(r, kLeftAmount, amount);
        leftOut_->setItem(r, kLeftWhy,
                          fixedItem(QString::fromStdString(exchange::leftOutText(l.why))));
    }
    leftOut_->resizeColumnsToContents();
    leftOut_->horizontalHeader()->setSectionResizeMode(kLeftItem, QHeaderView::Stretch);
    layout->addWidget(leftOut_, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* confirm = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("按钮_确认导入"));
    // With no entries to add, 导入 stays disabled, so the dialog cannot be accepted.
    confirm->setEnabled(!rows_.empty());
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("按钮_取消导入"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    confirm->setAccessibleName(QStringLiteral("导入勾选的记录"));
    cancel->setAccessibleName(QStringLiteral("取消导入"));

    connect(batchButton_, &QPushButton::clicked, this, &ImportPreviewDialog::setSelectedCategory);
    connect(accountButton, &QPushButton::clicked, this, &ImportPreviewDialog::setSelectedAccount);
    connect(addButton, &QPushButton::clicked, this, &ImportPreviewDialog::addCategory);
    connect(newCategory_, &QLineEdit::returnPressed, this, &ImportPreviewDialog::addCategory);
    connect(ruleButton_, &QPushButton::clicked, this, &ImportPreviewDialog::makeRule);
    // Moving to another row re-offers the rule for that row. An edit to a category cell does the
    // same, so the button names the category as it stands now. Changes in other columns, such as
    // ticks, are ignored.
    connect(table_, &QTableWidget::currentCellChanged, this, [this] { offerRule(); });
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == kCategory) offerRule();
    });
    // Both calls need the widgets above, so they come last. No rule saver is set yet, so offerRule
    // leaves the button disabled here.
    fillBatchBox();
    offerRule();
    nameInnerControls(this);
}

void ImportPreviewDialog::setRuleSaver(std::function<bool(const ledger::CategoryRule&)> save) {
    saveRule_ = std::move(save);
    // Now that a saver exists, re-offering can enable the button for the current row.
    offerRule();
}

int ImportPreviewDialog::rowCount() const { return table_->rowCount(); }
int ImportPreviewDialog::leftOutCount() const { return leftOut_->rowCount(); }

void ImportPreviewDialog::setRowTicked(int row, bool ticked) {
    // A row out of range has no item, so the call does nothing.
    if (QTableWidgetItem* item = table_->item(row, kTick)) {
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

bool ImportPreviewDialog::rowTicked(int row) const {
    const QTableWidgetItem* item = table_->item(row, kTick);
    // A row out of range reads as unticked.
    return item && item->checkState() == Qt::Checked;
}

QStringList ImportPreviewDialog::accounts() const {
    QStringList out;
    for (const std::string& a : accounts_) out << fromGbk(a);
    return out;
}

bool ImportPreviewDialog::setRowAccount(int row, const QString& account) {
    // The range is checked before rows_ is read, and a transfer keeps both of its accounts. The
    // name must equal one of accounts() exactly.
    if (row < 0 || row >= rowCount() || rows_[row].entry.isTransfer()) return false;
    if (!accounts().contains(account)) return false;
    // Only the cell text changes here; tickedEntries turns it back into GBK when the entries are
    // collected.
    table_->item(row, kAccount)->setText(account);
    return true;
}

QString ImportPreviewDialog::rowAccount(int row) const {
    const QTableWidgetItem* item = table_->item(row, kAccount);
    return item ? item->text() : QString();
}

QString ImportPreviewDialog::rowKind(int row) const {
    const QTableWidgetItem* item = table_->item(row, kKind);
    return item ? item->text() : QString();
}

void ImportPreviewDialog::setSelectedAccount() {
    const QString account = batchAccountBox_->currentText();
    // An empty box, meaning the ledger has no accounts, does nothing.
    if (account.isEmpty()) return;
    const auto [set, transfers] =
        onSelectedRows(table_, [&](int row) { return setRowAccount(row, account); });
    // Both counts at zero means no row was selected. A refusal can only be a transfer, because the
    // name comes from the same list that setRowAccount checks against.
    if (set == 0 && transfers == 0) {
        tell(QStringLiteral("请先选中要设定账户的行（可按住 Ctrl 或 Shift 多选）。"));
    } else if (transfers > 0) {
        tell(QStringLiteral("已把 %1 行记入“%2”；另 %3 行是转账，账户未改。")
                 .arg(set)
                 .arg(account)
                 .arg(transfers));
    } else {
        tell(QStringLiteral("已把 %1 行记入“%2”。").arg(set).arg(account));
    }
}

bool ImportPreviewDialog::setRowCategory(int row, const QString& category) {
    if (row < 0 || row >= rowCount() || rows_[row].entry.isTransfer()) return false;
    // A category of the other mode is refused, for example an income category on an expense row.
    if (!categoriesOf(rows_[row].entry.income).contains(category)) return false;
    table_->item(row, kCategory)->setText(category);
    return true;
}

QString ImportPreviewDialog::rowCategory(int row) const {
    const QTableWidgetItem* item = table_->item(row, kCategory);
    return item ? item->text() : QString();
}

QStringList ImportPreviewDialog::categoriesOf(bool income) const {
    const auto mode = income ? ledger::LedgerMode::Income : ledger::LedgerMode::Expense;
    QStringList out;
    for (const std::string& c : categories_) {
        // Keeps categories_'s order and only the names offeredInMode allows for the mode.
        if (ledger::offeredInMode(c, mode)) out << fromGbk(c);
    }
    return out;
}

void ImportPreviewDialog::fillBatchBox() {
    // The chosen text is remembered before clear() and restored if it is still in the list.
    // Expense categories come first, then income ones.
    const QString chosen = batchBox_->currentText();
    batchBox_->clear();
    batchBox_->addItems(categoriesOf(false) + categoriesOf(true));
    if (int at = batchBox_->findText(chosen); at >= 0) batchBox_->setCurrentIndex(at);
}

void ImportPreviewDialog::tell(const QString& text) {
    message_->setText(text);
    message_->setAccessibleDescription(text);
}

void ImportPreviewDialog::setSelectedCategory() {
    const QString category = batchBox_->currentText();
    if (category.isEmpty()) return;
    const auto [set, other] =
        onSelectedRows(table_, [&](int row) { return setRowCategory(row, category); });
    // Refusals here come from transfers as well as from rows of the other mode.
    if (set == 0 && other == 0) {
        tell(QStringLiteral("请先选中要设定类别的行（可按住 Ctrl 或 Shift 多选）。"));
    } else if (other > 0) {
        tell(QStringLiteral("已把 %1 行记为“%2”；另 %3 行收支不同，未改。")
                 .arg(set)
                 .arg(category)
                 .arg(other));
    } else {
        tell(QStringLiteral("已把 %1 行记为“%2”。").arg(set).arg(category));
    }
}

void ImportPreviewDialog::addCategory() {
    const int row = table_->currentRow();
    // With no current row, the new category is taken as an expense one.
    const bool income = row >= 0 && rows_[row].entry.income;
    const std::string plain = toGbk(newCategory_->text().trimmed());
    const std::string name = ledger::categoryNameFor(
        plain, income ? ledger::LedgerMode::Income : ledger::LedgerMode::Expense);
    // The typed text is checked both before and after categoryNameFor, because a text with no GBK
    // form converts to an empty string.
    if (plain.empty() || name.empty() || !ledger::validCategoryName(name)) {
        tell(QStringLiteral("请填写新类别的名称（不能含控制字符，且须能以 GBK 保存）。"));
        return;
    }
    // A name that is already there is not added again. It is still chosen in the batch box, and
    // the field is cleared, just as after a new add.
    if (std::find(categories_.begin(), categories_.end(), name) != categories_.end()) {
        tell(QStringLiteral("类别“%1”已经有了。").arg(fromGbk(name)));
    } else {
        categories_.push_back(name);
        // added_ is what addedCategories reports, so the caller can write these names with the
        // import.
        added_.push_back(name);
        fillBatchBox();
        tell(QStringLiteral("已添加类别“%1”，导入时写入类别表。").arg(fromGbk(name)));
    }
    batchBox_->setCurrentIndex(batchBox_->findText(fromGbk(name)));
    newCategory_->clear();
}

void ImportPreviewDialog::offerRule() {
    const int row = table_->currentRow();
    ruleWord_.clear();
    ruleCategory_.clear();
    // Transfers offer no rule. Otherwise the word is the counterparty, or the item when the
    // counterparty is empty.
    if (row >= 0 && row < rowCount() && !rows_[row].entry.isTransfer()) {
        const exchange::PlannedEntry& p = rows_[row];
        ruleWord_ = p.counterparty.empty() ? p.entry.item : p.counterparty;
        ruleCategory_ = toGbk(table_->item(row, kCategory)->text());
    }
    // The button is enabled only when a saver is set and both the word and the category are
    // non-empty.
    const bool offered = saveRule_ && !ruleWord_.empty() && !ruleCategory_.empty();
    ruleButton_->setEnabled(offered);
    ruleButton_->setText(
        offered
            ? QStringLiteral("以后 %1 都记为 %2").arg(fromGbk(ruleWord_), fromGbk(ruleCategory_))
            : QStringLiteral("以后都记为这个类别"));
    ruleButton_->setAccessibleName(ruleButton_->text());
}

void ImportPreviewDialog::makeRule() {
    // Checks the same conditions that enable the button, in case the click comes when no rule is
    // offered.
    if (!saveRule_ || ruleWord_.empty() || ruleCategory_.empty()) return;
    const ledger::CategoryRule rule{ruleWord_, ruleCategory_};
    // A category added here is written with the import; a rule naming it waits for nothing.
    if (!saveRule_(rule)) {
        tell(QStringLiteral("规则没能保存（设置文件无法写入）。"));
        return;
    }
    // The rule's mode is read from its category. It is applied only to rows of that mode and never
    // to transfers.
    const bool income = ledger::offeredInMode(rule.category, ledger::LedgerMode::Income);
    int applied = 0;
    for (int r = 0; r < rowCount(); ++r) {
        const exchange::PlannedEntry& p = rows_[r];
        if (p.entry.income != income || p.entry.isTransfer()) continue;
        // A row matches when ruleCategoryFor, given only this rule, returns a category for its
        // counterparty or its item. A match overwrites whatever category the user picked for that
        // row before.
        if (!ledger::ruleCategoryFor({rule}, p.counterparty).empty() ||
            !ledger::ruleCategoryFor({rule}, p.entry.item).empty()) {
            // Each setText fires itemChanged on a category cell, which runs offerRule again.
            table_->item(r, kCategory)->setText(fromGbk(rule.category));
            ++applied;
        }
    }
    tell(QStringLiteral("已保存规则：以后 %1 都记为 %2（本次 %3 行）。")
             .arg(fromGbk(rule.word), fromGbk(rule.category))
             .arg(applied));
}

std::vector<ledger::Entry> ImportPreviewDialog::tickedEntries() const {
    std::vector<ledger::Entry> out;
    for (int r = 0; r < rowCount(); ++r) {
        if (!rowTicked(r)) continue;
        // A copy is taken, so rows_ keeps the planned entry while the table's choices are applied
        // to the copy.
        ledger::Entry e = rows_[r].entry;
        const QString account = table_->item(r, kAccount)->text();
        // Only a changed cell is converted. For example, if the cell still shows accountText of
        // the entry's account, the entry's own text is kept as it is.
        if (!e.isTransfer() && account != accountText(e.account)) {
            // Every offered account came from the settings file's GBK names.
            e.account = ledger::utf8ToGbk(account.toStdString()).value_or(e.account);
        }
        const QString category = table_->item(r, kCategory)->text();
        // As for accounts, value_or keeps the entry's category if the shown text has no GBK form.
        if (!e.isTransfer() && category != fromGbk(e.category)) {
            // Every offered category came from the settings file's or this dialog's GBK texts.
            e.category = ledger::utf8ToGbk(category.toStdString()).value_or(e.category);
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<std::string> ImportPreviewDialog::untickedKeys() const {
    std::vector<std::string> out;
    for (int r = 0; r < rowCount(); ++r) {
        // Row keys follow table order, which is the plan's order.
        if (!rowTicked(r)) out.push_back(rows_[r].rowKey);
    }
    return out;
}

std::vector<std::string> ImportPreviewDialog::tickedKeys() const {
    std::vector<std::string> out;
    for (int r = 0; r < rowCount(); ++r) {
        // Together with untickedKeys, every row's key lands in exactly one of the two lists.
        if (rowTicked(r)) out.push_back(rows_[r].rowKey);
    }
    return out;
}

}  // namespace ui
