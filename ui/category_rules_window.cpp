/*
 * Runs the 类别规则 dialog. It shows a read-only two-column table of rules, a word field, a category
 * box filled from the given GBK categories, and 保存, 删除 and 关闭 buttons. rules_ mirrors the settings
 * file: reload reads it through files_ at path_ and rebuilds the table, so table rows index
 * straight into rules_. Selecting a row copies that rule into the fields. Saving or removing
 * writes the file first, then reloads, and tell reports the outcome in message_, in red for
 * failures.
 */
#include "ui/category_rules_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ledger/entries/gbk.h"
#include "ui/accessibility.h"

namespace ui {

namespace {

// Every ledger string the dialog shows is GBK and passes through here to become a QString.
QString fromGbk(const std::string& gbk) { return QString::fromStdString(ledger::gbkToUtf8(gbk)); }

}  // namespace

CategoryRulesWindow::CategoryRulesWindow(store::FileAccess& files, std::string settingsPath,
                                         std::vector<std::string> categories, QWidget* parent)
    : QDialog(parent), files_(files), path_(std::move(settingsPath)) {
    setObjectName(QStringLiteral("类别规则"));
    setWindowTitle(QStringLiteral("类别规则"));
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    auto* about = new QLabel(QStringLiteral("导入账单时，交易对方或项目含某个词的行记为指定的类别。"
                                            "规则按顺序使用，先符合的为准。"),
                             this);
    about->setWordWrap(true);
    about->setObjectName(QStringLiteral("标签_规则说明"));
    layout->addWidget(about);

    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName(QStringLiteral("列表框_类别规则"));
    table_->setAccessibleName(QStringLiteral("类别规则列表"));
    table_->setHorizontalHeaderLabels({QStringLiteral("词"), QStringLiteral("类别")});
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rules change only through the fields and the two buttons, so the table never differs from
    // rules_ and the file.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(table_, 1);

    auto* fields = new QGridLayout;
    auto* wordLabel = new QLabel(QStringLiteral("词(&W)"), this);
    word_ = new QLineEdit(this);
    word_->setObjectName(QStringLiteral("编辑框_规则词"));
    word_->setAccessibleName(QStringLiteral("规则的词"));
    wordLabel->setBuddy(word_);
    auto* categoryLabel = new QLabel(QStringLiteral("记为(&C)"), this);
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("组合框_规则类别"));
    category_->setAccessibleName(QStringLiteral("规则的类别"));
    categoryLabel->setBuddy(category_);
    for (const std::string& c : categories) category_->addItem(fromGbk(c));
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("按钮_保存规则"));
    save->setAccessibleName(QStringLiteral("保存规则"));
    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    remove->setObjectName(QStringLiteral("按钮_删除规则"));
    remove->setAccessibleName(QStringLiteral("删除选中的规则"));
    fields->addWidget(wordLabel, 0, 0);
    fields->addWidget(word_, 0, 1);
    fields->addWidget(categoryLabel, 0, 2);
    fields->addWidget(category_, 0, 3);
    fields->addWidget(save, 0, 4);
    fields->addWidget(remove, 0, 5);
    layout->addLayout(fields);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("标签_规则提示"));
    message_->setAccessibleName(QStringLiteral("规则提示"));
    layout->addWidget(message_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("按钮_关闭规则"));
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("关闭类别规则"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(save, &QPushButton::clicked, this, &CategoryRulesWindow::saveRule);
    // Pressing Enter in the word field saves, just as 保存 does.
    connect(word_, &QLineEdit::returnPressed, this, &CategoryRulesWindow::saveRule);
    connect(remove, &QPushButton::clicked, this, &CategoryRulesWindow::removeRule);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &CategoryRulesWindow::showSelected);
    // Fills the table from the file before the dialog is first shown.
    reload();
    nameInnerControls(this);
}

int CategoryRulesWindow::ruleCount() const { return table_->rowCount(); }

void CategoryRulesWindow::reload() {
    rules_ = ledger::readCategoryRules(files_, path_);
    // Resizing to the rule count drops rows left from a longer list; each remaining cell gets a
    // fresh item.
    table_->setRowCount(static_cast<int>(rules_.size()));
    for (int r = 0; r < static_cast<int>(rules_.size()); ++r) {
        table_->setItem(r, 0, new QTableWidgetItem(fromGbk(rules_[r].word)));
        table_->setItem(r, 1, new QTableWidgetItem(fromGbk(rules_[r].category)));
    }
}

void CategoryRulesWindow::tell(const QString& text, bool error) {
    message_->setText(text);
    message_->setAccessibleDescription(text);
    // A failure turns the text red; a success clears the style, so an earlier red does not linger.
    message_->setStyleSheet(error ? QStringLiteral("color:#c00000") : QString());
}

void CategoryRulesWindow::showSelected() {
    const int r = table_->currentRow();
    // currentRow is -1 when nothing is selected; the upper bound keeps the index inside rules_.
    if (r < 0 || r >= static_cast<int>(rules_.size())) return;
    word_->setText(fromGbk(rules_[r].word));
    // If the rule's category is no longer among the ledger's, findText gives -1 and the box is
    // left with no current choice.
    category_->setCurrentIndex(category_->findText(fromGbk(rules_[r].category)));
}

void CategoryRulesWindow::saveRule() {
    // The word is trimmed before conversion. An empty optional from either conversion is refused
    // the same way as an empty field.
    const std::optional<std::string> word =
        ledger::utf8ToGbk(word_->text().trimmed().toStdString());
    const std::optional<std::string> category =
        ledger::utf8ToGbk(category_->currentText().toStdString());
    if (!word || word->empty() || !category || category->empty()) {
        tell(QStringLiteral("请填写词并选择类别。"), true);
        return;
    }
    // putCategoryRule adds the rule, or changes the rule of that word. A false result leaves
    // rules_ and the table as they were.
    if (!ledger::putCategoryRule(files_, path_, {*word, *category})) {
        tell(QStringLiteral("规则没能保存：设置文件无法写入，或词中有换行。"), true);
        return;
    }
    reload();
    // The confirmation reads the fields' texts, so it must come before word_ is cleared. The
    // category box keeps its choice for the next rule.
    tell(QStringLiteral("已保存：以后 %1 都记为 %2。")
             .arg(word_->text().trimmed(), category_->currentText()),
         false);
    word_->clear();
}

void CategoryRulesWindow::removeRule() {
    const int r = table_->currentRow();
    if (r < 0 || r >= static_cast<int>(rules_.size())) {
        tell(QStringLiteral("请先在列表中选中要删除的规则。"), true);
        return;
    }
    // Works on a copy, so a failed write leaves rules_ matching the file. The whole shortened list
    // is then written back.
    std::vector<ledger::CategoryRule> rest = rules_;
    // The word is taken before the erase, for the confirmation message.
    const QString gone = fromGbk(rest[r].word);
    rest.erase(rest.begin() + r);
    if (!ledger::writeCategoryRules(files_, path_, rest)) {
        tell(QStringLiteral("规则没能删除：设置文件无法写入。"), true);
        return;
    }
    // Reloading after the write clears the selection's row from the table and keeps row indices
    // aligned with rules_.
    reload();
    tell(QStringLiteral("已删除“%1”的规则。").arg(gone), false);
}

}  // namespace ui
