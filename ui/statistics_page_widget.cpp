/*
 * Shows ledger totals over a chosen date range and account in several tabs: by category with an
 * expense donut, by month with bars, this month's budgets with a form, and a month-by-category
 * grid, plus a list of the entries behind a clicked row, cell, slice or bar. Every change of
 * dates, account or visibility goes through scheduleRefresh, which merges bursts into one deferred
 * refresh. That refresh queues refreshNow through session_.readInTurn. refreshNow freezes the
 * range and account into shownRange_ and shownAccount_, so the grid, the entry list and printing
 * all match what is on screen. The grid is computed only while its tab is shown.
 */
#include "ui/statistics_page_widget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "ledger/entries/value_texts.h"
#include "ledger/insight/budgets.h"
#include "ui/account_box.h"
#include "ui/bar_chart.h"
#include "ui/controls.h"
#include "ui/donut_chart.h"
#include "ui/gbk_text.h"
#include "ui/lunar_calendar.h"
#include "ui/lunar_date_box.h"
#include "ui/print_actions.h"
#include "ui/report_documents.h"
#include "ui/text_table_model.h"

namespace ui {
namespace {

// The order is the buttons' order from left to right. kAll must stay last, because the count is
// taken from it and chooseQuickRange's default case handles it.
enum QuickRange { kThisMonth, kLastMonth, kThisYear, kLastYear, kAll };
constexpr int kQuickRangeCount = kAll + 1;
// The quick choices' buttons from this x on, one each this far apart; the search box takes the
// rest of their row.
constexpr int kQuickRangeLeft = 466;
// With five buttons 41 apart from 466, the fixed part of the row ends at 466 + 5 × 41 = 671, and
// the search box starts 4 pixels further on.
constexpr int kQuickRangeStep = 41;
// The page's size in the defined window, for which the places below are given.
constexpr int kDefinedWidth = 843;
// resizeEvent adds only the amount by which the page exceeds these sizes; below them nothing
// shrinks.
constexpr int kDefinedHeight = 520;

// Pixel widths, one per column of the category, month and entry tables; each length matches the
// column count passed to makeTable.
constexpr int kCategoryWidths[] = {44, 130, 50, 100, 60};
constexpr int kMonthWidths[] = {100, 80, 80, 80, 80};
constexpr int kEntryWidths[] = {110, 44, 170, 90, 120, 200};
// The month grid's columns before the months: 收支 and 类别.
constexpr int kGridLeadColumns = 2;
// A chart is laid out this wide (in the screen's pixels) and in these proportions for the paper.
constexpr double kPrintedChartWidth = 760;
// A width of 760 at aspect 2 lays a chart out at 760 × 380 before it is scaled into the printed
// rectangle.
constexpr double kPrintedChartAspect = 2.0;
// Set only on bars of budgets that are over, so their chunk is red while the other bars keep the
// skin's look.
const QString kOverBudgetBar = QStringLiteral(
    "QProgressBar { border: 1px solid rgb(140,140,140); background: white; text-align: center; }"
    "QProgressBar::chunk { background: rgb(210,60,50); }");

// A budget past this is a typing slip; a 32-bit float still holds it to the fen.
constexpr double kLargestBudget = 1e8;

// Amounts as the tables show them: two decimals, no unit.
QString money(double x) { return fromGbk(ledger::formatNumber(x, 2)); }
// Used in captions and spoken descriptions, which take the ledger's amount text rather than bare
// decimals.
QString yuan(double x) { return fromGbk(ledger::amountText(x)); }

ledger::Date toDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

// Converts each GBK cell of a ledger row into a QString, keeping their order.
QStringList texts(const std::vector<std::string>& gbk) {
    QStringList out;
    for (const std::string& t : gbk) out << fromGbk(t);
    return out;
}

QTableView* makeTable(QWidget* parent, const char* name, TextTableModel* model, const int* widths,
                      int columns, const QString& accessible) {
    // Every table made here gets rows 18 pixels high.
    QTableView* v = makeList(parent, name, model, widths, columns, 18);
    v->setAccessibleName(accessible);
    return v;
}

void setUpChart(QWidget* chart, const char* name, const QString& accessible) {
    chart->setObjectName(QString::fromUtf8(name));
    chart->setAccessibleName(accessible);
    chart->setFocusPolicy(Qt::StrongFocus);  // so a screen reader's user can reach its description
}

}  // namespace

StatisticsPageWidget::StatisticsPageWidget(ledger::Session& session, std::function<QDate()> today,
                                           QWidget* parent)
    : QWidget(parent),
      session_(session),
      source_(session.entrySource()),
      categories_(session.categories()),
      today_(std::move(today)) {
    setUpPage(this, "统");
    // The controls must exist before chooseQuickRange sets the date boxes, whose dateChanged
    // schedules the first refresh.
    buildControls();
    // The page opens on this month, the question asked most.
    chooseQuickRange(kThisMonth);
}

void StatisticsPageWidget::buildControls() {
    buildRangeRow();
    buildSearchBox();
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("选择夹_统计"));
    // These base geometries are the numbers resizeEvent adds its extra room to, so the two must be
    // changed together.
    tabs_->setGeometry(1, 38, 838, 290);
    tabs_->setAccessibleName(QStringLiteral("统计"));
    buildCategoryTab();
    buildMonthTab();
    buildBudgetTab();
    buildYearTab();
    buildEntryList();
    // Runs after all four views exist, since it connects and filters each of them.
    bindTables();
    // The account filter at the page's foot, left of the print buttons; the tables and charts
    // follow it (the budgets are the household's).
    makeLabel(this, "标签_统计账户", QStringLiteral("账户"), {7, 498, 28, 22});
    accountBox_ = new AccountBox([this] { return session_.accounts(); }, this);
    accountBox_->setObjectName(QStringLiteral("组合框_统计账户"));
    accountBox_->setGeometry(38, 498, 150, 22);
    // activated fires on the user's pick, even of the same account; scheduleRefresh merges
    // repeats.
    connect(accountBox_, &QComboBox::activated, this, &StatisticsPageWidget::scheduleRefresh);
    // The print buttons build their document from whichever tab is current when printing, and pass
    // each outcome on as this widget's printOutcome signal.
    placeAtPageFoot(makePrintButtons(
        this, this,
        {[this] { return std::optional<ReportDocument>(printedDocument()); },
         [this]() -> store::FileAccess& { return session_.files(); },
         QStringLiteral("收支统计.pdf"),
         [this](const QString& text, bool error) { emit printOutcome(text, error); }}));
}

void StatisticsPageWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!entryView_) return;  // not yet built
    // Beyond the defined size the tables and charts share the room: the width half to each side
    // of a tab, the height half to the tabs and half to the entry list. The range row, the
    // budget form and the captions keep their places.
    const int dw = std::max(0, width() - kDefinedWidth);
    const int dh = std::max(0, height() - kDefinedHeight);
    // For a page of 1000 × 620: dw = 157 and dh = 100, so left = 78, right = 79, upper = 50 and
    // lower = 50. An odd difference gives its extra pixel to the right or lower share.
    const int left = dw / 2, right = dw - dw / 2, upper = dh / 2, lower = dh - dh / 2;
    // This is the same x as in buildSearchBox, so the search box still starts just past the last
    // quick button and widens by the whole dw.
    const int x = kQuickRangeLeft + kQuickRangeCount * kQuickRangeStep;
    searchBox_->setGeometry(x + 4, 8, 838 - x - 4 + dw, 24);
    tabs_->setGeometry(1, 38, 838 + dw, 290 + upper);
    categoryView_->setGeometry(2, 2, 410 + left, 256 + upper);
    donutView_->setGeometry(416 + left, 2, 414 + right, 256 + upper);
    monthView_->setGeometry(2, 2, 440 + left, 256 + upper);
    barsView_->setGeometry(446 + left, 2, 384 + right, 256 + upper);
    // The budget table keeps its width because the budget form sits beside it at fixed places.
    budgetView_->setGeometry(2, 2, 560, 256 + upper);
    entriesCaption_->move(4, 330 + upper);
    // The totals caption moves by the full extra width, so it stays against the page's right edge.
    totalsCaption_->move(566 + dw, 330 + upper);
    entryView_->setGeometry(1, 354 + upper, 838 + dw, 142 + lower);
}

void StatisticsPageWidget::buildRangeRow() {
    makeLabel(this, "标签_统计起", QStringLiteral("起始"), {7, 8, 26, 24});
    startBox_ = makeDateBox(this, "农历日期框_统计起", QStringLiteral("统计起始日期"),
                            {34, 8, 196, 24}, font());
    makeLabel(this, "标签_统计止", QStringLiteral("终止"), {236, 8, 26, 24});
    endBox_ = makeDateBox(this, "农历日期框_统计止", QStringLiteral("统计终止日期"),
                          {263, 8, 196, 24}, font());
    // Both boxes feed scheduleRefresh, so setting both dates in setDates yields a single refresh,
    // not two.
    connect(startBox_, &LunarDateBox::dateChanged, this, &StatisticsPageWidget::scheduleRefresh);
    connect(endBox_, &LunarDateBox::dateChanged, this, &StatisticsPageWidget::scheduleRefresh);

    const struct {
        const char* name;
        QString text;
        QuickRange range;
    } kQuick[] = {{"按钮_本月", QStringLiteral("本月"), kThisMonth},
                  {"按钮_上月", QStringLiteral("上月"), kLastMonth},
                  {"按钮_今年", QStringLiteral("今年"), kThisYear},
                  {"按钮_去年", QStringLiteral("去年"), kLastYear},
                  {"按钮_全部", QStringLiteral("全部"), kAll}};
    // Fails to compile if a QuickRange is added without a button here; the search box's x depends
    // on this count.
    static_assert(std::extent_v<decltype(kQuick)> == kQuickRangeCount);
    int x = kQuickRangeLeft;
    for (const auto& q : kQuick) {
        QPushButton* b = makeButton(this, q.name, q.text, {x, 8, 38, 24});
        // The range is copied so that each button's lambda keeps its own value.
        const QuickRange range = q.range;
        connect(b, &QPushButton::clicked, this, [this, range] { chooseQuickRange(range); });
        x += kQuickRangeStep;
    }
}

void StatisticsPageWidget::buildSearchBox() {
    // The rest of the row after the quick choices.
    const int x = kQuickRangeLeft + kQuickRangeCount * kQuickRangeStep;
    searchBox_ = new QLineEdit(this);
    searchBox_->setObjectName(QStringLiteral("编辑框_搜索"));
    searchBox_->setPlaceholderText(QStringLiteral("搜索全部记录"));
    searchBox_->setAccessibleName(QStringLiteral("搜索全部记录"));
    searchBox_->setGeometry(x + 4, 8, 838 - x - 4, 24);
    connect(searchBox_, &QLineEdit::returnPressed, this,
            [this] { emit searchRequested(searchBox_->text()); });
}

void StatisticsPageWidget::buildCategoryTab() {
    // By category: the table and the donut of expense.
    auto* byCategory = new QWidget(tabs_);
    categoryModel_ =
        new TextTableModel({QStringLiteral("收支"), QStringLiteral("类别"), QStringLiteral("笔数"),
                            QStringLiteral("金额"), QStringLiteral("占比")},
                           {false, false, true, true, true}, this);
    categoryView_ = makeTable(byCategory, "超级列表框_类别", categoryModel_, kCategoryWidths, 5,
                              QStringLiteral("按类别统计"));
    categoryView_->setAccessibleDescription(QStringLiteral("单击一行，下方列出该类别的记录"));
    categoryView_->setGeometry(2, 2, 410, 256);
    donutView_ = new DonutChart(QStringLiteral("开支构成"), QStringLiteral("所选范围内没有开支"),
                                byCategory);
    setUpChart(donutView_, "图表_类别", QStringLiteral("开支构成图"));
    // Slice indexes follow sliceCategories_, not the table's rows, since the donut leaves out
    // income and non-positive rows. An index outside it is ignored.
    connect(donutView_, &DonutChart::sliceClicked, this, [this](int index) {
        if (index < 0 || static_cast<size_t>(index) >= sliceCategories_.size()) return;
        const std::string category = sliceCategories_[static_cast<size_t>(index)];
        // `false` picks the expense entries of that category, matching the donut, which shows
        // expense only.
        listEntries({ledger::EntryPick::Kind::Category, false, category},
                    QStringLiteral("开支·") + fromGbk(category));
    });
    donutView_->setGeometry(416, 2, 414, 256);
    tabs_->addTab(byCategory, QStringLiteral("按类别"));
}

void StatisticsPageWidget::buildMonthTab() {
    // By month: the table and the bars of income and expense.
    auto* byMonth = new QWidget(tabs_);
    monthModel_ =
        new TextTableModel({QStringLiteral("月份"), QStringLiteral("收入"), QStringLiteral("开支"),
                            QStringLiteral("净收入"), QStringLiteral("结余")},
                           {false, true, true, true, true}, this);
    monthView_ = makeTable(byMonth, "超级列表框_月份", monthModel_, kMonthWidths, 5,
                           QStringLiteral("按月份统计"));
    monthView_->setAccessibleDescription(QStringLiteral("单击一行，下方列出该月的记录"));
    monthView_->setGeometry(2, 2, 440, 256);
    barsView_ = new BarChart(QStringLiteral("每月收支"),
                             {{QStringLiteral("收入"), QColor(0, 150, 70)},
                              {QStringLiteral("开支"), QColor(210, 60, 50)}},
                             QStringLiteral("所选范围内没有记录"), byMonth);
    setUpChart(barsView_, "图表_月份", QStringLiteral("每月收支图"));
    // There is one bar group per byMonth row, in the same order, so the group index is a row index
    // there.
    connect(barsView_, &BarChart::groupClicked, this, [this](int index) {
        if (index < 0 || static_cast<size_t>(index) >= statistics_.byMonth.size()) return;
        const ledger::MonthTotal& row = statistics_.byMonth[static_cast<size_t>(index)];
        listEntries({ledger::EntryPick::Kind::Month, false, {}, row.year, row.month},
                    fromGbk(ledger::monthText(row.year, row.month)));
    });
    barsView_->setGeometry(446, 2, 384, 256);
    tabs_->addTab(byMonth, QStringLiteral("按月份"));
}

void StatisticsPageWidget::buildBudgetTab() {
    // This month's budgets and the form that sets them.
    auto* budgets = new QWidget(tabs_);
    // Built as a QTableWidget so that refreshBudgets can place a QProgressBar widget in each row's
    // fifth column.
    budgetView_ = new QTableWidget(0, 5, budgets);
    budgetView_->setObjectName(QStringLiteral("超级列表框_预算"));
    budgetView_->setHorizontalHeaderLabels({QStringLiteral("类别"), QStringLiteral("预算"),
                                            QStringLiteral("本月已用"), QStringLiteral("剩余"),
                                            QStringLiteral("进度")});
    budgetView_->setAccessibleName(QStringLiteral("本月预算"));
    budgetView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    budgetView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    budgetView_->setSelectionMode(QAbstractItemView::SingleSelection);
    budgetView_->verticalHeader()->hide();
    budgetView_->verticalHeader()->setDefaultSectionSize(20);
    budgetView_->horizontalHeader()->setFixedHeight(20);
    budgetView_->horizontalHeader()->setStretchLastSection(true);
    // The first four columns get fixed widths (110 for the name, 90 for each amount); the progress
    // column stretches over the rest.
    for (int c = 0; c < 4; ++c)
        budgetView_->horizontalHeader()->resizeSection(c, c == 0 ? 110 : 90);
    budgetView_->setGeometry(2, 2, 560, 256);
    makeLabel(budgets, "标签_预算类别", QStringLiteral("类别"), {572, 8, 40, 24});
    budgetCategory_ = makeCombo(budgets, "组合框_预算类别", false, {614, 8, 210, 24});
    budgetCategory_->setAccessibleName(QStringLiteral("预算类别"));
    makeLabel(budgets, "标签_预算金额", QStringLiteral("每月"), {572, 40, 40, 24});
    budgetAmount_ = new QLineEdit(budgets);
    budgetAmount_->setObjectName(QStringLiteral("编辑框_预算"));
    budgetAmount_->setGeometry(614, 40, 180, 24);
    budgetAmount_->setAccessibleName(QStringLiteral("每月预算金额"));
    // Twelve characters are enough for any amount under kLargestBudget with decimals.
    budgetAmount_->setMaxLength(12);
    makeLabel(budgets, "标签_预算元", QStringLiteral("元"), {798, 40, 20, 24});
    auto* set =
        makeButton(budgets, "按钮_设定预算", QStringLiteral("设定预算"), {614, 72, 100, 24});
    auto* clear =
        makeButton(budgets, "按钮_取消预算", QStringLiteral("取消预算"), {724, 72, 100, 24});
    budgetMessage_ = makeLabel(budgets, "标签_预算提示", QString(), {572, 104, 256, 120});
    budgetMessage_->setWordWrap(true);
    budgetMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(set, &QPushButton::clicked, this, [this] { setBudget(false); });
    connect(clear, &QPushButton::clicked, this, [this] { setBudget(true); });
    connect(budgetAmount_, &QLineEdit::returnPressed, this, [this] { setBudget(false); });
    // Choosing another category refills the amount box with that category's stored budget, or
    // empties it when there is none.
    connect(budgetCategory_, &QComboBox::currentIndexChanged, this,
            &StatisticsPageWidget::showBudgetForm);
    tabs_->addTab(budgets, QStringLiteral("本月预算"));
}

void StatisticsPageWidget::buildYearTab() {
    auto* year = new QWidget(tabs_);
    // Starts without columns. Only one width is applied here; showMonthGrid sets the headers, rows
    // and every column's width once the grid is computed.
    yearModel_ = new TextTableModel({}, {}, this);
    yearView_ = makeTable(year, "超级列表框_年度", yearModel_, kCategoryWidths, 1,
                          QStringLiteral("年度收支表"));
    yearView_->setAccessibleDescription(
        QStringLiteral("各月为列、各类别为行，含合计与净收入；单击一格或按回车，下方列出其记录"));
    // Single cells are selectable because a click on a cell picks a category and a month together.
    yearView_->setSelectionBehavior(QAbstractItemView::SelectItems);
    yearView_->horizontalHeader()->setStretchLastSection(false);
    yearView_->setGeometry(2, 2, 828, 256);
    tabs_->addTab(year, QStringLiteral("年度"));
    // Switching to the grid tab computes the grid if the last refresh left it stale, queued behind
    // other ledger reads like any other walk.
    connect(tabs_, &QTabWidget::currentChanged, this, [this, year] {
        if (tabs_->currentWidget() == year && gridStale_) {
            session_.readInTurn([this](ledger::EntrySource&) { showMonthGrid(); });
        }
    });
}

void StatisticsPageWidget::buildEntryList() {
    // The entries of a clicked category or month.
    entriesCaption_ = makeLabel(this, "标签_记录", QStringLiteral("单击类别或月份，在此列出其记录"),
                                {4, 330, 560, 22});
    totalsCaption_ = makeLabel(this, "标签_合计", QString(), {566, 330, 272, 22});
    totalsCaption_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    entryModel_ =
        new TextTableModel({QStringLiteral("日期"), QStringLiteral("收支"), QStringLiteral("项目"),
                            QStringLiteral("金额"), QStringLiteral("类别"), QStringLiteral("备注")},
                           {false, false, false, true, false, false}, this);
    entryView_ = makeTable(this, "超级列表框_记录", entryModel_, kEntryWidths, 6,
                           QStringLiteral("所选记录"));
    entryView_->setAccessibleDescription(QStringLiteral("双击一条记录，在收支页打开它"));
    entryView_->setGeometry(1, 354, 838, 142);
}

void StatisticsPageWidget::bindTables() {
    connect(categoryView_, &QTableView::clicked, this, &StatisticsPageWidget::listRowEntries);
    connect(monthView_, &QTableView::clicked, this, &StatisticsPageWidget::listRowEntries);
    connect(yearView_, &QTableView::clicked, this, &StatisticsPageWidget::listCellEntries);
    connect(entryView_, &QTableView::doubleClicked, this, &StatisticsPageWidget::openListed);
    // Enter does from the keyboard what the mouse does: lists a row's entries, opens an entry.
    for (QTableView* v : {categoryView_, monthView_, yearView_, entryView_}) {
        // One filter serves all four tables; eventFilter tells them apart by the watched object.
        v->installEventFilter(this);
    }
}

// Enter on a table with a current index does what a click (or a double-click on the entry list)
// would do, and is consumed. Every other key, and Enter with no current index, passes on.
bool StatisticsPageWidget::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        auto* view = qobject_cast<QTableView*>(watched);
        if (view && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
            view->currentIndex().isValid()) {
            if (view == entryView_) {
                openListed(view->currentIndex());
            } else if (view == yearView_) {
                listCellEntries(view->currentIndex());
            } else {
                listRowEntries(view->currentIndex());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void StatisticsPageWidget::listRowEntries(const QModelIndex& at) {
    const size_t r = static_cast<size_t>(at.row());
    // One slot serves both tables, so the model says which one was clicked. The row bound keeps
    // the index within the current statistics_.
    if (at.model() == categoryModel_ && r < statistics_.byCategory.size()) {
        const ledger::CategoryTotal& row = statistics_.byCategory[r];
        listEntries(
            {ledger::EntryPick::Kind::Category, row.income, row.category},
            fromGbk(ledger::kindText(row.income)) + QStringLiteral("·") + fromGbk(row.category));
    } else if (at.model() == monthModel_ && r < statistics_.byMonth.size()) {
        const ledger::MonthTotal& row = statistics_.byMonth[r];
        listEntries({ledger::EntryPick::Kind::Month, false, {}, row.year, row.month},
                    fromGbk(ledger::monthText(row.year, row.month)));
    }
}

void StatisticsPageWidget::listCellEntries(const QModelIndex& at) {
    if (!at.isValid()) return;
    const size_t row = static_cast<size_t>(at.row());
    // The first two columns name the row; a click there lists what its total adds up.
    const size_t column = at.column() < kGridLeadColumns
                              ? grid_.months.size()
                              : static_cast<size_t>(at.column() - kGridLeadColumns);
    // Both lead columns and the total column map to months.size(). With 12 months, a click in
    // column 0, 1 or 14 gives 12, and a click in column 5 gives month index 3. When monthGridPick
    // gives no pick, the list below keeps its contents.
    const std::optional<ledger::EntryPick> pick = ledger::monthGridPick(grid_, row, column);
    if (!pick) return;
    // The caption joins the row's first two cells with ·. When the second cell is empty, the
    // result ends in a bare · that is chopped off.
    QString what = yearModel_->row(at.row()).mid(0, kGridLeadColumns).join(QStringLiteral("·"));
    if (what.endsWith(QStringLiteral("·"))) what.chop(1);
    // A month is appended only for a month column, not for the total.
    if (column < grid_.months.size()) {
        what += QStringLiteral("·") +
                fromGbk(ledger::monthText(grid_.months[column].year, grid_.months[column].month));
    }
    listEntries(*pick, what);
}

void StatisticsPageWidget::openListed(const QModelIndex& at) {
    // Rows of the entry model are built in listed_'s order, so the row number indexes listed_
    // directly.
    if (at.row() >= 0 && static_cast<size_t>(at.row()) < listed_.size()) {
        emit entryOpened(listed_[static_cast<size_t>(at.row())]);
    }
}

ledger::DayRange StatisticsPageWidget::range() const {
    ledger::DayRange r;
    // The boxes' first and last possible days stand for no bound, leaving the range open on that
    // side; 全部 sets exactly these.
    if (startBox_->date() != kFirstLunarDay) r.first = toDate(startBox_->date());
    if (endBox_->date() != kLastLunarDay) r.last = toDate(endBox_->date());
    return r;
}

ledger::AccountFilter StatisticsPageWidget::account() const {
    return ledger::AccountFilter(accountBox_->account());
}

void StatisticsPageWidget::setDates(const QDate& start, const QDate& end) {
    startBox_->setDate(start);
    endBox_->setDate(end);
}

void StatisticsPageWidget::chooseQuickRange(int which) {
    const QDate today = today_();
    const QDate monthStart(today.year(), today.month(), 1);
    switch (which) {
        case kThisMonth:
            // This month runs from the 1st to the day before next month's 1st, which gives its
            // length without counting days. For a 30-day month that is the 30th.
            setDates(monthStart, monthStart.addMonths(1).addDays(-1));
            break;
        case kLastMonth:
            // Last month ends the day before this month's 1st, so 28, 29, 30 or 31 days all come
            // out right.
            setDates(monthStart.addMonths(-1), monthStart.addDays(-1));
            break;
        case kThisYear:
            setDates(QDate(today.year(), 1, 1), QDate(today.year(), 12, 31));
            break;
        case kLastYear:
            setDates(QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31));
            break;
        // Handles kAll and any other value.
        default:
            setDates(kFirstLunarDay, kLastLunarDay);
            break;
    }
}

void StatisticsPageWidget::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Entries may have been added on the day page since the page was last shown.
    scheduleRefresh();
}

void StatisticsPageWidget::scheduleRefresh() {
    // Signals arriving in the same event pass, such as both date boxes or a show, collapse into a
    // single refresh on the next turn of the event loop.
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        // A hidden page is computed when it is shown.
        if (isVisible()) refresh();
    });
}

void StatisticsPageWidget::refresh() {
    // A walk of the whole ledger waits for the window's running work; it is never dropped or
    // merged with the day page's work.
    session_.readInTurn([this](ledger::EntrySource&) { refreshNow(); });
}

void StatisticsPageWidget::refreshNow() {
    // The range and account are frozen here. Later picks, the grid and printing use these, not
    // what the boxes hold when they run.
    shownRange_ = range();
    shownAccount_ = account();
    statistics_ = ledger::computeStatistics(source_, shownRange_, shownAccount_);
    showCategories();
    showMonths();
    // The grid takes a walk of its own, made only while its tab is shown.
    gridStale_ = true;
    // The grid is computed now only when its tab is current; otherwise the tab-switch handler
    // computes it.
    if (tabs_->currentWidget() == yearView_->parentWidget()) showMonthGrid();
    refreshBudgets();
    // The entry list is emptied because its pick was made against the previous range and account.
    listed_.clear();
    entryModel_->setRows({});
    entriesCaption_->setText(QStringLiteral("单击类别或月份，在此列出其记录"));
    QString totals =
        QStringLiteral("收入 %1  开支 %2").arg(yuan(statistics_.income), yuan(statistics_.expense));
    // An unfinished walk replaces the totals with a warning rather than showing partial sums.
    if (!statistics_.complete) totals = QStringLiteral("账本未能读完，数字不全");
    totalsCaption_->setText(totals);
    totalsCaption_->setAccessibleName(totals);
}

void StatisticsPageWidget::showCategories() {
    std::vector<QStringList> rows;
    for (const ledger::CategoryTotal& row : statistics_.byCategory) {
        rows.push_back(texts(ledger::categoryRowTexts(row)));
    }
    categoryModel_->setRows(std::move(rows));

    std::vector<DonutChart::Slice> slices;
    sliceCategories_.clear();
    QStringList spoken;
    for (const ledger::CategoryTotal& row : statistics_.byCategory) {
        // Income rows and rows with a zero or negative amount get no slice. This keeps slices and
        // sliceCategories_ aligned by index.
        if (row.income || row.amount <= 0) continue;
        const QString name = fromGbk(row.category);
        const QString share = fromGbk(ledger::shareText(row.share));
        const QString said = QStringLiteral("%1 %2，占%3").arg(name, yuan(row.amount), share);
        slices.push_back({QStringLiteral("%1 %2").arg(name, share), row.amount, said});
        sliceCategories_.push_back(row.category);
        spoken << said;
    }
    donutView_->setSlices(std::move(slices));
    // The same spoken texts form the chart's description, so a screen reader hears every slice in
    // one place.
    donutView_->setAccessibleDescription(spoken.isEmpty() ? QStringLiteral("所选范围内没有开支")
                                                          : QStringLiteral("开支按类别：") +
                                                                spoken.join(QStringLiteral("；")));
}

void StatisticsPageWidget::showMonths() {
    std::vector<QStringList> rows;
    for (const ledger::MonthTotal& row : statistics_.byMonth) {
        rows.push_back(texts(ledger::monthRowTexts(row)));
    }
    monthModel_->setRows(std::move(rows));

    std::vector<BarChart::Group> groups;
    QStringList spoken;
    for (const ledger::MonthTotal& row : statistics_.byMonth) {
        const QString said = QStringLiteral("%1 收入 %2 开支 %3")
                                 .arg(fromGbk(ledger::monthText(row.year, row.month)),
                                      yuan(row.income), yuan(row.expense));
        groups.push_back(
            {QStringLiteral("%1-%2").arg(row.year).arg(row.month, 2, 10, QLatin1Char('0')),
             {row.income, row.expense},
             said});
        spoken << said;
    }
    barsView_->setGroups(std::move(groups));
    barsView_->setAccessibleDescription(spoken.isEmpty() ? QStringLiteral("所选范围内没有记录")
                                                         : QStringLiteral("每月收入与开支：") +
                                                               spoken.join(QStringLiteral("；")));
}

void StatisticsPageWidget::showMonthGrid() {
    // Runs at most once per refresh. gridStale_ is cleared before computing, so a second call does
    // nothing until refreshNow marks the grid stale again.
    if (!gridStale_) return;
    gridStale_ = false;
    // Uses the frozen range and account, so the grid agrees with the other tabs even if the boxes
    // have changed since.
    grid_ = ledger::computeMonthGrid(source_, shownRange_, shownAccount_);
    QStringList headers = {QStringLiteral("收支"), QStringLiteral("类别")};
    std::vector<bool> right = {false, false};
    for (const ledger::MonthGrid::Month& m : grid_.months) {
        headers << QStringLiteral("%1-%2").arg(m.year).arg(m.month, 2, 10, QLatin1Char('0'));
        right.push_back(true);
    }
    headers << QStringLiteral("合计");
    right.push_back(true);
    std::vector<QStringList> rows;
    std::vector<bool> strong;
    for (const ledger::MonthGridRow& row : grid_.rows) {
        rows.push_back(texts(ledger::monthGridRowTexts(row)));
        // Rows other than category rows, such as totals and net income, are marked strong.
        strong.push_back(row.kind != ledger::MonthGridRow::Kind::Category);
    }
    yearModel_->setTable(headers, right, std::move(rows), std::move(strong));
    QHeaderView* h = yearView_->horizontalHeader();
    h->resizeSection(0, 52);
    h->resizeSection(1, 96);
    // The lead columns get 52 and 96; each month column and the total get 70.
    for (int c = kGridLeadColumns; c < yearModel_->columnCount(); ++c) h->resizeSection(c, 70);
}

ReportDocument StatisticsPageWidget::printedDocument() const {
    ReportDocument doc;
    // The current tab decides which table and chart go on paper.
    const QWidget* shown = tabs_->currentWidget();
    const QString view = tabs_->tabText(tabs_->currentIndex());
    doc.title = QStringLiteral("收支统计·%1").arg(view);
    // The shown range is printed, not what the date boxes now hold.
    const ledger::DayRange r = shownRange_;
    auto qdate = [](const std::optional<ledger::Date>& d) {
        // An open side of the range becomes a null QDate for rangeText.
        return d ? QDate(d->year, d->month, d->day) : QDate();
    };
    doc.subtitle =
        QStringLiteral("%1　账本：%2")
            .arg(rangeText(qdate(r.first), qdate(r.last)), ledgerName(session_.runDirectory()));
    auto chart = [](auto* v, const QString& caption) {
        ReportFigure f;
        f.caption = caption;
        f.aspect = kPrintedChartAspect;
        // The chart drawn straight into the page's painter: vector shapes and text at the
        // printer's resolution, not the screen's pixels, laid out at a paper's proportions and
        // a width at which every axis label has room.
        f.draw = [v](QPainter& p, const QRectF& target) {
            const QSizeF laidOut(kPrintedChartWidth, kPrintedChartWidth / kPrintedChartAspect);
            p.save();
            p.translate(target.topLeft());
            // For a target 500 wide and 250 high, the scale is 500 / 760 ≈ 0.66 both ways, so the
            // chart paints as if 760 × 380 and fills the target.
            p.scale(target.width() / laidOut.width(), target.height() / laidOut.height());
            v->paint(p, QRectF(QPointF(0, 0), laidOut));
            p.restore();
        };
        return f;
    };
    if (shown == yearView_->parentWidget()) {
        takeTable(*yearModel_, doc);
    } else if (shown == monthView_->parentWidget()) {
        takeTable(*monthModel_, doc);
        doc.figures.push_back(chart(barsView_, QStringLiteral("每月收支")));
    } else if (shown == budgetView_->parentWidget()) {
        doc.title = QStringLiteral("本月预算");
        // Only the first four columns are taken; the fifth holds progress-bar widgets rather than
        // items.
        takeTable(*budgetView_->model(), doc, 4);
    } else {
        takeTable(*categoryModel_, doc);
        doc.figures.push_back(chart(donutView_, QStringLiteral("开支构成")));
    }
    // The totals line comes from statistics_ whatever the tab, with net income worked out as
    // income minus expense.
    doc.totals << QStringLiteral("收入 %1　开支 %2　净收入 %3")
                      .arg(yuan(statistics_.income), yuan(statistics_.expense),
                           yuan(statistics_.income - statistics_.expense));
    if (!statistics_.complete) doc.totals << QStringLiteral("账本未能读完，数字不全");
    return doc;
}

void StatisticsPageWidget::refreshBudgets() {
    const std::vector<ledger::Budget> budgets = session_.budgets();
    std::vector<ledger::BudgetLine> lines;
    // Spending is measured for the month of today_(), not the chosen range, and no account filter
    // is passed.
    ledger::budgetLines(source_, budgets, toDate(today_()), lines);
    budgetView_->setRowCount(static_cast<int>(lines.size()));
    for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
        const ledger::BudgetLine& line = lines[static_cast<size_t>(r)];
        const QString name = fromGbk(line.key);
        // left() is negative when over, so it is negated: a budget of 800 with 950 spent gives 超出
        // 150.00.
        const QString left = line.over() ? QStringLiteral("超出 %1").arg(money(-line.left()))
                                         : QStringLiteral("剩余 %1").arg(money(line.left()));
        const QStringList cells = {name, money(line.budget), money(line.spent), left};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (line.over()) item->setForeground(QColor(200, 0, 0));
            budgetView_->setItem(r, c, item);
        }
        auto* bar = new QProgressBar;
        // Spending 950 of 800 gives 118.75: the bar is clamped to 100 but its text shows 119%. A
        // budget of zero or less shows 0%.
        const double percent = line.budget > 0 ? line.spent / line.budget * 100.0 : 0.0;
        bar->setRange(0, 100);
        bar->setValue(static_cast<int>(std::clamp(percent, 0.0, 100.0)));
        bar->setFormat(QStringLiteral("%1%").arg(std::round(percent)));
        // The `over` property lets the style sheet tell this bar apart.
        bar->setProperty("over", line.over());
        bar->setAccessibleName(QStringLiteral("%1 本月已用").arg(name));
        bar->setAccessibleDescription(QStringLiteral("%1：预算 %2，已用 %3，%4")
                                          .arg(name, yuan(line.budget), yuan(line.spent), left));
        bar->setAlignment(Qt::AlignCenter);
        // Past its budget the bar is drawn in red, the rest of it as the others are.
        if (line.over()) bar->setStyleSheet(kOverBudgetBar);
        budgetView_->setCellWidget(r, 4, bar);
    }

    // The form offers the total, the expense categories, and any category the file has a
    // budget for that the list no longer holds, so it can be taken away.
    const QString chosen = budgetCategory_->currentText();
    QStringList names = {fromGbk(std::string(ledger::kTotalBudgetKey))};
    for (const std::string& c :
         ledger::readCategories(categories_, ledger::readCategoryCount(categories_))) {
        // Only categories offered in expense mode are listed, each once, after the total's key.
        if (ledger::offeredInMode(c, ledger::LedgerMode::Expense) && !names.contains(fromGbk(c))) {
            names << fromGbk(c);
        }
    }
    // Budgets whose category the list no longer holds are still listed, so they can be cancelled.
    for (const ledger::Budget& b : budgets) {
        if (!names.contains(fromGbk(b.key))) names << fromGbk(b.key);
    }
    {
        // Blocking signals keeps clear and addItems from calling showBudgetForm for each change;
        // it is called once, at the end.
        const QSignalBlocker quiet(budgetCategory_);
        budgetCategory_->clear();
        budgetCategory_->addItems(names);
        // If the chosen name is gone, indexOf gives -1 and the first entry, the total, is chosen.
        budgetCategory_->setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(chosen))));
    }
    showBudgetForm();
}

void StatisticsPageWidget::showBudgetForm() {
    const auto budget =
        ledger::findBudget(session_.budgets(), toGbk(budgetCategory_->currentText()));
    budgetAmount_->setText(budget ? money(*budget) : QString());
}

void StatisticsPageWidget::setBudget(bool remove) {
    const QString name = budgetCategory_->currentText();
    std::optional<double> amount;
    if (!remove) {
        // Read as every amount the ledger reads: full-width digits, as a Chinese input method
        // types them, read as ASCII ones.
        const std::optional<double> read = ledger::parseTypedNumber(toGbk(budgetAmount_->text()));
        const double typed = read.value_or(0);
        // Zero, negative amounts, 1e8 or more, and text that does not parse are refused;
        // 99999999.99 passes.
        if (!read || typed <= 0 || typed >= kLargestBudget) {
            budgetMessage_->setProperty("warning", true);
            budgetMessage_->setText(
                QStringLiteral("预算金额应为大于 0、小于 1 亿的数字，如 800 或 1200.50"));
            budgetMessage_->setAccessibleName(budgetMessage_->text());
            repolish(budgetMessage_);
            budgetAmount_->setFocus();
            return;
        }
        amount = typed;
    }
    store::Status why = store::Status::Ok;
    // An empty amount asks the session to remove the category's budget.
    const bool written = session_.setBudget(toGbk(name), amount, &why);
    // The warning style is set for a failed write and cleared for a success.
    budgetMessage_->setProperty("warning", !written);
    if (!written) {
        budgetMessage_->setText(QStringLiteral("预算未能写入设置文件（%1），设置文件保持原样。")
                                    .arg(fromGbk(store::errorText(static_cast<int32_t>(why)))));
    } else if (remove) {
        budgetMessage_->setText(QStringLiteral("已取消“%1”的预算。").arg(name));
    } else {
        budgetMessage_->setText(
            QStringLiteral("“%1”的每月预算已设为 %2。").arg(name, yuan(*amount)));
    }
    budgetMessage_->setAccessibleName(budgetMessage_->text());
    repolish(budgetMessage_);
    // The budget table is refreshed only after a successful write, queued like every other ledger
    // read.
    if (written) session_.readInTurn([this](ledger::EntrySource&) { refreshBudgets(); });
}

void StatisticsPageWidget::listEntries(const ledger::EntryPick& pick, const QString& what) {
    // pick and what are copied into the lambda, since readInTurn may run it after this call
    // returns.
    session_.readInTurn([this, pick, what](ledger::EntrySource&) {
        // listed_ is refilled with the picked entries within the frozen range and account;
        // openListed later indexes it by row.
        ledger::pickEntries(source_, shownRange_, pick, listed_, shownAccount_);
        std::vector<QStringList> rows;
        rows.reserve(listed_.size());
        for (const ledger::Entry& e : listed_) {
            rows.push_back({fromGbk(ledger::dateText(e.date.year, e.date.month, e.date.day)),
                            fromGbk(ledger::kindText(e.income)), fromGbk(e.item),
                            fromGbk(ledger::amountCellText(e.amount)), fromGbk(e.category),
                            fromGbk(e.note)});
        }
        entryModel_->setRows(std::move(rows));
        entriesCaption_->setText(
            QStringLiteral("%1：%2 条记录（双击打开）").arg(what).arg(listed_.size()));
        entriesCaption_->setAccessibleName(entriesCaption_->text());
    });
}

}  // namespace ui
