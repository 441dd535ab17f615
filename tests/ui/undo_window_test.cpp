// Undo and redo from the window's keys and the day list's menu, and the recycle bin's window, as
// a user drives them.

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTableView>
#include <QStackedWidget>
#include <QPushButton>

#include "ledger/safety/recycle_bin.h"
#include "tests/ui/window_fixture.h"
#include "ui/day_list_menu.h"
#include "ui/recycle_bin_window.h"

namespace ui {
namespace {

using UndoWindowTest = WindowTest;

// Reads the bin through a RecycleBin of its own on the system file access and converts each item
// from GBK to UTF-8. A list that does not return Ok gives an empty vector, the same as an empty
// bin.
std::vector<std::string> binItems(const std::string& path) {
    std::vector<std::string> out;
    ledger::RecycleBin bin(store::systemFileAccess(), path);
    std::vector<ledger::BinEntry> entries;
    if (bin.list(entries) == store::Status::Ok) {
        for (const auto& b : entries) out.push_back(ledger::gbkToUtf8(b.entry.item));
    }
    return out;
}

// Adds press, which sends one key chord and then lets queued notifications run, so its effect is
// in place before the next assertion.
class UndoKeysTest : public WindowTest {
  protected:
    // All three inputs are looked up first; the item input gets focus before typing so the key
    // events land where a user's would.
    void addByKeys(const QString& item, const QString& amount) {
        auto* itemBox = find<QComboBox>("组合框1");
        auto* amountInput = find<QLineEdit>("编辑框1");
        auto* note = find<QLineEdit>("编辑框3");
        itemBox->setFocus();
        typeText(itemBox, item);
        QTest::keyClick(itemBox, Qt::Key_Return);
        typeText(amountInput, amount);
        QTest::keyClick(amountInput, Qt::Key_Return);
        QTest::keyClick(note, Qt::Key_Return);
        settle();
    }
    void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
        QTest::keyClick(w, key, mods);
        settle();
    }
};

TEST_F(UndoKeysTest, CtrlZInTheEmptiedItemInputUndoesTheAddAndEachRedoKeyRedoesIt) {
    start();
    auto* itemBox = find<QComboBox>("组合框1");
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    // Each redo chord gets its own pass over the same entry: undo then redo. Every pass therefore
    // starts with one stored entry and an empty bin.
    const Case redoKeys[] = {{"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier},
                             {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}};
    addByKeys(QStringLiteral("买菜"), QStringLiteral("12.5"));
    ASSERT_EQ(storedCount(), 1);
    for (const Case& c : redoKeys) {
        SCOPED_TRACE(c.name);
        // The add leaves the focus in the emptied item input, where Ctrl+Z has no typing to undo.
        ASSERT_TRUE(QApplication::focusWidget() == itemBox ||
                    QApplication::focusWidget() == itemBox->lineEdit());
        // The key goes to whichever widget holds focus, the combo box or its line edit. The undo
        // moves the entry into Recycle.edb, so the database count drops to 0 and the bin holds 买菜.
        press(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(storedCount(), 0);
        EXPECT_EQ(dayModel()->rowCount(), 0);
        EXPECT_EQ(binItems(nativePath("Recycle.edb")), std::vector<std::string>{"买菜"});
        // The redo takes the entry back out of the bin; it reappears in the day list's column 2.
        press(QApplication::focusWidget(), c.key, c.mods);
        EXPECT_EQ(storedCount(), 1);
        ASSERT_EQ(dayModel()->rowCount(), 1);
        EXPECT_EQ(dayCell(0, 2), QStringLiteral("买菜"));
        EXPECT_EQ(binItems(nativePath("Recycle.edb")), std::vector<std::string>{});
        // Focus is put back on the item input so the next pass's focus assertion sees the same
        // state as the first.
        itemBox->setFocus();
        settle();
    }
}

// Ctrl+Z pressed on another page undoes the ledger's last change and shows its entry where the
// user can see it: the day page, in the entry's own mode with that mode's button pressed.
TEST_F(UndoKeysTest, AnUndoPressedOnAnotherPageShowsTheEntryOnTheDayPageInItsMode) {
    start();
    clickToolbar(ToolbarSlot::Expense);
    // The entry is made in Expense mode; the window then changes to Income and then to Query, so
    // the undo has to bring back both page and mode.
    addByKeys(QStringLiteral("买菜"), QStringLiteral("12.5"));
    ASSERT_EQ(storedCount(), 1);
    clickToolbar(ToolbarSlot::Income);
    clickToolbar(ToolbarSlot::Query);
    auto* pages = find<QStackedWidget>("选择夹_主");
    ASSERT_NE(pages->currentIndex(), 0);
    // The chord is sent to a button, which has no typing of its own to undo, so it reaches the
    // ledger.
    press(find<QPushButton>("按钮3"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 0);
    press(find<QPushButton>("按钮3"), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 1);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_TRUE(find<QToolButton>("工具条1_2")->isChecked());
    EXPECT_FALSE(find<QToolButton>("工具条1_1")->isChecked());
    EXPECT_EQ(u8(labelText("标签2")), "开支项目");
    ASSERT_EQ(dayModel()->rowCount(), 1);
    EXPECT_EQ(dayCell(0, 2), QStringLiteral("买菜"));
    EXPECT_EQ(find<QTableView>("超级列表框_收支")->selectionModel()->selectedRows().size(), 1);
}

TEST_F(UndoKeysTest, AnInputWithTypingOfItsOwnUndoesThatFirst) {
    start();
    addByKeys(QStringLiteral("买菜"), QStringLiteral("12.5"));
    auto* note = find<QLineEdit>("编辑框3");
    note->setFocus();
    typeText(note, QStringLiteral("早市"));
    press(note, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(note->text(), QString());
    EXPECT_EQ(storedCount(), 1);
    // Nothing of its own is left, so the next Ctrl+Z reaches the ledger.
    press(note, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 0);
}

// The only entry is deleted, and a menu is then built at (5, 5). The empty list has no row under
// that point, so the row actions are disabled. The undo entry names the deleted entry, with its
// amount written to two places: 12.5 becomes 12.50元.
TEST_F(UndoKeysTest, TheDayListMenuNamesWhatUndoAndRedoWouldDo) {
    start();
    addByKeys(QStringLiteral("买菜"), QStringLiteral("12.5"));
    selectDayRow(0);
    clickButton("按钮_删");
    ASSERT_EQ(storedCount(), 0);

    auto* view = find<QTableView>("超级列表框_收支");
    auto* menus = view->findChild<DayListMenu*>();
    ASSERT_NE(menus, nullptr);
    std::unique_ptr<QMenu> menu(menus->buildMenu(QPoint(5, 5)));
    QStringList texts;
    for (QAction* a : menu->actions()) {
        // Separators are skipped, and the text after a tab is cut off, so only the visible labels
        // are compared.
        if (!a->isSeparator()) texts << a->text().section(QLatin1Char('\t'), 0, 0);
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("修改"), QStringLiteral("删除"),
                                  QStringLiteral("撤销删除：买菜 12.50元"), QStringLiteral("重做"),
                                  QStringLiteral("设为每月重复…")}));
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());  // no row under the pointer
    EXPECT_FALSE(menu->actions().last()->isEnabled());

    // The index counts separators too; triggering this action brings the deleted entry back.
    menu->actions().at(3)->trigger();
    settle();
    EXPECT_EQ(storedCount(), 1);
    ASSERT_EQ(dayModel()->rowCount(), 1);
    // The restored row is selected both in the day list's own state and in the view's selection
    // model.
    EXPECT_EQ(session->dayPage().dayList().selected(), 0);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(0, {}));
}

// The bin's window, left open, follows what the main window does meanwhile: a delete adds its
// row, the undo of that delete takes it away again.
TEST_F(UndoKeysTest, AnOpenBinWindowFollowsDeletesAndTheirUndo) {
    start();
    addByKeys(QStringLiteral("买菜"), QStringLiteral("12.5"));
    clickToolbar(ToolbarSlot::Settings);
    clickButton("按钮_回收站");
    auto* bin = window->findChild<RecycleBinWindow*>();
    ASSERT_NE(bin, nullptr);
    // The model pointer is kept across the changes below, so these assertions hold only if the
    // window refreshes this same model in place.
    QAbstractItemModel* rows = bin->findChild<QTableView*>(QStringLiteral("列表_回收站"))->model();
    ASSERT_EQ(rows->rowCount(), 0);
    clickToolbar(ToolbarSlot::Income);
    selectDayRow(0);
    clickButton("按钮_删");
    ASSERT_EQ(storedCount(), 0);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 3).data().toString(), QStringLiteral("买菜"));
    // Ctrl+Z on the day list undoes the delete, and the open window drops the row again.
    press(find<QTableView>("超级列表框_收支"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 1);
    EXPECT_EQ(rows->rowCount(), 0);
}

TEST_F(UndoKeysTest, TheBinWindowListsRestoresRemovesAndEmptiesAfterAskingEachTime) {
    start();
    addByKeys(QStringLiteral("买菜"), QStringLiteral("12.5"));
    addByKeys(QStringLiteral("大米"), QStringLiteral("30"));
    // Each pass deletes whatever row 0 is, so both entries end up in the bin whatever order the
    // list shows.
    for (int i = 0; i < 2; ++i) {
        selectDayRow(0);
        clickButton("按钮_删");
    }
    ASSERT_EQ(storedCount(), 0);

    clickToolbar(ToolbarSlot::Settings);
    clickButton("按钮_回收站");
    auto* bin = window->findChild<RecycleBinWindow*>();
    ASSERT_NE(bin, nullptr);
    auto* list = bin->findChild<QTableView*>(QStringLiteral("列表_回收站"));
    QAbstractItemModel* rows = list->model();
    ASSERT_EQ(rows->rowCount(), 2);
    // Newest first: 大米 was deleted last.
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("2024年3月5日08时05分"));
    EXPECT_EQ(rows->index(0, 1).data().toString(), QStringLiteral("2024年3月5日"));
    EXPECT_EQ(rows->index(0, 2).data().toString(), QStringLiteral("收入"));
    EXPECT_EQ(rows->index(0, 3).data().toString(), QStringLiteral("大米"));
    EXPECT_EQ(rows->index(0, 4).data().toString(), QStringLiteral("30.00元"));
    EXPECT_EQ(rows->index(1, 3).data().toString(), QStringLiteral("买菜"));

    // A No changes nothing; a Yes restores the chosen row.
    list->selectRow(1);
    // The first yes/no box is answered No. On the second click `answers` is empty, so the box gets
    // Yes.
    answers = {false};
    QTest::mouseClick(bin->findChild<QPushButton*>(QStringLiteral("按钮_恢复")), Qt::LeftButton);
    settle();
    EXPECT_EQ(storedCount(), 0);
    list->selectRow(1);
    QTest::mouseClick(bin->findChild<QPushButton*>(QStringLiteral("按钮_恢复")), Qt::LeftButton);
    settle();
    EXPECT_EQ(storedCount(), 1);
    // The ledger was empty, so the restored entry becomes record 1.
    EXPECT_EQ(ledger::gbkToUtf8(storedEntry(1).item), "买菜");
    EXPECT_EQ(dayModel()->rowCount(), 1);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(binItems(nativePath("Recycle.edb")), std::vector<std::string>{"大米"});

    // 彻底删除 asks and removes the chosen row from the bin for good; 清空 asks and empties it.
    list->selectRow(0);
    // The message count is taken before the click, to check that exactly one yes/no question is
    // asked. With `answers` empty, the answer is Yes.
    size_t asked = messages.size();
    QTest::mouseClick(bin->findChild<QPushButton*>(QStringLiteral("按钮_彻底删除")),
                      Qt::LeftButton);
    settle();
    EXPECT_EQ(messages.size(), asked + 1);
    EXPECT_TRUE(messages.back().yesNo);
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(binItems(nativePath("Recycle.edb")), std::vector<std::string>{});

    // The restored 买菜 is deleted again so 清空 has one row to empty; reload rereads the bin before
    // the count.
    clickToolbar(ToolbarSlot::Income);
    selectDayRow(0);
    clickButton("按钮_删");
    bin->reload();
    ASSERT_EQ(rows->rowCount(), 1);
    asked = messages.size();
    QTest::mouseClick(bin->findChild<QPushButton*>(QStringLiteral("按钮_清空")), Qt::LeftButton);
    settle();
    EXPECT_EQ(messages.size(), asked + 1);
    EXPECT_TRUE(messages.back().yesNo);
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(binItems(nativePath("Recycle.edb")), std::vector<std::string>{});
    // Emptying the bin leaves the ledger as it was.
    EXPECT_EQ(storedCount(), 0);
}

}  // namespace
}  // namespace ui
