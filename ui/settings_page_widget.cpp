/*
 * Builds the settings page's controls at fixed positions inside one group box and turns most
 * buttons straight into request signals for the owning window to act on; only adding and removing
 * a category are handled here. The list view is set on the category box's own item model, so a row
 * added to or removed from the box shows in the list at once, and every insert, remove or reset of
 * that model emits categoryListChanged, whoever caused it. Adding turns the box's text into GBK,
 * gives it its mode's word through categoryNameFor and hands it to addNewCategory; removing asks
 * first, then calls removeCategory. Enter in the box and Delete in the list reach these two
 * through eventFilter, and outcomes go out through hooks_ message boxes or progressTextRequested.
 */
#include "ui/settings_page_widget.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

#include "ledger/days/window_port.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/settings/starter_categories.h"
#include "ui/choice_binding.h"
#include "ui/controls.h"
#include "ui/gbk_text.h"
#include "ui/inputs.h"
#include "ui/window_hooks.h"

namespace ui {
namespace {

// The category box's limit, counted in GBK bytes.
constexpr int kCategoryBytes = ledger::kCategoryWidth;  // 20

// The rules label's wording.
const QString kRuleOne = QStringLiteral("写上类别的名称，选“开支”或“收入”，按回车或“添加”");
// This wording describes what categoryNameFor does to a name in addCategory, so a change to that
// rule needs a matching change here.
const QString kRuleTwo =
    QStringLiteral("名称里没有“收入”或“开支”二字时自动加上：“餐饮”存为“餐饮开支”");
const QString kInfo = kInfo;

}  // namespace

// categories, box and hooks are kept by reference, so all three must outlive the page; the
// controls are placed by fixed pixel rectangles, not by layouts.
SettingsPageWidget::SettingsPageWidget(ledger::Categories& categories, ledger::TextList& box,
                                       const WindowHooks& hooks, QWidget* parent)
    : QWidget(parent), categories_(categories), boxList_(box), hooks_(hooks) {
    setUpPage(this, "设");
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("分组框1"));
    group->setGeometry(10, 0, 788, 488);
    group->setAccessibleName(QStringLiteral("设置"));
    makeLabel(group, "标签10", QStringLiteral("添加类"), {21, 64, 40, 24});
    categoryBox_ = makeCombo(group, "组合框4", true, {64, 64, 112, 20});
    categoryBox_->setFont(pixelFont(QString(), 19));
    // The tinted property selects blueSkin's QComboBox[tinted="true"] rules, which paint both the
    // box and its line edit in the page's blue instead of white.
    categoryBox_->setProperty("tinted", true);
    categoryBox_->setValidator(new GbkLimitValidator(kCategoryBytes, categoryBox_));
    categoryBox_->setAccessibleName(QStringLiteral("类别名称"));
    // The mode a plain name is added to, under the box.
    expenseChoice_ = new QRadioButton(QStringLiteral("开支"), group);
    expenseChoice_->setObjectName(QStringLiteral("单选框_开支"));
    expenseChoice_->setGeometry(64, 89, 56, 20);
    expenseChoice_->setAccessibleName(QStringLiteral("添加为开支类别"));
    // Expense is the starting mode, so a name added without touching the radio buttons becomes an
    // expense category.
    expenseChoice_->setChecked(true);
    // Both radio buttons are children of the same group box, so Qt makes them auto-exclusive:
    // checking 收入 unchecks 开支, which is why addCategory only needs to read expenseChoice_.
    auto* incomeChoice = new QRadioButton(QStringLiteral("收入"), group);
    incomeChoice->setObjectName(QStringLiteral("单选框_收入"));
    incomeChoice->setGeometry(124, 89, 56, 20);
    incomeChoice->setAccessibleName(QStringLiteral("添加为收入类别"));
    // Enter reaches the box, or its text field when that holds the focus itself.
    categoryBox_->installEventFilter(this);
    // eventFilter returns true for Enter on either object, so the editable combo box never sees
    // the key and cannot insert the raw text as an item itself; the only add is addCategory's
    // checked one.
    categoryBox_->lineEdit()->installEventFilter(this);
    auto* add = makeButton(group, "按钮1", QStringLiteral("添加"), {181, 64, 56, 24});
    auto* remove = makeButton(group, "按钮2", QStringLiteral("删除"), {253, 64, 56, 24});
    auto* importButton =
        makeButton(group, "按钮_导入", QStringLiteral("导入账单..."), {21, 112, 88, 24});
    // clicked is connected straight to a signal, which re-emits it; clicked's checked argument is
    // dropped because importRequested takes none, and the same holds for every request button
    // below.
    connect(importButton, &QPushButton::clicked, this, &SettingsPageWidget::importRequested);
    auto* binButton =
        makeButton(group, "按钮_回收站", QStringLiteral("回收站"), {121, 112, 88, 24});
    binButton->setAccessibleDescription(QStringLiteral("查看、恢复或彻底删除已删除的记录"));
    connect(binButton, &QPushButton::clicked, this, &SettingsPageWidget::recycleBinRequested);
    // Right-aligned with the list below, leaving the room beside 导入账单... free.
    auto* restoreButton =
        makeButton(group, "按钮_恢复备份", QStringLiteral("恢复备份..."), {221, 112, 88, 24});
    restoreButton->setAccessibleDescription(QStringLiteral("从 backup 文件夹的每日备份恢复账本"));
    connect(restoreButton, &QPushButton::clicked, this, &SettingsPageWidget::restoreRequested);
    add->setAccessibleName(QStringLiteral("添加类别"));
    remove->setAccessibleName(QStringLiteral("删除类别"));
    connect(add, &QPushButton::clicked, this, &SettingsPageWidget::addCategory);
    connect(remove, &QPushButton::clicked, this, &SettingsPageWidget::removeCategory);

    // kRuleOne and kRuleTwo fill %1 and %2 in order, giving a heading line and two numbered,
    // indented rules.
    QLabel* rules =
        makeLabel(group, "标签12",
                  QStringLiteral("添加类说明：\n   1、 %1\n   2、 %2").arg(kRuleOne, kRuleTwo),
                  {349, 56, 296, 136});
    rules->setWordWrap(true);
    // shallowSunken and ownBackground select blueSkin rules giving a sunken border and the
    // palette's window colour instead of the page blue; autoFillBackground makes the label
    // actually paint that background.
    rules->setProperty("shallowSunken", true);
    rules->setProperty("ownBackground", true);
    rules->setAutoFillBackground(true);
    rules->setAccessibleName(QStringLiteral("添加类说明"));
    // The description is copied from the text once, here; a later change to the label's text would
    // not reach it.
    rules->setAccessibleDescription(rules->text());

    // Where the ledger lives, below the rules, and the button that moves it.
    folderLabel_ = makeLabel(group, "标签_账本位置", QString(), {349, 208, 420, 80});
    folderLabel_->setWordWrap(true);
    folderLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderLabel_->setAccessibleName(QStringLiteral("账本位置"));
    folderButton_ =
        makeButton(group, "按钮_更改位置", QStringLiteral("更改位置..."), {349, 296, 100, 24});
    folderButton_->setAccessibleName(QStringLiteral("更改账本位置"));
    connect(folderButton_, &QPushButton::clicked, this, &SettingsPageWidget::changeFolderRequested);
    auto* recurringButton =
        makeButton(group, "按钮_重复记账", QStringLiteral("重复记账..."), {461, 296, 100, 24});
    recurringButton->setAccessibleDescription(
        QStringLiteral("每月、每周或每年重复的收支：房租、工资、物业费等"));
    connect(recurringButton, &QPushButton::clicked, this, &SettingsPageWidget::recurringRequested);
    auto* rulesButton =
        makeButton(group, "按钮_类别规则", QStringLiteral("类别规则..."), {573, 296, 100, 24});
    rulesButton->setAccessibleDescription(
        QStringLiteral("导入账单时按交易对方或项目自动选类别的规则：列出、更改、删除"));
    connect(rulesButton, &QPushButton::clicked, this, &SettingsPageWidget::categoryRulesRequested);
    auto* accountsButton =
        makeButton(group, "按钮_账户", QStringLiteral("账户..."), {685, 296, 88, 24});
    accountsButton->setAccessibleDescription(
        QStringLiteral("现金、银行卡等账户：添加、改名、隐藏、排序，期初余额"));
    connect(accountsButton, &QPushButton::clicked, this, &SettingsPageWidget::accountsRequested);

    // Backups: now, and a second place for them (a USB stick, a synced folder).
    auto* backUpNow =
        makeButton(group, "按钮_立即备份", QStringLiteral("立即备份"), {349, 328, 88, 24});
    backUpNow->setAccessibleDescription(QStringLiteral("把账本和设置复制到备份文件夹"));
    connect(backUpNow, &QPushButton::clicked, this, &SettingsPageWidget::backUpNowRequested);
    auto* second = makeButton(group, "按钮_第二备份位置", QStringLiteral("第二备份位置..."),
                              {445, 328, 112, 24});
    second->setAccessibleDescription(
        QStringLiteral("另选一个文件夹（U 盘或同步文件夹），每次备份也复制一份到那里"));
    connect(second, &QPushButton::clicked, this, &SettingsPageWidget::secondBackupFolderRequested);
    secondBackupLabel_ = makeLabel(group, "标签_第二备份位置", QString(), {349, 356, 420, 24});
    secondBackupLabel_->setAccessibleName(QStringLiteral("第二备份位置"));
    secondBackupLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label starts in the 未设置 state until the window passes a folder in.
    showSecondBackupFolder(QString());

    auto* link = new QLabel(group);
    link->setObjectName(QStringLiteral("超级链接框1"));
    link->setGeometry(149, 384, 408, 56);
    link->setTextFormat(Qt::RichText);
    // linkActivated carries the href, but helpRequested takes no argument, so any link here asks
    // for the guide.
    link->setText(QStringLiteral("<a href=\"readme\" style=\"color:#0000ff\">本程序主页</a>"));
    link->setAlignment(Qt::AlignCenter);
    link->setFont(pixelFont(QString(), 21));
    // The link property selects blueSkin's QLabel[link="true"] rule, the same blue as the inline
    // style.
    link->setProperty("link", true);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // StrongFocus lets Tab reach the label, and LinksAccessibleByKeyboard then lets Enter activate
    // the link.
    link->setFocusPolicy(Qt::StrongFocus);
    link->setAccessibleName(QStringLiteral("本程序主页"));
    link->setAccessibleDescription(QStringLiteral("打开程序的使用说明（F1）"));
    connect(link, &QLabel::linkActivated, this, &SettingsPageWidget::helpRequested);
    makeLabel(group, "标签13", QStringLiteral("点这里打开使用说明（F1）"), {269, 440, 184, 24});

    new ChoiceBinding(categoryBox_, boxList_, this);
    // Whoever changed the list, the query filter follows it.
    QAbstractItemModel* boxModel = categoryBox_->model();
    // rowsInserted and rowsRemoved share one signature, so one loop variable holds both member
    // pointers; modelReset has a different one and is connected on its own.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(boxModel, signal, this, &SettingsPageWidget::categoryListChanged);
    }
    connect(boxModel, &QAbstractItemModel::modelReset, this,
            &SettingsPageWidget::categoryListChanged);

    // The categories in view at once, over the box's own items: choosing one puts it in the box,
    // so 删除 (or the Delete key here) removes it.
    categoryList_ = new QListView(group);
    categoryList_->setObjectName(QStringLiteral("列表框_类别"));
    categoryList_->setGeometry(21, 144, 288, 224);
    // Sharing the box's model rather than copying it means there is one list of items, never two
    // to keep in step.
    categoryList_->setModel(categoryBox_->model());
    // No editing in place, so a name can only change through addCategory and removeCategory with
    // their checks.
    categoryList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    categoryList_->setSelectionMode(QAbstractItemView::SingleSelection);
    categoryList_->setAccessibleName(QStringLiteral("已有类别"));
    categoryList_->setAccessibleDescription(QStringLiteral("选中一个类别后按删除可以删掉它"));
    categoryList_->installEventFilter(this);
    // A reset of the model can make the current index invalid; that case leaves the box's text
    // alone.
    connect(categoryList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid()) categoryBox_->setEditText(index.data().toString());
            });
}

// The accessible description repeats the label's text so a screen reader hears the same folder.
void SettingsPageWidget::showSecondBackupFolder(const QString& folder) {
    secondBackupLabel_->setText(folder.isEmpty() ? QStringLiteral("第二备份位置：未设置")
                                                 : QStringLiteral("第二备份位置：%1").arg(folder));
    secondBackupLabel_->setAccessibleDescription(secondBackupLabel_->text());
}

// When canChange is false, why becomes both the disabled button's description and its tooltip;
// when true the tooltip is cleared so an earlier reason does not linger.
void SettingsPageWidget::showLedgerFolder(const QString& folder, const QString& how, bool canChange,
                                          const QString& why) {
    folderLabel_->setText(QStringLiteral("账本位置（%1）：\n%2").arg(how, folder));
    folderLabel_->setAccessibleDescription(folderLabel_->text());
    folderButton_->setEnabled(canChange);
    folderButton_->setAccessibleDescription(
        canChange ? QStringLiteral("把账本、设置、回收站和备份复制到另一个文件夹并改用那里的账本")
                  : why);
    folderButton_->setToolTip(canChange ? QString() : why);
}

// Returning true consumes the key; anything not handled falls through to QWidget's filter.
bool SettingsPageWidget::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == categoryBox_ || watched == categoryBox_->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addCategory();
            return true;
        }
    }
    if (watched == categoryList_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        QModelIndex index = categoryList_->currentIndex();
        if (index.isValid()) {
            // removeCategory reads the name from the box, so the current row's text is copied
            // there first, and the confirmation then names that row.
            categoryBox_->setEditText(index.data().toString());
            removeCategory();
        }
        // Delete in the list is consumed even with no current row, so the list view never handles
        // it itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsPageWidget::addCategory() {
    const ledger::LedgerMode mode =
        expenseChoice_->isChecked() ? ledger::LedgerMode::Expense : ledger::LedgerMode::Income;
    // Example from the rules label: 餐饮 with 开支 checked becomes 餐饮开支; an empty box gives an empty
    // name and is refused below.
    const std::string name = ledger::categoryNameFor(toGbk(categoryBox_->currentText()), mode);
    if (name.empty()) {
        refuse(QStringLiteral("请先写上类别的名称，例如“餐饮”。"));
        return;
    }
    switch (ledger::addNewCategory(categories_, boxList_, name)) {
        case ledger::AddResult::Added:
            // The box is emptied only on Added; every refusal leaves its text in place so it can
            // be mended.
            categoryBox_->setEditText(QString());
            emit progressTextRequested(QStringLiteral("已添加类别：%1").arg(fromGbk(name)));
            break;
        case ledger::AddResult::InNoMode:  // categoryNameFor gives every name its mode's word
            break;
        case ledger::AddResult::AlreadyThere:
            refuse(QStringLiteral("已有类别“%1”，没有再添加。").arg(fromGbk(name)));
            break;
        case ledger::AddResult::BadName:
            refuse(QStringLiteral("类别名称不能含有回车、换行、制表符等控制字符，未添加。"));
            break;
        case ledger::AddResult::WriteFailed:
            showWriteFailure("\xcc\xed\xbc\xd3\xc0\xe0\xb1\xf0");  // 添加类别
            break;
    }
}

// The last field false asks for a plain message rather than a question; focus goes back to the box
// so the user can type again.
void SettingsPageWidget::refuse(const QString& why) {
    hooks_.messageBox({why, kInfo, ledger::MessageIcon::Information, false});
    categoryBox_->setFocus(Qt::OtherFocusReason);
}

// writeFailureStatus combines the action with the Categories' last write error into GBK text,
// which fromGbk turns into the QString the status bar shows.
void SettingsPageWidget::showWriteFailure(const char* action) {
    emit progressTextRequested(
        fromGbk(ledger::writeFailureStatus(action, categories_.lastWriteError)));
}

void SettingsPageWidget::removeCategory() {
    // The box's text is used as it stands, not passed through categoryNameFor, so it must match a
    // stored name exactly, mode word included.
    QString name = categoryBox_->currentText();
    // The last field true asks a question; a false return (anything but Yes) leaves everything
    // unchanged.
    if (!hooks_.messageBox({QStringLiteral("您确定要删除类别“%1”吗？").arg(name), kPromptTitle,
                            ledger::MessageIcon::Question, true})) {
        return;
    }
    switch (ledger::removeCategory(categories_, boxList_, toGbk(name))) {
        case ledger::RemoveResult::Removed:
            // As in addCategory, the box is emptied only when the category is really gone.
            categoryBox_->setEditText(QString());
            break;
        case ledger::RemoveResult::NotFound:
            hooks_.messageBox(
                {QStringLiteral("没有这个类别!"), kInfo, ledger::MessageIcon::Information, false});
            break;
        // A failed rewrite is named in the status bar and also shown in a message box.
        case ledger::RemoveResult::WriteFailed:
            showWriteFailure("\xc9\xbe\xb3\xfd\xc0\xe0\xb1\xf0");  // 删除类别
            hooks_.messageBox(
                {QStringLiteral("删除失败!"), kInfo, ledger::MessageIcon::Information, false});
            break;
    }
}

}  // namespace ui
