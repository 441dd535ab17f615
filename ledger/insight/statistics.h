#pragma once

// Where the money went over a range of days: the entries summed by mode and category, and by
// month with a running balance. One walk over the ledger's EntrySource; plain values, no texts
// built during the walk beyond one key per category.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/entries/account_filter.h"
#include "ledger/entries/entry.h"
#include "ledger/entries/fen.h"
#include "ledger/entries/value_texts.h"
#include "ledger/index/entry_source.h"

namespace ledger {

// The category an entry without one is counted under, GBK.
inline constexpr std::string_view kUncategorized =
    "\xa3\xa8\xce\xb4\xb7\xd6\xc0\xe0\xa3\xa9";  // （未分类）

// One row of the by-category table. `amount` is the sum of the entries' amounts in whole fen, each
// taken as the lists show it (toFen; an infinity or NaN counts as 0, but the entry is counted),
// given in yuan (fenYuan), and so are every total and balance below; `share` is the amount's part
// of its mode's total, in percent (0 when that total is 0).
struct CategoryTotal {
    bool income = false;
    std::string category;  // GBK; kUncategorized for an empty category
    int64_t count = 0;
    double amount = 0;
    double share = 0;
};

// One row of the by-month table. `balance` is the running sum of `net` from the range's first
// month on.
struct MonthTotal {
    int32_t year = 0;
    int32_t month = 0;  // 1 to 12
    double income = 0;
    double expense = 0;
    double net = 0;
    double balance = 0;
};

struct Statistics {
    // Income rows first, then expense rows; within a mode the largest amount first, equal
    // amounts by category bytes.
    std::vector<CategoryTotal> byCategory;
    // Every month from the range's first to its last, empty months included. An open end is the
    // first or last month that holds an entry; when that span would be longer than
    // kMaxListedMonths (a year edited by hand to 9999), only the months that hold entries.
    std::vector<MonthTotal> byMonth;
    double income = 0;
    double expense = 0;
    int64_t entries = 0;
    // Entries whose stored month is not 1 to 12 (edited by hand): counted by category, placed in
    // no month.
    int64_t withoutMonth = 0;
    // False when the walk broke off; the figures then hold what was walked before the break.
    bool complete = true;
};

inline constexpr int64_t kMaxListedMonths = 12 * 200;

// The statistics of every entry whose date `days` holds and `account` passes (every account
// when it is empty).
Statistics computeStatistics(EntrySource& source, const DayRange& days,
                             const AccountFilter& account = {});

// "2026年12月" in GBK, as the by-month table names a month.
std::string monthText(int32_t year, int32_t month);
// The share as the page shows it: one decimal and "%": "37.5%".
std::string shareText(double percent);

// The cells of a table row as the page shows them, GBK: 收支, 类别, 笔数, 金额 (two decimals),
// 占比; and 月份 (2026年12月), 收入, 开支, 净收入, 结余.
std::vector<std::string> categoryRowTexts(const CategoryTotal& row);
std::vector<std::string> monthRowTexts(const MonthTotal& row);
// "收入" or "开支", GBK.
std::string kindText(bool income);

// The entries of the range that a click on a table row lists: of one mode and category (the
// category as the table names it, kUncategorized for the empty one), of one month, or of one mode
// and category in one month (a cell of the year grid).
struct EntryPick {
    enum class Kind { Category, Month, CategoryMonth, ModeMonth } kind = Kind::Category;
    bool income = false;
    std::string category;
    int32_t year = 0;
    int32_t month = 0;
};
// The picked entries of `days`, whole, in date order (equal dates in source order). False when
// the walk broke off, with the entries walked before the break.
bool pickEntries(EntrySource& source, const DayRange& days, const EntryPick& pick,
                 std::vector<Entry>& out, const AccountFilter& account = {});

// The year at a glance. Definition: the month grid is a table of the range's months across (as
// Statistics::byMonth lists them) and the categories down: each expense category, the expense
// total, each income category, the income total, and the net income (income minus expense) of
// each month. Every cell is exact whole fen (toFen of each entry, added as integers); the last
// column is the row's sum over the months shown.
struct MonthGridRow {
    enum class Kind { Category, ExpenseTotal, IncomeTotal, Net } kind = Kind::Category;
    bool income = false;       // the mode of a Category or total row; false for Net
    std::string category;      // GBK, for a Category row; kUncategorized for the empty category
    std::vector<int64_t> fen;  // one per month of MonthGrid::months
    int64_t totalFen = 0;
};

struct MonthGrid {
    struct Month {
        int32_t year = 0;
        int32_t month = 0;
    };
    std::vector<Month> months;
    // Within a mode the largest total first, equal totals by category bytes.
    std::vector<MonthGridRow> rows;
    // Entries whose stored month is not 1 to 12: in no cell.
    int64_t withoutMonth = 0;
    // False when the walk broke off; the cells then hold what was walked before the break.
    bool complete = true;
};

// The month grid of every entry whose date `days` holds and `account` passes, in one walk.
MonthGrid computeMonthGrid(EntrySource& source, const DayRange& days,
                           const AccountFilter& account = {});

// A grid row's cells as the page and --summary show them, GBK: 收支 (开支, 收入; 净收入 for the
// net row), 类别 (the category; 合计 for a total row, empty for the net row), one amount per month
// with two decimals and no unit, then the row's total.
std::vector<std::string> monthGridRowTexts(const MonthGridRow& row);

// What a click on a cell of the grid lists: a category's cell its entries of that month, a
// category's total its entries of the range, a total's month cell that mode's entries of the
// month, the net row's month cell every entry of the month; nothing for the last column of a
// total or the net row. `column` counts the months from 0,
// months.size() being the total column.
std::optional<EntryPick> monthGridPick(const MonthGrid& grid, size_t row, size_t column);

}  // namespace ledger
