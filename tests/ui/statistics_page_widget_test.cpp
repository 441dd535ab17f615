#include "ui/statistics_page_widget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>
#include <numbers>

#include "ledger/settings/settings_file.h"
#include "tests/ui/window_fixture.h"
#include "ui/bar_chart.h"
#include "ui/donut_chart.h"
#include "ui/lunar_date_box.h"
#include "ui/search_window.h"

namespace ui {
namespace {

using StatisticsPageTest = WindowTest;

// The rows of a table as it shows them.
std::vector<std::vector<std::string>> cells(QAbstractItemModel* m) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < m->columnCount(); ++c)
            rows.back().push_back(u8(m->index(r, c).data().toString()));
    }
    return rows;
}

class StatisticsPage : public StatisticsPageTest {
  protected:
    void SetUp() override {
        seedWeekAndFebruary();
        start();
        clickToolbar(ToolbarSlot::Statistics);
    }
    QTableView* table(const char* name) { return find<QTableView>(name); }
    void clickRow(const char* name, int row) {
        QTableView* v = table(name);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                          v->visualRect(v->model()->index(row, 1)).center());
        settle();
    }
    void showTab(int index) {
        QTabBar* bar = find<QTabWidget>("选择夹_统计")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        settle();
    }
};

TEST_F(StatisticsPage, QuickChoicesFillBothTablesCellByCell) {
    // The page opens on this month.
    EXPECT_EQ(find<LunarDateBox>("农历日期框_统计起")->date(), QDate(2024, 3, 1));
    EXPECT_EQ(table("超级列表框_类别")->model()->rowCount(), 4);
    clickButton("按钮_去年");
    clickButton("按钮_本月");
    EXPECT_EQ(find<LunarDateBox>("农历日期框_统计起")->date(), QDate(2024, 3, 1));
    EXPECT_EQ(find<LunarDateBox>("农历日期框_统计止")->date(), QDate(2024, 3, 31));
    EXPECT_EQ(cells(table("超级列表框_类别")->model()),
              (std::vector<std::vector<std::string>>{
                  {"收入", "工资收入", "2", "7100.00", "99.2%"},
                  {"收入", "其它收入", "2", "60.00", "0.8%"},
                  {"开支", "家庭添置开支", "2", "1498.00", "95.4%"},
                  {"开支", "生活开支", "3", "72.80", "4.6%"},
              }));
    EXPECT_EQ(cells(table("超级列表框_月份")->model()),
              (std::vector<std::vector<std::string>>{
                  {"2024年3月", "7160.00", "1570.80", "5589.20", "5589.20"}}));
    // The charts are read out with their figures.
    EXPECT_EQ(u8(find<QWidget>("图表_类别")->accessibleDescription()),
              "开支按类别：家庭添置开支 1498.00元，占95.4%；生活开支 72.80元，占4.6%");
    EXPECT_EQ(u8(find<QWidget>("图表_月份")->accessibleDescription()),
              "每月收入与开支：2024年3月 收入 7160.00元 开支 1570.80元");

    clickButton("按钮_今年");
    EXPECT_EQ(cells(table("超级列表框_月份")->model()).size(), 12u);
    EXPECT_EQ(cells(table("超级列表框_月份")->model())[1],
              (std::vector<std::string>{"2024年2月", "0.00", "400.00", "-400.00", "-400.00"}));
    EXPECT_EQ(cells(table("超级列表框_月份")->model())[2][4], "5189.20");  // the running balance
    clickButton("按钮_上月");
    EXPECT_EQ(
        cells(table("超级列表框_类别")->model()),
        (std::vector<std::vector<std::string>>{{"开支", "其它开支", "1", "400.00", "100.0%"}}));
    clickButton("按钮_去年");
    EXPECT_EQ(table("超级列表框_类别")->model()->rowCount(), 0);
    EXPECT_EQ(u8(find<QWidget>("图表_类别")->accessibleDescription()), "所选范围内没有开支");
    clickButton("按钮_全部");
    EXPECT_EQ(cells(table("超级列表框_月份")->model()).size(), 2u);  // February and March
}

TEST_F(StatisticsPage, AClickedRowListsItsEntriesAndADoubleClickOpensTheDay) {
    clickButton("按钮_本月");
    clickRow("超级列表框_类别", 3);  // 开支 生活开支
    QTableView* entries = table("超级列表框_记录");
    EXPECT_EQ(cells(entries->model()),
              (std::vector<std::vector<std::string>>{
                  {"2024年3月1日", "开支", "买菜", "36.50元", "生活开支", "青菜豆腐"},
                  {"2024年3月5日", "开支", "买菜", "12.50元", "生活开支", "早市"},
                  {"2024年3月5日", "开支", "买零食", "23.80元", "生活开支", ""},
              }));
    EXPECT_EQ(u8(labelText("标签_记录")), "开支·生活开支：3 条记录（双击打开）");

    // The day page opens in expense mode on 2024-03-05 with 买零食 selected.
    const QPoint at = entries->visualRect(entries->model()->index(2, 2)).center();
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(entries->viewport(), Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(find<QStackedWidget>("选择夹_主")->currentIndex(), 0);
    EXPECT_TRUE(find<QToolButton>("工具条1_2")->isChecked());
    EXPECT_EQ(session->dayPage().ledgerMode(), ledger::LedgerMode::Expense);
    EXPECT_EQ(find<LunarDateBox>("农历日期框1")->date(), QDate(2024, 3, 5));
    const int selected = session->dayPage().dayList().selected();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(u8(dayCell(selected, 2)), "买零食");
    QModelIndexList rows = find<QTableView>("超级列表框_收支")->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), selected);

    // A month lists every entry of it, both modes, in date order.
    clickToolbar(ToolbarSlot::Statistics);
    showTab(1);
    clickRow("超级列表框_月份", 0);
    EXPECT_EQ(table("超级列表框_记录")->model()->rowCount(), 9);
    EXPECT_EQ(u8(labelText("标签_记录")), "2024年3月：9 条记录（双击打开）");
}

// A click on a slice of the donut or on a month's bars lists the entries it stands for, as a
// click on the table's row does; a click in the hole or beside the bars lists nothing.
TEST_F(StatisticsPage, AClickOnASliceOrOnAMonthsBarsListsItsEntries) {
    auto* donut = find<DonutChart>("图表_类别");
    const QRectF ring = donut->ringArea();
    // A point halfway through the ring, `degrees` clockwise from twelve o'clock.
    auto onRing = [&](double degrees, double across = 0.5) {
        const double inner = ring.width() * 0.45 / 2, outer = ring.width() / 2;
        const double r = inner + (outer - inner) * across;
        const double a = degrees * std::numbers::pi / 180;
        return QPointF(ring.center().x() + r * std::sin(a), ring.center().y() - r * std::cos(a))
            .toPoint();
    };
    // 家庭添置开支 takes the first 95.4% of the turn, 生活开支 the rest up to twelve o'clock.
    QTest::mouseClick(donut, Qt::LeftButton, {}, onRing(180));
    settle();
    EXPECT_EQ(u8(labelText("标签_记录")), "开支·家庭添置开支：2 条记录（双击打开）");
    QTest::mouseClick(donut, Qt::LeftButton, {}, onRing(355, 0.9));
    settle();
    EXPECT_EQ(u8(labelText("标签_记录")), "开支·生活开支：3 条记录（双击打开）");
    EXPECT_EQ(table("超级列表框_记录")->model()->rowCount(), 3);
    QTest::mouseClick(donut, Qt::LeftButton, {}, ring.center().toPoint());
    settle();
    EXPECT_EQ(u8(labelText("标签_记录")), "开支·生活开支：3 条记录（双击打开）");

    showTab(1);
    clickButton("按钮_今年");
    auto* bars = find<BarChart>("图表_月份");
    ASSERT_EQ(bars->groups().size(), 12u);
    const QRectF plot = bars->plotArea();
    const double column = plot.width() / 12;
    auto inMonth = [&](int month) {
        return QPointF(plot.left() + column * (month - 0.5), plot.bottom() - 2).toPoint();
    };
    QTest::mouseClick(bars, Qt::LeftButton, {}, inMonth(2));
    settle();
    EXPECT_EQ(u8(labelText("标签_记录")), "2024年2月：1 条记录（双击打开）");
    QTest::mouseClick(bars, Qt::LeftButton, {}, inMonth(3));
    settle();
    EXPECT_EQ(u8(labelText("标签_记录")), "2024年3月：9 条记录（双击打开）");
    QTest::mouseClick(bars, Qt::LeftButton, {}, QPoint(2, 2));  // the title's corner
    settle();
    EXPECT_EQ(u8(labelText("标签_记录")), "2024年3月：9 条记录（双击打开）");
}

// Without a mouse: Tab to a table, arrows to a row, Enter lists it; Enter on an entry opens it.
TEST_F(StatisticsPage, TheKeyboardAloneListsAndOpensEntries) {
    QTableView* months = table("超级列表框_月份");
    showTab(1);
    months->setFocus();
    QTest::keyClick(months, Qt::Key_Home);
    QTest::keyClick(months, Qt::Key_Return);
    settle();
    QTableView* entries = table("超级列表框_记录");
    ASSERT_EQ(entries->model()->rowCount(), 9);
    entries->setFocus();
    QTest::keyClick(entries, Qt::Key_Home);  // the first entry: 2024-03-01 工资
    QTest::keyClick(entries, Qt::Key_Return);
    settle();
    EXPECT_EQ(find<QStackedWidget>("选择夹_主")->currentIndex(), 0);
    EXPECT_EQ(session->dayPage().ledgerMode(), ledger::LedgerMode::Income);
    EXPECT_EQ(find<LunarDateBox>("农历日期框1")->date(), QDate(2024, 3, 1));
    const int selected = session->dayPage().dayList().selected();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(u8(dayCell(selected, 2)), "工资");
}

TEST_F(StatisticsPage, BudgetsAreSetAndTakenAwayKeepingTheCategoriesByteForByte) {
    const QByteArray categories = fileBytes(path("pz.ini"));
    showTab(2);
    auto* category = find<QComboBox>("组合框_预算类别");
    std::vector<std::string> offered;
    for (int i = 0; i < category->count(); ++i) offered.push_back(u8(category->itemText(i)));
    EXPECT_EQ(offered, (std::vector<std::string>{"总预算", "生活开支", "家庭添置开支"}));
    category->setCurrentIndex(1);
    auto* amount = find<QLineEdit>("编辑框_预算");

    // A wrong amount is refused with the reason; nothing is written.
    for (const char* wrong : {"abc", "0", "-5", "1e99", "12abc"}) {
        SCOPED_TRACE(wrong);
        amount->clear();
        QTest::keyClicks(amount, wrong);
        clickButton("按钮_设定预算");
        EXPECT_EQ(u8(labelText("标签_预算提示")),
                  "预算金额应为大于 0、小于 1 亿的数字，如 800 或 1200.50");
        EXPECT_EQ(fileBytes(path("pz.ini")), categories);
    }

    amount->clear();
    amount->setFocus();
    typeText(amount, QStringLiteral("５０"));  // full-width, as an input method may give it
    QTest::keyClick(amount, Qt::Key_Return);
    settle();
    EXPECT_EQ(u8(labelText("标签_预算提示")), "“生活开支”的每月预算已设为 50.00元。");
    EXPECT_EQ(fileBytes(path("pz.ini")),
              categories + QByteArray::fromStdString(sample::gbk("[预算]\r\n生活开支=50.00\r\n")));
    // This month (2024-03 by the window's clock): 72.80 of 50 spent, 22.80 over.
    auto* budgets = find<QTableWidget>("超级列表框_预算");
    ASSERT_EQ(budgets->rowCount(), 1);
    std::vector<std::string> row;
    for (int c = 0; c < 4; ++c) row.push_back(u8(budgets->item(0, c)->text()));
    EXPECT_EQ(row, (std::vector<std::string>{"生活开支", "50.00", "72.80", "超出 22.80"}));
    EXPECT_EQ(u8(budgets->cellWidget(0, 4)->accessibleDescription()),
              "生活开支：预算 50.00元，已用 72.80元，超出 22.80");

    // A settings file that cannot be replaced is named as the reason, and left as it is.
    const QByteArray withBudget = fileBytes(path("pz.ini"));
    QFile::setPermissions(path("pz.ini"), QFile::ReadOwner | QFile::ReadGroup);
    amount->clear();
    QTest::keyClicks(amount, "60");
    clickButton("按钮_设定预算");
    EXPECT_TRUE(labelText("标签_预算提示").startsWith(QStringLiteral("预算未能写入设置文件（")))
        << u8(labelText("标签_预算提示"));
    EXPECT_EQ(fileBytes(path("pz.ini")), withBudget);
    QFile::setPermissions(path("pz.ini"), QFile::ReadOwner | QFile::WriteOwner);

    clickButton("按钮_取消预算");
    EXPECT_EQ(fileBytes(path("pz.ini")),
              categories + QByteArray::fromStdString(sample::gbk("[预算]\r\n")));
    EXPECT_EQ(budgets->rowCount(), 0);
}

TEST_F(StatisticsPage, EnterInTheSearchBoxAsksForASearch) {
    auto* page = window->findChild<StatisticsPageWidget*>();
    QSignalSpy asked(page, &StatisticsPageWidget::searchRequested);
    auto* box = find<QLineEdit>("编辑框_搜索");
    EXPECT_EQ(u8(box->placeholderText()), "搜索全部记录");
    box->setFocus();
    typeText(box, QStringLiteral("买菜"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(u8(asked[0][0].toString()), "买菜");
    // The window's search window answers it: the week's two 买菜 entries.
    settle();
    auto* search = window->findChild<SearchWindow*>();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(u8(find<QLineEdit>("搜索_文字")->text()), "买菜");
    EXPECT_EQ(u8(find<QLabel>("搜索_合计")->text()), "共 2 条，收入 0.00元，开支 49.00元");
}

// March's 生活开支 stands at 72.80 against a budget of 80: the add that takes it past says so on
// the day total, without a message box, and the next add does not say it again.
TEST_F(StatisticsPageTest, TheDayTotalSaysOnceWhenAnAddGoesOverBudget) {
    seed(sample::week());
    ASSERT_TRUE(ledger::writeProfileString(*store::systemFileAccess(), nativePath("pz.ini"),
                                           sample::gbk("预算"), sample::gbk("生活开支"), "80"));
    start();
    clickToolbar(ToolbarSlot::Expense);
    auto* total = find<QLabel>("标签3");
    ASSERT_EQ(u8(find<QComboBox>("组合框2")->currentText()), "生活开支");
    addByKeys(QStringLiteral("面包"), QStringLiteral("5"));  // 77.80: within
    EXPECT_FALSE(total->property("overBudget").toBool());
    EXPECT_TRUE(total->toolTip().isEmpty());
    addByKeys(QStringLiteral("牛奶"), QStringLiteral("5.65"));  // 83.45: 3.45 over
    EXPECT_TRUE(total->property("overBudget").toBool());
    EXPECT_EQ(u8(total->toolTip()), "本月生活开支已超出预算 3.45元");
    EXPECT_EQ(u8(total->accessibleDescription()), "本月生活开支已超出预算 3.45元");
    EXPECT_EQ(total->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(messages.empty());
    addByKeys(QStringLiteral("鸡蛋"), QStringLiteral("8"));  // still over: not told again
    EXPECT_FALSE(total->property("overBudget").toBool());
    EXPECT_TRUE(total->toolTip().isEmpty());
    EXPECT_EQ(total->accessibleDescription(), total->text());
    EXPECT_EQ(storedCount(), 12);
}

}  // namespace
}  // namespace ui
