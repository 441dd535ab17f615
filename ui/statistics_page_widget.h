#pragma once

// The statistics page ("统"): a range of days (two date boxes and the quick choices 本月, 上月,
// 今年, 去年, 全部), where the money went in that range by category and by month, as tables and
// as charts, this month's spending against the budgets and the form that sets them, the year at
// a glance (the month grid: the months across, the categories down), the entries of a clicked
// category, month or grid cell, a search box over the whole ledger, and 打印... (Ctrl+P) and
// 导出 PDF... of the view shown.

#include <QDate>
#include <QWidget>
#include <functional>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/index/entry_source.h"
#include "ledger/insight/statistics.h"
#include "ledger/session/session.h"
#include "ledger/settings/categories.h"
#include "ui/report_printer.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace ui {

class AccountBox;
class BarChart;
class DonutChart;
class LunarDateBox;
class TextTableModel;

class StatisticsPageWidget : public QWidget {
    Q_OBJECT
  public:
    // Sums the session's entries, each time in the turn the session gives, reads and writes the
    // budgets in the settings file of the session's categories, and takes this month from
    // `today`. The session outlives the page.
    StatisticsPageWidget(ledger::Session& session, std::function<QDate()> today, QWidget* parent);

    // The range the boxes hold; a box on its earliest or latest date leaves that end open.
    ledger::DayRange range() const;
    // The account the figures keep to (全部账户: every account), chosen at the page's foot.
    ledger::AccountFilter account() const;
    // Writes `start` and `end` into the boxes; the page shows that range once both are in.
    void setDates(const QDate& start, const QDate& end);
    // Computes the tables, the charts and the budgets again for the range the boxes hold.
    void refresh();

    // What the page shows, for the window's tests and the screen reader's descriptions.
    const ledger::Statistics& statistics() const { return statistics_; }
    const std::vector<ledger::Entry>& listedEntries() const { return listed_; }
    const ledger::MonthGrid& monthGrid() const { return grid_; }
    // The view shown (its tab) as printed: its table, its chart drawn at the printer's
    // resolution, and the range's totals.
    ReportDocument printedDocument() const;

  signals:
    // Enter in the search box.
    void searchRequested(const QString& text);
    // A double-click on a listed entry: the window opens its day with its row selected.
    void entryOpened(const ledger::Entry& e);
    // What 导出 PDF... came to (UTF-8; `error` for a failure), for the window to say.
    void printOutcome(const QString& text, bool error);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    // The page's parts, top to bottom; buildControls builds them in this order.
    void buildControls();
    // The two date boxes and the quick choices.
    void buildRangeRow();
    // The search over the whole ledger, at the end of the range row.
    void buildSearchBox();
    // The tabs: by category (table and donut), by month (table and bars), this month's budgets
    // (table and the form that sets them).
    void buildCategoryTab();
    void buildMonthTab();
    void buildBudgetTab();
    // The year at a glance: the month grid; a click or Enter on a cell lists its entries.
    void buildYearTab();
    // The entries of a clicked category or month, under the tabs, with their caption and sum.
    void buildEntryList();
    // Clicks and Enter on the three tables.
    void bindTables();
    void chooseQuickRange(int which);
    // A date box changed: the page is computed again once the event loop is idle, so that a
    // quick choice's two dates make one computation.
    void scheduleRefresh();
    void refreshNow();
    void showCategories();
    void showMonths();
    // Computes and shows the grid when it is stale; runs in the session's turn.
    void showMonthGrid();
    void refreshBudgets();
    void showBudgetForm();
    void setBudget(bool remove);
    void listEntries(const ledger::EntryPick& pick, const QString& what);
    // A cell of the month grid clicked or entered: lists the entries it adds up.
    void listCellEntries(const QModelIndex& at);
    // A table row clicked or entered: lists its category's or month's entries.
    void listRowEntries(const QModelIndex& at);
    // A listed entry double-clicked or entered: asks the window to open it.
    void openListed(const QModelIndex& at);

    ledger::Session& session_;
    ledger::EntrySource& source_;
    ledger::Categories& categories_;
    std::function<QDate()> today_;
    bool refreshPending_ = false;

    ledger::Statistics statistics_;
    ledger::MonthGrid grid_;
    // The grid is not yet computed for the range shown.
    bool gridStale_ = true;
    ledger::DayRange shownRange_;
    ledger::AccountFilter shownAccount_;
    std::vector<ledger::Entry> listed_;

    LunarDateBox* startBox_ = nullptr;    // 农历日期框_统计起
    LunarDateBox* endBox_ = nullptr;      // 农历日期框_统计止
    QLineEdit* searchBox_ = nullptr;      // 编辑框_搜索
    QTabWidget* tabs_ = nullptr;          // 选择夹_统计
    QTableView* categoryView_ = nullptr;  // 超级列表框_类别
    QTableView* monthView_ = nullptr;     // 超级列表框_月份
    QTableWidget* budgetView_ = nullptr;  // 超级列表框_预算
    QTableView* entryView_ = nullptr;     // 超级列表框_记录
    QTableView* yearView_ = nullptr;      // 超级列表框_年度
    TextTableModel* yearModel_ = nullptr;
    TextTableModel* categoryModel_ = nullptr;
    TextTableModel* monthModel_ = nullptr;
    TextTableModel* entryModel_ = nullptr;
    DonutChart* donutView_ = nullptr;  // 图表_类别
    BarChart* barsView_ = nullptr;     // 图表_月份
    // The expense category of each slice of the donut, in its order.
    std::vector<std::string> sliceCategories_;
    QLabel* entriesCaption_ = nullptr;     // 标签_记录
    QLabel* totalsCaption_ = nullptr;      // 标签_合计
    QComboBox* budgetCategory_ = nullptr;  // 组合框_预算类别
    QLineEdit* budgetAmount_ = nullptr;    // 编辑框_预算
    QLabel* budgetMessage_ = nullptr;      // 标签_预算提示
    AccountBox* accountBox_ = nullptr;     // 组合框_统计账户
};

}  // namespace ui
