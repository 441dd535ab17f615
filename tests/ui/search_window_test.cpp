#include "ui/search_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolBar>

#include "tests/ui/window_fixture.h"
#include "ui/lunar_date_box.h"

namespace ui {
namespace {

class SearchWindowTest : public WindowTest {
  protected:
    // The sample week, the window started on 2024-03-05 in income mode.
    void startOnTheWeek() {
        seed(sample::week());
        start();
    }
    // Ctrl+F on the main window, as the user presses it on any page.
    SearchWindow* pressCtrlF() {
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
        settle();
        return find<SearchWindow>("搜索窗口");
    }
    QLineEdit* input(const char* name) { return find<QLineEdit>(name); }
    void typeInto(const char* name, const QString& text) {
        QLineEdit* e = input(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        typeText(e, text);
    }
    void pressEnterIn(const char* name) {
        QTest::keyClick(input(name), Qt::Key_Return);
        settle();
    }
    QTableView* resultList() { return find<QTableView>("搜索_结果"); }
    // The result list's rows as their item and date cells, "买菜 2024年3月5日".
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        QAbstractItemModel* m = resultList()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            out.push_back(u8(m->index(r, 2).data().toString() + QLatin1Char(' ') +
                             m->index(r, 0).data().toString()));
        }
        return out;
    }
    std::string summary() { return u8(labelText("搜索_合计")); }
};

TEST_F(SearchWindowTest, CtrlFOnAnyPageOpensItAndEnterListsTheMatchesNewestFirst) {
    startOnTheWeek();
    clickToolbar(ToolbarSlot::Query);
    SearchWindow* search = pressCtrlF();
    ASSERT_TRUE(search->isVisible());
    EXPECT_FALSE(search->isModal());
    EXPECT_EQ(QApplication::focusWidget(), input("搜索_文字"));
    typeText(input("搜索_文字"), QStringLiteral("买菜　"));  // a trailing full-width space
    pressEnterIn("搜索_文字");

    QAbstractItemModel* m = resultList()->model();
    const char* headers[] = {"日期", "收支", "项目", "金额", "类别", "备注", "账户"};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(u8(m->headerData(c, Qt::Horizontal).toString()), headers[c]);
    }
    ASSERT_EQ(m->rowCount(), 2);
    const char* first[] = {"2024年3月5日", "开支", "买菜", "12.50元", "生活开支", "早市", "现金"};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(u8(m->index(0, c).data().toString()), first[c]) << c;
    EXPECT_EQ(u8(m->index(1, 0).data().toString()), "2024年3月1日");
    EXPECT_EQ(summary(), "共 2 条，收入 0.00元，开支 49.00元");
    // The summary is read out, not only seen.
    EXPECT_EQ(u8(find<QLabel>("搜索_合计")->accessibleDescription()), summary());

    // A category's text is found too, and the list says what both kinds add up to.
    typeInto("搜索_文字", QStringLiteral("收入"));
    clickButton("搜索_按钮");
    EXPECT_EQ(rows(), (std::vector<std::string>{"工资 2024年3月5日", "打牌赢钱 2024年3月5日",
                                                "路上捡钱 2024年3月5日", "工资 2024年3月1日"}));
    EXPECT_EQ(summary(), "共 4 条，收入 7160.00元，开支 0.00元");
}

TEST_F(SearchWindowTest, TheAmountDateAndKindLimitsNarrowTheList) {
    startOnTheWeek();
    pressCtrlF();
    typeInto("搜索_金额从", QStringLiteral("１０"));  // a Chinese input method's full-width digits
    typeInto("搜索_金额到", QStringLiteral("300"));
    typeInto("搜索_日期从", QStringLiteral("2024-3-3"));
    typeInto("搜索_日期到", QStringLiteral("2024年3月5日"));
    pressEnterIn("搜索_日期到");
    EXPECT_EQ(rows(), (std::vector<std::string>{"工资 2024年3月5日", "买零食 2024年3月5日",
                                                "打牌赢钱 2024年3月5日", "路上捡钱 2024年3月5日",
                                                "买菜 2024年3月5日"}));
    auto* kind = find<QComboBox>("搜索_收支");
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);  // 收入: choosing a kind searches at once
    settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"工资 2024年3月5日", "打牌赢钱 2024年3月5日",
                                                "路上捡钱 2024年3月5日"}));
    EXPECT_EQ(summary(), "共 3 条，收入 360.00元，开支 0.00元");
}

// A limit that cannot be read is marked and named, nothing is searched, and the list keeps what
// it showed; every input keeps what the user typed.
TEST_F(SearchWindowTest, AnUnreadableLimitIsNamedAndTheListStays) {
    startOnTheWeek();
    pressCtrlF();
    typeText(input("搜索_文字"), QStringLiteral("买"));
    pressEnterIn("搜索_文字");
    const std::vector<std::string> before = rows();
    ASSERT_EQ(before.size(), 5u);
    struct Case {
        const char* input;
        QString text;
        const char* marked;
        const char* says;
    };
    const Case cases[] = {
        {"搜索_金额从", QStringLiteral("十块"), "搜索_金额从", "金额应为数字：十块"},
        {"搜索_金额从", QStringLiteral("1e50"), "搜索_金额从", "金额应为数字：1e50"},
        {"搜索_金额到", QStringLiteral("5"), "搜索_金额到", "金额范围的终点小于起点"},
        {"搜索_日期从", QStringLiteral("2024-2-30"), "搜索_日期从", "日期无法识别：2024-2-30"},
        {"搜索_日期到", QStringLiteral("2024-3-1"), "搜索_日期到", "结束日期早于开始日期"},
        {"搜索_文字", QStringLiteral("买😀"), "搜索_文字", "搜索文字含有账本无法记录的字符"},
    };
    // Each case keeps the inputs of the ones before, with the earlier faults put right.
    const std::pair<const char*, QString> fixes[] = {
        {"搜索_金额从", QStringLiteral("10")},
        {"搜索_金额从", QStringLiteral("10")},
        {"搜索_金额到", QString()},
        {"搜索_日期从", QStringLiteral("2024-3-3")},
        {"搜索_日期到", QString()},
        {"搜索_文字", QStringLiteral("买")},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.says);
        typeInto(c.input, c.text);
        pressEnterIn(c.input);
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(input(c.input)->text(), c.text);
        EXPECT_TRUE(input(c.marked)->property("missing").toBool());
        EXPECT_NE(summary().find(c.says), std::string::npos) << summary();
        EXPECT_EQ(QApplication::focusWidget(), input(c.marked));
        typeInto(fixes[i].first, fixes[i].second);
    }
    pressEnterIn("搜索_文字");
    EXPECT_FALSE(input("搜索_文字")->property("missing").toBool());
    EXPECT_EQ(rows(), (std::vector<std::string>{"买衣服 2024年3月6日", "买零食 2024年3月5日",
                                                "买菜 2024年3月5日", "买家电 2024年3月3日"}));
}

TEST_F(SearchWindowTest, DoubleClickOpensTheDayPageOnTheEntryInItsMode) {
    startOnTheWeek();
    clickToolbar(ToolbarSlot::Settings);
    SearchWindow* search = pressCtrlF();
    search->searchFor(QStringLiteral("春装"));
    ASSERT_EQ(rows(), (std::vector<std::string>{"买衣服 2024年3月6日"}));
    QTableView* v = resultList();
    const QPoint p = v->visualRect(v->model()->index(0, 2)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);  // a double-click's first press
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
    settle();

    EXPECT_EQ(find<QStackedWidget>("选择夹_主")->currentIndex(), 0);
    EXPECT_TRUE(
        find<QToolBar>("工具条1")->actions()[static_cast<int>(ToolbarSlot::Expense)]->isChecked());
    EXPECT_EQ(session->dayPage().ledgerMode(), ledger::LedgerMode::Expense);
    EXPECT_EQ(find<LunarDateBox>("农历日期框1")->date(), QDate(2024, 3, 6));
    const int selected = session->dayPage().dayList().selected();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(u8(dayCell(selected, 2)), "买衣服");
    EXPECT_EQ(u8(dayCell(selected, 5)), "春装");

    // Enter on a found entry opens it the same way, back in income mode.
    search->searchFor(QStringLiteral("加班"));
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Return);
    settle();
    EXPECT_TRUE(
        find<QToolBar>("工具条1")->actions()[static_cast<int>(ToolbarSlot::Income)]->isChecked());
    EXPECT_EQ(find<LunarDateBox>("农历日期框1")->date(), QDate(2024, 3, 5));
    ASSERT_GE(session->dayPage().dayList().selected(), 0);
    EXPECT_EQ(u8(dayCell(session->dayPage().dayList().selected(), 5)), "加班费");
}

// Another instance's entries are not told to this one: the next search reads them from the file.
TEST_F(SearchWindowTest, ASearchFindsWhatAnotherInstanceAddedMeanwhile) {
    startOnTheWeek();
    pressCtrlF()->searchFor(QStringLiteral("冰箱"));
    EXPECT_EQ(summary(), "共 0 条，收入 0.00元，开支 0.00元");
    {
        store::RecordStore other;
        ASSERT_TRUE(other.open(nativePath("Database.edb")));
        ASSERT_TRUE(sample::append(
            other, {false, 2024, 3, 7, "09时00分", "买冰箱", 2999, "", "家庭添置开支"}));
        other.close();
    }
    pressEnterIn("搜索_文字");
    EXPECT_EQ(rows(), (std::vector<std::string>{"买冰箱 2024年3月7日"}));
    EXPECT_EQ(summary(), "共 1 条，收入 0.00元，开支 2999.00元");
}

TEST_F(SearchWindowTest, TheListFollowsTheEntriesThisWindowAdds) {
    startOnTheWeek();
    SearchWindow* search = pressCtrlF();
    search->searchFor(QStringLiteral("买菜"));
    ASSERT_EQ(rows().size(), 2u);
    clickToolbar(ToolbarSlot::Expense);
    addByKeys(QStringLiteral("买菜"), QStringLiteral("8"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"买菜 2024年3月5日", "买菜 2024年3月5日",
                                                "买菜 2024年3月1日"}));
    EXPECT_EQ(summary(), "共 3 条，收入 0.00元，开支 57.00元");

    // Closed meanwhile, the window shows the ledger as it is when it opens again.
    QTest::keyClick(search, Qt::Key_Escape);
    ASSERT_FALSE(search->isVisible());
    addByKeys(QStringLiteral("买菜"), QStringLiteral("1"));
    ASSERT_EQ(storedCount(), 11);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(pressCtrlF()->isVisible());
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(summary(), "共 4 条，收入 0.00元，开支 58.00元");
}

TEST_F(SearchWindowTest, EveryInputAndTheResultsHaveScreenReaderNames) {
    startOnTheWeek();
    SearchWindow* search = pressCtrlF();
    for (QWidget* w : search->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QPushButton*>(w) || qobject_cast<QTableView*>(w)) {
            if (w->parent() != search) continue;  // a drop-down's own inner parts
            EXPECT_FALSE(w->accessibleName().isEmpty()) << u8(w->objectName());
        }
    }
    EXPECT_FALSE(find<QLabel>("搜索_合计")->accessibleName().isEmpty());
}

// Many matches: the list holds every hit but whole entries only for the pages it shows. The
// first page is there with the result; a page scrolled to is read in its turn and then shown, and
// only the last few pages shown are kept.
TEST_F(SearchWindowTest, ManyMatchesAreShownAPageAtATime) {
    constexpr int kMatches = 500;
    std::vector<sample::Entry> entries;
    for (int i = 0; i < kMatches; ++i) {
        // Dates rise with i, so the list shows i from the last down; the amount names i.
        entries.push_back({false, 2022 + i / 336, (i % 336) / 28 + 1, i % 28 + 1, "08时05分",
                           "翻页", static_cast<float>(i + 1), "", "生活开支"});
    }
    seed(entries);
    start();
    pressCtrlF();
    typeText(input("搜索_文字"), QStringLiteral("翻页"));
    pressEnterIn("搜索_文字");
    auto* model = qobject_cast<SearchResultModel*>(resultList()->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), kMatches);
    EXPECT_EQ(model->pagesHeld(), 1u);
    const auto amountAt = [&](int row) { return u8(model->index(row, 3).data().toString()); };
    EXPECT_EQ(amountAt(0), "500.00元");
    EXPECT_EQ(amountAt(199), "301.00元");
    // Row 450 is on the third page: empty until its page has been read.
    EXPECT_EQ(amountAt(450), "");
    settle();
    EXPECT_EQ(amountAt(450), "50.00元");
    EXPECT_EQ(model->pagesHeld(), 2u);
    EXPECT_EQ(summary(), "共 500 条，收入 0.00元，开支 125250.00元");

    // Every row right after its page came, and never more than a few pages held.
    for (int row = kMatches - 1; row >= 0; --row) {
        if (amountAt(row).empty()) settle();
        ASSERT_EQ(amountAt(row), std::to_string(kMatches - row) + ".00元") << row;
    }
    EXPECT_LE(model->pagesHeld(), 8u);
}

}  // namespace
}  // namespace ui
