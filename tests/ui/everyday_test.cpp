// A first hour with the window, by keys and clicks: deleting, what the status bar says, the
// months over budget, backups now and in a second place, the guide, and what a screen reader
// hears of every control.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QHeaderView>
#include <QTextBrowser>
#include <QTextDocument>

#include "ledger/safety/backups.h"
#include "tamvelo_version.h"
#include "tests/ui/window_fixture.h"
#include "ui/help_window.h"
#include "ui/recycle_bin_window.h"
#include "ui/restore_dialog.h"
#include "ui/search_window.h"

namespace ui {
namespace {

using EverydayTest = WindowTest;

void pressOnList(QTableView* list, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    list->setFocus();
    QTest::keyClick(list, key, mods);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The Delete key on the list asks with the entry named and deletes it; the rows are numbered
// again; Ctrl+Z brings the entry back at its place in time, Ctrl+Y takes it away again, and the
// status bar says each step.
TEST_F(EverydayTest, DeleteKeyNamesTheEntryAndUndoPutsItBackInItsPlace) {
    seed(sample::week());
    start();
    clickToolbar(ToolbarSlot::Income);  // 3-5: 路上捡钱 08:05, 打牌赢钱 12:30, 工资 20:00
    auto* list = find<QTableView>("超级列表框_收支");
    selectDayRow(0);
    messages.clear();
    answers = {false};
    pressOnList(list, Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(u8(messages[0].text), "删除 路上捡钱 10.00元？");
    EXPECT_TRUE(messages[0].yesNo);
    EXPECT_FALSE(messages[0].avoid.isEmpty());  // the row stays in sight
    EXPECT_EQ(storedCount(), 9);

    answers = {true};
    pressOnList(list, Qt::Key_Delete);
    EXPECT_EQ(storedCount(), 8);
    ASSERT_EQ(dayModel()->rowCount(), 2);
    EXPECT_EQ(u8(dayCell(0, 0)), "1");
    EXPECT_EQ(u8(dayCell(1, 0)), "2");
    EXPECT_EQ(u8(dayCell(0, 2)), "打牌赢钱");
    EXPECT_EQ(u8(window->statusText(4)), "已删除 路上捡钱 10.00元");

    // Back from the bin it is a new record at the file's end, yet the list shows it first.
    pressOnList(list, Qt::Key_Z, Qt::ControlModifier);
    settle();
    ASSERT_EQ(dayModel()->rowCount(), 3);
    EXPECT_EQ(u8(dayCell(0, 2)), "路上捡钱");
    EXPECT_EQ(u8(dayCell(2, 0)), "3");
    EXPECT_EQ(u8(window->statusText(4)), "已撤销删除：路上捡钱 10.00元");

    pressOnList(list, Qt::Key_Y, Qt::ControlModifier);
    settle();
    EXPECT_EQ(dayModel()->rowCount(), 2);
    EXPECT_EQ(u8(window->statusText(4)), "已重做删除：路上捡钱 10.00元");
}

// Each action says what it did, and no refresh (a day step, a mode switch's list) takes it back
// to a stale word.
TEST_F(EverydayTest, TheStatusBarSaysWhatTheLastActionDid) {
    seed(sample::week());
    start();
    EXPECT_EQ(window->statusText(4).indexOf(QStringLiteral("初始化")), -1);
    clickToolbar(ToolbarSlot::Expense);
    addByKeys(QStringLiteral("买菜"), QStringLiteral("38"));
    EXPECT_EQ(u8(window->statusText(4)), "已添加 买菜 38.00元");
    clickButton("按钮_后");
    clickButton("按钮_前");
    EXPECT_EQ(u8(window->statusText(4)), "已添加 买菜 38.00元");

    doubleClickDayRow(0);
    auto* amount = find<QLineEdit>("编辑框1");
    amount->setFocus();
    amount->selectAll();
    typeText(amount, QStringLiteral("15"));
    clickButton("按钮_添");
    EXPECT_EQ(u8(window->statusText(4)), "已修改 买菜 15.00元");
    // The parts are named by what they hold, with the text as their description.
    auto* part = window->findChild<QLabel*>(QStringLiteral("状态条1_4"));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(u8(part->accessibleName()), "当前任务");
    EXPECT_EQ(u8(part->accessibleDescription()), "已修改 买菜 15.00元");
    EXPECT_EQ(u8(window->findChild<QLabel*>(QStringLiteral("状态条1_6"))->accessibleName()),
              "本天净收入");
}

// A month over budget is said under the day total for as long as it is over, not only at the add
// that crossed it, and the line goes once it is no longer over.
TEST_F(EverydayTest, AnOverBudgetMonthIsSaidWhileItIsOver) {
    seed(sample::week());
    start();
    // 生活开支 in March: 36.50 + 12.50 + 23.80 = 72.80.
    ASSERT_TRUE(session->setBudget(sample::gbk("生活开支"), 50.0));
    clickToolbar(ToolbarSlot::Expense);
    auto* line = find<QLabel>("标签_预算");
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(u8(line->text()), "本月 生活开支 已超出预算 22.80元");
    EXPECT_EQ(u8(line->accessibleDescription()), u8(line->text()));
    // Still said after stepping away and back, with the list moved down to make room.
    clickButton("按钮_后");
    clickButton("按钮_前");
    EXPECT_TRUE(line->isVisible());
    EXPECT_GE(find<QTableView>("超级列表框_收支")->geometry().top(), line->geometry().bottom());

    // 买零食 23.80 deleted: 49.00 is within the budget.
    selectDayRow(1);
    answers = {true};
    clickButton("按钮_删");
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(find<QTableView>("超级列表框_收支")->geometry(), QRect(0, 110, 840, 360));
}

// 立即备份 replaces the day's first backup with the ledger as it is, says where it went, and puts a
// copy in the second folder; a second folder that is gone is said and the first copy is made.
TEST_F(EverydayTest, BackUpNowGoesToTheBackupFolderAndTheSecondOne) {
    start();
    addByKeys(QStringLiteral("工资"), QStringLiteral("100"));
    QTemporaryDir stick;
    chosenBackupFolder = stick.path();
    clickToolbar(ToolbarSlot::Settings);
    clickButton("按钮_第二备份位置");
    EXPECT_EQ(secondBackupFolder, QFile::encodeName(stick.path()).toStdString());
    EXPECT_NE(labelText("标签_第二备份位置").indexOf(stick.path()), -1);

    messages.clear();
    clickButton("按钮_立即备份");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, ledger::MessageIcon::Information);
    EXPECT_NE(messages[0].text.indexOf(QStringLiteral("backup")), -1);
    EXPECT_NE(messages[0].text.indexOf(stick.path()), -1);
    const QString name = QString::fromStdString(ledger::dailyDatabaseName({2024, 3, 5}));
    // Both copies hold the entry just added, not the empty ledger of the first start.
    const QByteArray ledgerBytes = fileBytes(path("Database.edb"));
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("backup/") + name)), ledgerBytes);
    EXPECT_EQ(fileBytes(QDir(stick.path()).filePath(name)), ledgerBytes);
    EXPECT_NE(window->statusText(4).indexOf(QStringLiteral("已备份到")), -1);

    // The stick taken out: said as such, the first copy made all the same.
    const QString gone = stick.path();
    stick.remove();
    messages.clear();
    clickButton("按钮_立即备份");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, ledger::MessageIcon::Warning);
    EXPECT_NE(messages[0].text.indexOf(QStringLiteral("今天的备份已做好")), -1);
    EXPECT_NE(messages[0].text.indexOf(QStringLiteral("找不到")), -1);
    EXPECT_FALSE(QFileInfo::exists(gone));
}

// A day on which entries changed ends with its backup made again at the close.
TEST_F(EverydayTest, ClosingAfterChangesBacksUpTheDayAgain) {
    start();
    const QString backup =
        dir.filePath(QStringLiteral("backup/") +
                     QString::fromStdString(ledger::dailyDatabaseName({2024, 3, 5})));
    const QByteArray first = fileBytes(backup);
    ASSERT_FALSE(first.isEmpty());
    addByKeys(QStringLiteral("工资"), QStringLiteral("100"));
    EXPECT_EQ(fileBytes(backup), first);
    const QByteArray ledgerBytes = fileBytes(path("Database.edb"));
    window.reset();
    EXPECT_EQ(fileBytes(backup), ledgerBytes);
}

// F1 and the settings page's link open the illustrated guide; 关于 names the version.
TEST_F(EverydayTest, F1AndTheLinkOpenTheGuideWithItsPictures) {
    start();
    QTest::keyClick(window.get(), Qt::Key_F1);
    settle();
    HelpWindow* help = window->helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("帮助内容"));
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(browser->toPlainText().indexOf(QStringLiteral("记一笔账")), -1);
    // The pictures come from the program itself.
    const QVariant picture = browser->document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:/guide/day.png")));
    EXPECT_FALSE(picture.value<QImage>().isNull() && picture.value<QPixmap>().isNull());

    help->close();
    clickToolbar(ToolbarSlot::Settings);
    emit find<QLabel>("超级链接框1")->linkActivated(QStringLiteral("readme"));
    settle();
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(opened.empty());

    messages.clear();
    QTest::mouseClick(help->findChild<QPushButton*>(QStringLiteral("按钮_关于")), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(u8(messages[0].title), "关于");
    EXPECT_NE(messages[0].text.indexOf(QString::fromLatin1(tamvelo::kVersion)), -1);
}

// What a screen reader can act on: buttons, inputs, lists, drop-downs, and labels that carry text.
// A table's header is read as the table's own header cells, not as a control of its own.
bool isControl(QWidget* w) {
    if (qobject_cast<QLabel*>(w)) return !static_cast<QLabel*>(w)->text().isEmpty();
    if (qobject_cast<QHeaderView*>(w)) return false;
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w);
}

// Every visible control of `root` has a name a screen reader says, and a role; a drop-down is
// announced by its name, not by the value it holds.
void expectEveryControlNamed(QWidget* root, const char* where) {
    SCOPED_TRACE(where);
    int seen = 0;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !isControl(w)) continue;
        // The drop-down lists' own pop-ups and a view's inner editors are the toolkit's.
        if (w->window() != root) continue;
        ++seen;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << u8(w->objectName());
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
            << w->metaObject()->className() << " " << u8(w->objectName());
        EXPECT_NE(a->role(), QAccessible::NoRole) << u8(w->objectName());
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(a->text(QAccessible::Name), box->accessibleName()) << u8(w->objectName());
        }
    }
    EXPECT_GT(seen, 0);
}

TEST_F(EverydayTest, EveryControlOfTheWindowAndItsDialogsHasAName) {
    seed(sample::week());
    start();
    const struct {
        ToolbarSlot slot;
        const char* name;
    } pages[] = {{ToolbarSlot::Income, "day"},
                 {ToolbarSlot::Query, "query"},
                 {ToolbarSlot::Statistics, "statistics"},
                 {ToolbarSlot::Settings, "settings"}};
    for (const auto& p : pages) {
        clickToolbar(p.slot);
        expectEveryControlNamed(window.get(), p.name);
    }
    // The category box is announced as 类别 whatever it holds.
    clickToolbar(ToolbarSlot::Expense);
    QAccessibleInterface* category =
        QAccessible::queryAccessibleInterface(find<QComboBox>("组合框2"));
    EXPECT_EQ(u8(category->text(QAccessible::Name)), "类别");
    EXPECT_EQ(category->role(), QAccessible::ComboBox);
    // The text fields inside 项目 and 添加类 are named as their boxes.
    EXPECT_EQ(u8(find<QComboBox>("组合框1")->lineEdit()->accessibleName()), "项目");
    EXPECT_EQ(u8(find<QComboBox>("组合框4")->lineEdit()->accessibleName()), "类别名称");

    QTest::keyClick(window.get(), Qt::Key_F1);
    settle();
    expectEveryControlNamed(window->helpWindow(), "help");
    window->searchWindow()->showAndFocus();
    settle();
    expectEveryControlNamed(window->searchWindow(), "search");
    clickToolbar(ToolbarSlot::Settings);
    clickButton("按钮_回收站");
    auto* bin = window->findChild<RecycleBinWindow*>();
    ASSERT_NE(bin, nullptr);
    expectEveryControlNamed(bin, "recycle bin");
    bin->close();
    clickButton("按钮_恢复备份");
    auto* restore = window->findChild<RestoreDialog*>();
    ASSERT_NE(restore, nullptr);
    expectEveryControlNamed(restore, "restore");
    restore->close();
}

}  // namespace
}  // namespace ui
