// The item box that learns: typing offers the items this ledger has used in the mode, taking one
// fills its last amount and category, and Enter still leads on to the amount whether or not the
// list is open. Driven by keys and clicks on the real window.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "ledger/insight/pinyin_initials.h"
#include "tests/ui/completion_list.h"
#include "tests/ui/window_fixture.h"

namespace ui {
namespace {

class ItemBoxTest : public WindowTest {
  protected:
    // The week's ledger, in expense mode, the focus in the item box.
    void startOnTheWeek() {
        seed(sample::week());
        start();
        clickToolbar(ToolbarSlot::Expense);
        item()->setFocus();
        settle();
    }

    QComboBox* item() const { return find<QComboBox>("组合框1"); }
    QLineEdit* amount() const { return find<QLineEdit>("编辑框1"); }
    static QAbstractItemView* list() {
        QAbstractItemView* l = itemCompletionList();
        if (!l) ADD_FAILURE() << "no completion list";
        return l;
    }

    // Where a key the user presses goes: the open list, or else the focused input.
    static QWidget* keyTarget() {
        if (QWidget* popup = QApplication::activePopupWidget()) return popup;
        return QApplication::focusWidget();
    }
    void type(const QString& text) {
        for (QChar c : text) {
            typeText(keyTarget(), QString(c));
            afterKey();
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(keyTarget(), key, mods);
        afterKey();
    }
    // The offscreen platform makes a list that opens the active window and leaves it so when the
    // list closes; a desktop gives the activation back to the window, and so does this.
    void afterKey() {
        settle();
        if (!QApplication::activePopupWidget() && !window->isActiveWindow()) {
            window->activateWindow();
            settle();
        }
    }

    // The lines the list offers, in its order; none while it is closed.
    std::vector<std::string> offered() const {
        std::vector<std::string> out;
        if (!list()->isVisible()) return out;
        for (int r = 0; r < list()->model()->rowCount(); ++r) {
            out.push_back(u8(list()->model()->index(r, 0).data().toString()));
        }
        return out;
    }
};

TEST_F(ItemBoxTest, TypingOffersTheModesItemsMostUsedFirstThenThePresets) {
    startOnTheWeek();
    type(QStringLiteral("买"));
    // 买菜 twice; the others once each, the latest first; then the presets not used yet.
    EXPECT_EQ(offered(), (std::vector<std::string>{"买菜", "买衣服", "买零食", "买家电", "买米",
                                                   "买油", "买鞋子", "买日常用品"}));
    EXPECT_EQ(u8(list()->accessibleName()), "项目候选");
    type(QStringLiteral("零"));
    EXPECT_EQ(offered(), std::vector<std::string>{"买零食"});
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_TRUE(offered().empty());  // nothing typed, nothing offered

    // The income items are not offered in expense mode: 工资 comes only as the preset.
    type(QStringLiteral("工"));
    EXPECT_EQ(offered(), std::vector<std::string>{"工资"});
    press(Qt::Key_Escape);
    clickToolbar(ToolbarSlot::Income);
    item()->setFocus();
    type(QStringLiteral("钱"));
    EXPECT_EQ(offered(), (std::vector<std::string>{"打牌赢钱", "路上捡钱", "打牌输钱"}));
}

TEST_F(ItemBoxTest, EnterTakesTheLineMovedOntoAndFillsItsLastAmountAndCategory) {
    startOnTheWeek();
    type(QStringLiteral("菜"));
    ASSERT_EQ(offered(), std::vector<std::string>{"买菜"});
    // Moving onto a line found by its middle shows that whole item, not the typed part and the
    // rest of it.
    press(Qt::Key_Down);
    EXPECT_EQ(u8(item()->currentText()), "买菜");
    press(Qt::Key_Return);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_EQ(u8(item()->currentText()), "买菜");
    // The latest 买菜 of the week was 12.50 in 生活开支; the amount is selected, so typing
    // replaces it.
    EXPECT_EQ(QApplication::focusWidget(), amount());
    EXPECT_EQ(u8(amount()->text()), "12.5");
    EXPECT_EQ(amount()->selectedText(), amount()->text());
    EXPECT_EQ(u8(find<QComboBox>("组合框2")->currentText()), "生活开支");
    type(QStringLiteral("20"));
    press(Qt::Key_Return);
    press(Qt::Key_Return);  // past the category, kept as filled in
    press(Qt::Key_Return);

    ASSERT_EQ(storedCount(), 10);
    const ledger::Entry added = storedEntry(10);
    EXPECT_EQ(added.item, sample::gbk("买菜"));
    EXPECT_EQ(added.amount, 20.0f);
    EXPECT_EQ(added.category, sample::gbk("生活开支"));
}

TEST_F(ItemBoxTest, EnterWithoutMovingOntoALineKeepsWhatWasTyped) {
    startOnTheWeek();
    type(QStringLiteral("买"));
    ASSERT_TRUE(list()->isVisible());
    EXPECT_FALSE(list()->currentIndex().isValid());  // no line looks taken before a move
    press(Qt::Key_Return);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_EQ(u8(item()->currentText()), "买");
    EXPECT_EQ(QApplication::focusWidget(), amount());
    EXPECT_TRUE(amount()->text().isEmpty());  // 买 itself was never used

    // Ctrl+Tab leads on the same way.
    item()->setFocus();
    settle();
    type(QStringLiteral("菜"));
    ASSERT_TRUE(list()->isVisible());
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(u8(item()->currentText()), "买菜");
    EXPECT_EQ(QApplication::focusWidget(), amount());
    // A whole item the mode has used, typed out, fills its last use into the empty amount.
    EXPECT_EQ(u8(amount()->text()), "12.5");

    // A plain Tab closes the list and follows the tab order, with what was typed.
    item()->setEditText(QString());
    item()->setFocus();
    settle();
    type(QStringLiteral("买"));
    ASSERT_TRUE(list()->isVisible());
    press(Qt::Key_Tab);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_EQ(u8(item()->currentText()), "买");
    EXPECT_EQ(QApplication::focusWidget(), amount());
}

TEST_F(ItemBoxTest, ANewItemIsAddedLikeAnyOtherAndOfferedFromThenOn) {
    startOnTheWeek();
    type(QStringLiteral("买水果"));
    EXPECT_TRUE(offered().empty());
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), amount());
    type(QStringLiteral("8"));
    press(Qt::Key_Return);
    press(Qt::Key_Return);  // past the category
    press(Qt::Key_Return);
    ASSERT_EQ(storedCount(), 10);
    EXPECT_EQ(storedEntry(10).item, sample::gbk("买水果"));

    // Learned from the add: offered, with its amount, without walking the file again.
    type(QStringLiteral("水"));
    EXPECT_EQ(offered(), std::vector<std::string>{"买水果"});
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(u8(amount()->text()), "8");

    // Deleted, it is no longer offered.
    item()->setEditText(QString());
    int row = dayModel()->rowCount() - 1;
    while (row > 0 && u8(dayCell(row, 2)) != "买水果") --row;  // in its place in time
    ASSERT_EQ(u8(dayCell(row, 2)), "买水果");
    selectDayRow(row);
    answers = {true};
    clickButton("按钮_删");
    ASSERT_EQ(storedCount(), 9);
    item()->setFocus();
    type(QStringLiteral("水"));
    EXPECT_TRUE(offered().empty());
}

TEST_F(ItemBoxTest, ASavedChangeMovesTheUseToTheNewItem) {
    startOnTheWeek();
    doubleClickDayRow(0);  // 买菜 12.50 of 2024-03-05, the latest of the two
    item()->setFocus();
    item()->lineEdit()->selectAll();
    type(QStringLiteral("买鱼"));
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    press(Qt::Key_Return);  // past the category
    press(Qt::Key_Return);
    ASSERT_EQ(storedEntry(6).item, sample::gbk("买鱼"));

    // 买菜 is left with its use of 2024-03-01 (36.50), and 买鱼 is offered with 12.50.
    item()->setFocus();
    type(QStringLiteral("买菜"));
    press(Qt::Key_Return);
    EXPECT_EQ(u8(amount()->text()), "36.5");
    item()->setEditText(QString());
    amount()->clear();
    item()->setFocus();
    type(QStringLiteral("鱼"));
    EXPECT_EQ(offered(), std::vector<std::string>{"买鱼"});
}

TEST_F(ItemBoxTest, AClickOnALineTakesIt) {
    startOnTheWeek();
    type(QStringLiteral("衣"));
    ASSERT_EQ(offered(), std::vector<std::string>{"买衣服"});
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      list()->visualRect(list()->model()->index(0, 0)).center());
    settle();
    EXPECT_EQ(u8(item()->currentText()), "买衣服");
    EXPECT_EQ(u8(amount()->text()), "199");
    EXPECT_EQ(u8(find<QComboBox>("组合框2")->currentText()), "家庭添置开支");
    EXPECT_EQ(QApplication::focusWidget(), amount());
}

TEST_F(ItemBoxTest, ReadingInitialsFindTheItem) {
    if (!ledger::haveReadingInitials()) GTEST_SKIP() << "built without the reading table";
    startOnTheWeek();
    type(QStringLiteral("mc"));
    ASSERT_FALSE(offered().empty());
    EXPECT_EQ(offered().front(), "买菜");
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(u8(item()->currentText()), "买菜");
    EXPECT_EQ(u8(amount()->text()), "12.5");
}

}  // namespace
}  // namespace ui
