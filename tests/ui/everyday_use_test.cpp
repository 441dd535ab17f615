// The window as a new user meets it: the first start and its starter categories, the mode kept
// from one start to the next, the category in the Enter flow and its drop-down, typed dates,
// amounts as people write them and refunds, texts that read whole, and a window that grows.

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QFileInfo>
#include <QFontInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>

#include "ledger/settings/categories.h"
#include "ledger/settings/starter_categories.h"
#include "tests/ui/window_fixture.h"
#include "ui/controls.h"
#include "ui/inputs.h"
#include "ui/lunar_date_box.h"

namespace ui {
namespace {

class EverydayUseTest : public WindowTest {
  protected:
    // The window closed and started again on the same folder, as the next day's start.
    void restart() {
        window.reset();
        session.reset();
        start();
    }
    bool modeButtonChecked(ToolbarSlot slot) {
        return find<QToolButton>(
                   QStringLiteral("工具条1_%1").arg(static_cast<int>(slot)).toUtf8().data())
            ->isChecked();
    }
    QStringList comboItems(const char* name) {
        QStringList items;
        auto* box = find<QComboBox>(name);
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }
};

// A first start opens in expense mode, says so in the entry area, and offers the starter set;
// taking it writes the set to pz.ini, fills both modes' categories and the query filter, and it
// is not offered again.
TEST_F(EverydayUseTest, AFirstStartOffersTheStarterSetAndOpensInExpenseMode) {
    startMemory = ledger::StartMemory{};
    start();
    EXPECT_EQ(session->dayPage().ledgerMode(), ledger::LedgerMode::Expense);
    EXPECT_TRUE(modeButtonChecked(ToolbarSlot::Expense));
    EXPECT_EQ(u8(labelText("标签_模式")), "正在记：开支");
    EXPECT_EQ(u8(labelText("标签2")), "开支项目");
    auto* offer = find<QWidget>("框_常用类别");
    ASSERT_TRUE(offer->isVisible());
    // The offer stands between the inputs and the list, which moves down for it.
    auto* list = find<QTableView>("超级列表框_收支");
    EXPECT_GE(list->y(), offer->geometry().bottom());
    EXPECT_EQ(list->geometry().bottom(), 110 + 360 - 1);
    EXPECT_FALSE(QFileInfo::exists(path("pz.ini")));
    EXPECT_TRUE(messages.empty());

    clickButton("按钮_常用类别");
    EXPECT_FALSE(offer->isVisible());
    EXPECT_EQ(list->geometry(), QRect(0, 110, 840, 360));
    const ledger::Categories written{nativePath("pz.ini")};
    EXPECT_EQ(ledger::readCategoryCount(written),
              static_cast<int32_t>(ledger::starterCategories().size()));
    EXPECT_EQ(u8(find<QComboBox>("组合框2")->currentText()), "餐饮开支");
    EXPECT_TRUE(comboItems("组合框2").contains(QStringLiteral("交通开支")));
    EXPECT_FALSE(comboItems("组合框2").contains(QStringLiteral("工资收入")));
    EXPECT_EQ(comboItems("组合框3").size(),
              4 + static_cast<int>(ledger::starterCategories().size()));
    EXPECT_EQ(comboItems("组合框3").first(), QStringLiteral("全部数据"));
    clickToolbar(ToolbarSlot::Income);
    EXPECT_EQ(u8(find<QComboBox>("组合框2")->currentText()), "工资收入");
    EXPECT_EQ(u8(labelText("标签_模式")), "正在记：收入");
    ASSERT_FALSE(rememberedStarts.empty());
    EXPECT_TRUE(rememberedStarts.back().starterOffered);

    // The next start opens in the mode last used, without the offer.
    restart();
    EXPECT_EQ(session->dayPage().ledgerMode(), ledger::LedgerMode::Income);
    EXPECT_TRUE(modeButtonChecked(ToolbarSlot::Income));
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("框_常用类别")), nullptr);
}

// 保持空白 writes nothing and is remembered: the offer does not come back, and the mode switched
// to opens the next start.
TEST_F(EverydayUseTest, LeavingTheStarterSetWritesNothingAndTheOfferDoesNotComeBack) {
    startMemory = ledger::StartMemory{};
    start();
    clickButton("按钮_不用类别");
    EXPECT_FALSE(find<QWidget>("框_常用类别")->isVisible());
    EXPECT_FALSE(QFileInfo::exists(path("pz.ini")));
    EXPECT_EQ(find<QComboBox>("组合框2")->count(), 0);
    clickToolbar(ToolbarSlot::Income);
    clickToolbar(ToolbarSlot::Query);  // a page switch is no mode switch
    ASSERT_TRUE(startMemory);
    EXPECT_EQ(*startMemory, (ledger::StartMemory{ledger::LedgerMode::Income, true}));
    restart();
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("框_常用类别")), nullptr);
    EXPECT_TRUE(modeButtonChecked(ToolbarSlot::Income));
    EXPECT_FALSE(QFileInfo::exists(path("pz.ini")));
}

// Enter leads from the amount to the category, where a wrong one is seen and changed by keys
// before the note and the add; the category's list opens below the box, so a click just under
// the box lands on an item, not beside the list.
TEST_F(EverydayUseTest, TheCategoryIsPartOfTheEnterFlowAndItsListOpensBelowIt) {
    seed({});
    start();
    clickToolbar(ToolbarSlot::Expense);
    auto* category = find<QComboBox>("组合框2");
    ASSERT_EQ(comboItems("组合框2"), (QStringList{"生活开支", "家庭添置开支"}));

    auto* item = find<QComboBox>("组合框1");
    item->setFocus();
    typeText(item, QStringLiteral("打车"));
    QTest::keyClick(item, Qt::Key_Return);
    typeText(find<QLineEdit>("编辑框1"), QStringLiteral("23"));
    QTest::keyClick(find<QLineEdit>("编辑框1"), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), category);
    QTest::keyClick(category, Qt::Key_Down);
    EXPECT_EQ(u8(category->currentText()), "家庭添置开支");
    QTest::keyClick(category, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), find<QLineEdit>("编辑框3"));
    QTest::keyClick(find<QLineEdit>("编辑框3"), Qt::Key_Return);
    settle();
    ASSERT_EQ(storedCount(), 1);
    EXPECT_EQ(storedEntry(1).category, sample::gbk("家庭添置开支"));

    category->showPopup();
    settle();
    QWidget* popup = category->view()->window();
    ASSERT_TRUE(popup->isVisible());
    const QPoint boxBottom = category->mapToGlobal(QPoint(0, category->height()));
    EXPECT_GE(popup->geometry().top(), boxBottom.y() - 1);
    // The first item sits right under the box, whichever item is chosen.
    const QRect first = category->view()->visualRect(category->model()->index(0, 0));
    EXPECT_LE(category->view()->viewport()->mapToGlobal(first.topLeft()).y(), boxBottom.y() + 4);
    category->hidePopup();
}

// What is typed into the day box shows as it is typed and is read on Enter, with the calendar
// closed or open (a click on the box opens it); anything else is refused with the forms as the
// hint, and the date stays.
TEST_F(EverydayUseTest, ATypedDateShowsWhileTypedAndIsReadWithTheCalendarOpenOrClosed) {
    start();
    auto* box = find<LunarDateBox>("农历日期框1");
    struct Case {
        const char* typed;
        bool calendarOpen;
        QDate read;  // invalid: refused
    };
    const Case cases[] = {
        {"2024/1/1", false, {2024, 1, 1}},
        {"2024/1/1", true, {2024, 1, 1}},
        {"2024-1-1", true, {2024, 1, 1}},
        {"2024年1月1日", true, {2024, 1, 1}},
        {"2023年12月31日", false, {2023, 12, 31}},
        {"2024/13/1", true, {}},
        {"2024/1/1x", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.calendarOpen ? " open" : " closed"));
        ASSERT_TRUE(box->setDate({2024, 3, 5}));
        settle();
        box->setFocus();
        if (c.calendarOpen) {
            QTest::mouseClick(box, Qt::LeftButton);
            settle();
            ASSERT_TRUE(box->calendar()->isVisible());
        }
        QWidget* target = c.calendarOpen ? QApplication::focusWidget() : box;
        ASSERT_NE(target, nullptr);
        typeText(target, QString::fromUtf8(c.typed));
        EXPECT_EQ(u8(box->displayText()), c.typed);  // shown as typed
        QToolTip::hideText();
        QTest::keyClick(target, Qt::Key_Return);
        settle();
        EXPECT_FALSE(box->calendar()->isVisible());
        if (c.read.isValid()) {
            EXPECT_EQ(box->date(), c.read);
            EXPECT_EQ(session->dayPage().dayList().rowCount(), 0);
            EXPECT_EQ(window->dayDate().date,
                      (ledger::Date{c.read.year(), c.read.month(), c.read.day()}));
        } else {
            EXPECT_EQ(box->date(), QDate(2024, 3, 5));
            // Framed in red with the forms as its tooltip, the typed text kept for mending.
            EXPECT_TRUE(box->property("missing").toBool());
            EXPECT_EQ(box->toolTip(), kTypedDateForms);
            EXPECT_EQ(u8(box->displayText()), c.typed);
            if (!c.calendarOpen) {
                EXPECT_TRUE(QToolTip::isVisible());
                EXPECT_EQ(QToolTip::text(), kTypedDateForms);
            }
            // Escape gives the date back in the box.
            QTest::keyClick(box, Qt::Key_Escape);
            EXPECT_FALSE(box->property("missing").toBool());
        }
        EXPECT_EQ(box->displayText(), box->itemText(0));
        if (!c.read.isValid()) {
            EXPECT_EQ(u8(box->displayText()), "甲辰年(龙)正月廿五 2024-3-5");
        }
    }
}

// Amounts typed as people write them are stored as the number meant; a negative expense is a
// refund the day list shows as 退款 and the day's total takes off; a text that writes no amount
// stays in the input, marked, and nothing is stored.
TEST_F(EverydayUseTest, AmountsAsWrittenAreStoredAsMeantAndRefundsLowerTheSpending) {
    start();
    clickToolbar(ToolbarSlot::Expense);
    const struct {
        const char* typed;
        float stored;
        const char* cell;
    } cases[] = {
        {"12元5", 12.5f, "12.50元"},     {"12块5", 12.5f, "12.50元"},
        {"12.5元", 12.5f, "12.50元"},    {"￥12.5", 12.5f, "12.50元"},
        {"¥12.5", 12.5f, "12.50元"},     {"１２．５", 12.5f, "12.50元"},
        {"1,200", 1200.0f, "1200.00元"}, {"退款23", -23.0f, "退款23.00元"},
        {"-3", -3.0f, "退款3.00元"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        addByKeys(QStringLiteral("买菜"), QString::fromUtf8(c.typed));
        ++n;
        ASSERT_EQ(storedCount(), n);
        EXPECT_EQ(storedEntry(n).amount, c.stored);
        EXPECT_EQ(u8(dayCell(n - 1, 3)), c.cell);
    }
    // 7 × 12.5 + 1200 - 23 - 3... of which six are 12.5: 75 + 1200 - 26.
    EXPECT_EQ(u8(labelText("标签3")), "本天总开支：1249.00元");

    auto* amount = find<QLineEdit>("编辑框1");
    auto* item = find<QComboBox>("组合框1");
    // The item list's popups took the activation (offscreen there is no window manager to give
    // it back).
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    item->setFocus();
    typeText(item, QStringLiteral("打车"));
    QTest::keyClick(item, Qt::Key_Return);
    typeText(amount, QStringLiteral("12元50"));
    QToolTip::hideText();
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), amount);  // stays where it can be mended
    EXPECT_TRUE(amount->property("missing").toBool());
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), kAmountUnreadableHint);
    clickButton("按钮_添");
    EXPECT_EQ(storedCount(), n);
    EXPECT_EQ(u8(amount->text()), "12元50");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(u8(messages.back().text).rfind("金额无法识别", 0), 0u);

    // Income has no refunds.
    clickToolbar(ToolbarSlot::Income);
    messages.clear();
    addByKeys(QStringLiteral("工资"), QStringLiteral("-5"));
    EXPECT_EQ(storedCount(), n);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(u8(messages[0].text), "收入的金额不能是负数（负数只用于开支的退款）!");
}

// One face throughout; 元 beside the amount in both modes; the day list's 类别 header wide enough
// to read and long cells whole in their tooltips; a message box's own title short enough to show.
TEST_F(EverydayUseTest, TextsReadWhole) {
    start();
    QWidget* report = find<QTableView>("超级列表框_查");
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w) ||
            qobject_cast<QTableView*>(w)) {
            // The report list (and what it holds) has the face's proportional cut, whose spaces
            // are narrower.
            const bool inReport = report == w || report->isAncestorOf(w);
            const QString family = inReport ? kSkinTextFamily : kSkinFamily;
            EXPECT_EQ(w->font().family(), family) << u8(w->objectName());
        }
    }
    for (ToolbarSlot mode : {ToolbarSlot::Income, ToolbarSlot::Expense}) {
        clickToolbar(mode);
        auto* yuan = find<QLabel>("标签_元");
        EXPECT_TRUE(yuan->isVisible());
        EXPECT_EQ(u8(yuan->text()), "元");
        // Beside the amount input, not under it.
        EXPECT_GE(yuan->x(), find<QLineEdit>("编辑框1")->geometry().right());
    }

    const QString longItem = QString(40, QChar(0x4e70));  // 买 × 40, wider than its column
    const QString longNote = QStringLiteral("早市") + QString(20, QChar(0x83dc));
    auto* item = find<QComboBox>("组合框1");
    item->setFocus();
    typeText(item, longItem);
    QTest::keyClick(item, Qt::Key_Return);
    typeText(find<QLineEdit>("编辑框1"), QStringLiteral("5"));
    QTest::keyClick(find<QLineEdit>("编辑框1"), Qt::Key_Return);
    QTest::keyClick(find<QComboBox>("组合框2"), Qt::Key_Return);
    typeText(find<QLineEdit>("编辑框3"), longNote);
    QTest::keyClick(find<QLineEdit>("编辑框3"), Qt::Key_Return);
    settle();
    ASSERT_EQ(dayModel()->rowCount(), 1);
    EXPECT_EQ(dayModel()->index(0, 2).data(Qt::ToolTipRole).toString(), longItem);
    EXPECT_EQ(dayModel()->index(0, 5).data(Qt::ToolTipRole).toString(), longNote);
    auto* list = find<QTableView>("超级列表框_收支");
    const QString caption = dayModel()->headerData(4, Qt::Horizontal).toString();
    EXPECT_EQ(caption.trimmed(), QStringLiteral("类别"));
    EXPECT_GE(list->horizontalHeader()->sectionSize(4),
              list->horizontalHeader()->fontMetrics().horizontalAdvance(caption));

    // The real box: its title is one short word, the question stands in its text.
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        box->reject();
    });
    showMessageBox(window.get(), {QStringLiteral("您确定要删除此项记录吗？"), kPromptTitle,
                                  ledger::MessageIcon::Question, true});
    EXPECT_LE(title.size(), 3);
    EXPECT_FALSE(title.isEmpty());
}

// The window grows and maximises: the day list, the report, the statistics tables and charts
// and the entry list take the room, while the inputs keep their places.
TEST_F(EverydayUseTest, TheWindowGrowsAndTheListsWithItWhileTheInputsStay) {
    seed(sample::week());
    start();
    const QRect itemPlace = find<QComboBox>("组合框1")->geometry();
    const QRect amountPlace = find<QLineEdit>("编辑框1")->geometry();
    window->resize(1400, 1000);
    settle();
    EXPECT_EQ(window->size(), QSize(1400, 1000));
    EXPECT_EQ(find<QComboBox>("组合框1")->geometry(), itemPlace);
    EXPECT_EQ(find<QLineEdit>("编辑框1")->geometry(), amountPlace);
    EXPECT_EQ(find<QTableView>("超级列表框_收支")->geometry(), QRect(0, 110, 1390, 760));
    EXPECT_EQ(find<QStackedWidget>("选择夹_主")->geometry(), QRect(1, 56, 1393, 920));
    EXPECT_EQ(find<QWidget>("状态条1")->geometry(), QRect(0, 980, 1400, 20));
    EXPECT_EQ(find<QToolBar>("工具条1")->width(), 1400);
    clickToolbar(ToolbarSlot::Query);
    EXPECT_EQ(find<QTableView>("超级列表框_查")->geometry(), QRect(1, 42, 1390, 854));
    clickToolbar(ToolbarSlot::Statistics);
    EXPECT_EQ(find<QTableView>("超级列表框_记录")->width(), 838 + 550);
    EXPECT_GT(find<QWidget>("图表_类别")->width(), 414 + 200);
    EXPECT_GT(find<QTableView>("超级列表框_记录")->height(), 142 + 150);

    // Back to the defined size, everything is where it was.
    window->resize(850, 600);
    settle();
    clickToolbar(ToolbarSlot::Income);
    EXPECT_EQ(find<QTableView>("超级列表框_收支")->geometry(), QRect(0, 110, 840, 360));
    EXPECT_EQ(find<QTableView>("超级列表框_记录")->geometry(), QRect(1, 354, 838, 142));
    // Maximised, as the title bar's button does it.
    window->showMaximized();
    settle();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_GE(find<QTableView>("超级列表框_收支")->width(), window->width() - 10);
}

}  // namespace
}  // namespace ui
