/*
 * Sums the entries an EntrySource walk hands out into a category table, a month table and a
 * category-by-month grid, picks the entries behind one figure, and turns rows into display texts.
 * Every walk skips transfers and applies the same account filter, and all sums are kept in whole
 * fen through addFen, turned into yuan by fenYuan only once the walk is over. listedMonthKeys
 * decides which months both tables list. monthGridPick turns a grid cell into an EntryPick, and
 * pickEntries applies the same tests, so the entries it returns are the ones the cell sums.
 */
#include "ledger/insight/statistics.h"

#include <algorithm>
#include <map>

namespace ledger {
namespace {

constexpr char kPercent[] = "%";
constexpr char kIncomeWord[] = "\xca\xd5\xc8\xeb";       // 收入
constexpr char kExpenseWord[] = "\xbf\xaa\xd6\xa7";      // 开支
constexpr char kTotalWord[] = "\xba\xcf\xbc\xc6";        // 合计
constexpr char kNetWord[] = "\xbe\xbb\xca\xd5\xc8\xeb";  // 净收入

// Entries of one month count under year * 12 + month - 1, so that months order as numbers.
int64_t monthKey(int64_t year, int64_t month) { return year * 12 + (month - 1); }

// Categories, grid rows and picks all key on the shown text, so an entry stored without a category
// is picked back by the kUncategorized label the table shows.
std::string_view shownCategory(std::string_view stored) {
    return stored.empty() ? kUncategorized : stored;
}

// The months a table lists, as month keys: from the range's first month to its last where it has
// them, an open end taken from the months that hold entries (`held`, ascending); every month of
// that span, or only `held` when the span is longer than kMaxListedMonths or empty.
std::vector<int64_t> listedMonthKeys(const DayRange& days, const std::vector<int64_t>& held) {
    std::optional<int64_t> first, end;
    if (days.first) first = monthKey(days.first->year, days.first->month);
    if (days.last) end = monthKey(days.last->year, days.last->month);
    if (!held.empty()) {
        if (!first) first = held.front();
        if (!end) end = held.back();
    }
    // With no range ends and no held months, `first` and `end` stay empty and the empty `held`
    // comes back. A reversed range also falls back to `held` alone. For 2023-11-10 to 2024-02-05,
    // first is 2023*12+10 = 24286 and end is 24289, so four keys are listed when the span 3 is
    // below kMaxListedMonths, months without entries included.
    if (!(first && end && *end >= *first && *end - *first < kMaxListedMonths)) return held;
    std::vector<int64_t> keys;
    for (int64_t key = *first; key <= *end; ++key) keys.push_back(key);
    return keys;
}

// Floors toward negative infinity so that it inverts monthKey: key -1 gives (-1-11)/12 = -1, and
// monthOfKey then gives -1+12+1 = 12, December of year -1, which monthKey maps back to -1. Plain
// truncation would give year 0, month 0.
int32_t yearOfKey(int64_t key) {
    return static_cast<int32_t>(key >= 0 ? key / 12 : (key - 11) / 12);
}
int32_t monthOfKey(int64_t key) {
    return static_cast<int32_t>(key - int64_t{yearOfKey(key)} * 12 + 1);
}

}  // namespace

std::string monthText(int32_t year, int32_t month) {
    return integerText(year) + kYear + integerText(month) + kMonth;
}

std::string shareText(double percent) { return formatNumber(percent, 1) + kPercent; }

std::string kindText(bool income) { return income ? kIncomeWord : kExpenseWord; }

// Columns in order: mode word, category, entry count, amount to two places, share of the mode's
// total.
std::vector<std::string> categoryRowTexts(const CategoryTotal& row) {
    return {kindText(row.income), row.category, integerText(row.count), formatNumber(row.amount, 2),
            shareText(row.share)};
}

std::vector<std::string> monthRowTexts(const MonthTotal& row) {
    return {monthText(row.year, row.month), formatNumber(row.income, 2),
            formatNumber(row.expense, 2), formatNumber(row.net, 2), formatNumber(row.balance, 2)};
}

Statistics computeStatistics(EntrySource& source, const DayRange& days,
                             const AccountFilter& account) {
    Statistics s;
    // A household has tens of categories: a short list searched from the last one found beats
    // a map's node walk, and an entry usually shares its category with the one before.
    // Sums are kept in whole fen, each amount taken as the lists show it, and turned into yuan
    // once at the end: the totals then match what the entries shown add up to.
    std::vector<CategoryTotal> categories;
    std::vector<int64_t> categoryFen;  // beside categories, one for one
    size_t last = 0;
    struct MonthFen {
        int32_t year = 0;
        int32_t month = 0;
        int64_t income = 0;
        int64_t expense = 0;
    };
    std::map<int64_t, MonthFen> months;
    int64_t lastMonthKey = -1;
    MonthFen* lastMonth = nullptr;
    int64_t incomeFen = 0;
    int64_t expenseFen = 0;
    // `complete` is false when the walk broke off, and every total then covers only the entries
    // visited before it.
    s.complete = source.forEachEntry(days, [&](const EntryRef& e) {
        if (e.isTransfer()) return true;  // neither income nor expense
        if (!account.passes(e.account, e.toAccount)) return true;
        const int64_t amount = toFen(e.amount);
        const std::string_view category = shownCategory(e.category);
        // Tries the row found for the previous entry first. On a miss it searches the list from
        // the start and appends a zero row when nothing matches. `categoryFen` is pushed in the
        // same step, so index `last` stays paired in both vectors until the sort below.
        if (last >= categories.size() || categories[last].income != e.income ||
            categories[last].category != category) {
            last = 0;
            while (last < categories.size() &&
                   (categories[last].income != e.income || categories[last].category != category)) {
                ++last;
            }
            if (last == categories.size()) {
                categories.push_back({e.income, std::string(category), 0, 0, 0});
                categoryFen.push_back(0);
            }
        }
        // Counted before the month check, so an entry with a month outside 1..12 still counts
        // toward its category and mode totals. It is left out only of the month table and is
        // tallied in withoutMonth.
        ++categories[last].count;
        categoryFen[last] = addFen(categoryFen[last], amount);
        ++s.entries;
        int64_t& modeFen = e.income ? incomeFen : expenseFen;
        modeFen = addFen(modeFen, amount);

        // A month of 0 would give monthKey the key of the previous December, so such entries are
        // kept out of the month table rather than misfiled.
        if (e.date.month < 1 || e.date.month > 12) {
            ++s.withoutMonth;
            return true;
        }
        const int64_t key = monthKey(e.date.year, e.date.month);
        // The cached pointer stays valid across later insertions because std::map never moves its
        // nodes.
        if (key != lastMonthKey) {
            lastMonthKey = key;
            lastMonth = &months[key];
            lastMonth->year = e.date.year;
            lastMonth->month = e.date.month;
        }
        int64_t& monthFen = e.income ? lastMonth->income : lastMonth->expense;
        monthFen = addFen(monthFen, amount);
        return true;
    });

    s.income = fenYuan(incomeFen);
    s.expense = fenYuan(expenseFen);
    for (size_t i = 0; i < categories.size(); ++i) {
        CategoryTotal& c = categories[i];
        c.amount = fenYuan(categoryFen[i]);
        // A category of 2500 fen in an expense total of 10000 fen gets a share of 25.0. A mode
        // whose total is zero gives 0 rather than dividing by zero.
        const int64_t total = c.income ? incomeFen : expenseFen;
        c.share = total != 0
                      ? static_cast<double>(categoryFen[i]) / static_cast<double>(total) * 100.0
                      : 0.0;
    }
    // Income rows first, then larger yuan amounts first, with ties ordered by the category's
    // bytes.
    std::sort(categories.begin(), categories.end(),
              [](const CategoryTotal& a, const CategoryTotal& b) {
                  if (a.income != b.income) return a.income;
                  if (a.amount != b.amount) return a.amount > b.amount;
                  return a.category < b.category;
              });
    s.byCategory = std::move(categories);

    std::vector<int64_t> held;
    held.reserve(months.size());
    // The map's keys come out ascending, as listedMonthKeys needs `held` to be.
    for (const auto& [key, m] : months) held.push_back(key);
    int64_t balanceFen = 0;
    // A listed month without entries gets zeros, and the balance carries through it. Nets of +300,
    // none and -100 fen give balances of 300, 300 and 200 fen.
    for (const int64_t key : listedMonthKeys(days, held)) {
        auto it = months.find(key);
        const MonthFen f = it != months.end() ? it->second : MonthFen{};
        MonthTotal m;
        m.year = yearOfKey(key);
        m.month = monthOfKey(key);
        const int64_t netFen = addFen(f.income, -f.expense);
        balanceFen = addFen(balanceFen, netFen);
        m.income = fenYuan(f.income);
        m.expense = fenYuan(f.expense);
        m.net = fenYuan(netFen);
        m.balance = fenYuan(balanceFen);
        s.byMonth.push_back(m);
    }
    return s;
}

bool pickEntries(EntrySource& source, const DayRange& days, const EntryPick& pick,
                 std::vector<Entry>& out, const AccountFilter& account) {
    out.clear();
    const bool complete = source.forEachEntry(days, [&](const EntryRef& e) {
        if (e.isTransfer()) return true;  // neither income nor expense
        if (!account.passes(e.account, e.toAccount)) return true;
        // Compares the raw date, so an entry with an invalid month can only be picked by
        // Kind::Category.
        const bool inMonth = e.date.year == pick.year && e.date.month == pick.month;
        bool picked = false;
        switch (pick.kind) {
            case EntryPick::Kind::Category:
                picked = e.income == pick.income && shownCategory(e.category) == pick.category;
                break;
            case EntryPick::Kind::Month:
                picked = inMonth;
                break;
            case EntryPick::Kind::CategoryMonth:
                picked = inMonth && e.income == pick.income &&
                         shownCategory(e.category) == pick.category;
                break;
            case EntryPick::Kind::ModeMonth:
                picked = inMonth && e.income == pick.income;
                break;
        }
        if (picked) {
            out.push_back(e.entry());
        }
        return true;
    });
    // Orders by day only, and stable_sort keeps the walk's order among entries of one day.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return dayKey(a.date) < dayKey(b.date);
    });
    // On a broken walk `out` still holds, sorted, what was picked before the break.
    return complete;
}

MonthGrid computeMonthGrid(EntrySource& source, const DayRange& days,
                           const AccountFilter& account) {
    MonthGrid grid;
    // Per mode and category, the fen of each month that holds some; an entry usually shares its
    // category and month with the one before.
    using Cells = std::map<int64_t, int64_t>;
    // Keyed by mode, then category text. Iteration therefore visits expense categories (false)
    // before income ones, and each group is re-sorted by total below.
    std::map<std::pair<bool, std::string>, Cells> byCategory;
    std::map<int64_t, bool> held;
    std::pair<bool, std::string> lastKey{false, std::string()};
    Cells* last = nullptr;
    grid.complete = source.forEachEntry(days, [&](const EntryRef& e) {
        if (e.isTransfer()) return true;  // neither income nor expense
        if (!account.passes(e.account, e.toAccount)) return true;
        const std::string_view category = shownCategory(e.category);
        // The row is made before the month check, so a category whose entries all lack a valid
        // month still gets a row, all zeros.
        if (!last || lastKey.first != e.income || lastKey.second != category) {
            lastKey = {e.income, std::string(category)};
            last = &byCategory[lastKey];
        }
        if (e.date.month < 1 || e.date.month > 12) {
            ++grid.withoutMonth;
            return true;
        }
        const int64_t key = monthKey(e.date.year, e.date.month);
        // Used as an ordered set of the months that hold entries, ascending as listedMonthKeys
        // needs.
        held[key] = true;
        int64_t& cell = (*last)[key];
        cell = addFen(cell, toFen(e.amount));
        return true;
    });

    std::vector<int64_t> heldKeys;
    for (const auto& [key, any] : held) heldKeys.push_back(key);
    const std::vector<int64_t> keys = listedMonthKeys(days, heldKeys);
    for (const int64_t key : keys) grid.months.push_back({yearOfKey(key), monthOfKey(key)});

    auto emptyRow = [&](MonthGridRow::Kind kind, bool income) {
        MonthGridRow row;
        row.kind = kind;
        row.income = income;
        // One cell per listed month, in the order of `grid.months`.
        row.fen.assign(keys.size(), 0);
        return row;
    };
    MonthGridRow expenseTotal = emptyRow(MonthGridRow::Kind::ExpenseTotal, false);
    MonthGridRow incomeTotal = emptyRow(MonthGridRow::Kind::IncomeTotal, true);
    std::vector<MonthGridRow> expenses;
    std::vector<MonthGridRow> incomes;
    for (const auto& [which, cells] : byCategory) {
        MonthGridRow row = emptyRow(MonthGridRow::Kind::Category, which.first);
        row.category = which.second;
        MonthGridRow& total = which.first ? incomeTotal : expenseTotal;
        // Row and mode totals add only the cells of listed months, so each total is the sum of the
        // cells shown beside it.
        for (size_t i = 0; i < keys.size(); ++i) {
            auto it = cells.find(keys[i]);
            if (it == cells.end()) continue;
            row.fen[i] = it->second;
            row.totalFen = addFen(row.totalFen, it->second);
            total.fen[i] = addFen(total.fen[i], it->second);
            total.totalFen = addFen(total.totalFen, it->second);
        }
        (which.first ? incomes : expenses).push_back(std::move(row));
    }
    // Largest total first, ties by category text; each mode's categories are sorted apart from the
    // other's.
    auto largestFirst = [](const MonthGridRow& a, const MonthGridRow& b) {
        if (a.totalFen != b.totalFen) return a.totalFen > b.totalFen;
        return a.category < b.category;
    };
    std::sort(expenses.begin(), expenses.end(), largestFirst);
    std::sort(incomes.begin(), incomes.end(), largestFirst);
    // Income total minus expense total for each month and overall. Its mode flag is false and
    // plays no part in monthGridPick.
    MonthGridRow net = emptyRow(MonthGridRow::Kind::Net, false);
    for (size_t i = 0; i < keys.size(); ++i) {
        net.fen[i] = addFen(incomeTotal.fen[i], -expenseTotal.fen[i]);
    }
    net.totalFen = addFen(incomeTotal.totalFen, -expenseTotal.totalFen);

    // Rows go in this order: expense categories, expense total, income categories, income total,
    // net. monthGridPick goes by each row's kind, not its position.
    for (MonthGridRow& row : expenses) grid.rows.push_back(std::move(row));
    grid.rows.push_back(std::move(expenseTotal));
    for (MonthGridRow& row : incomes) grid.rows.push_back(std::move(row));
    grid.rows.push_back(std::move(incomeTotal));
    grid.rows.push_back(std::move(net));
    return grid;
}

std::vector<std::string> monthGridRowTexts(const MonthGridRow& row) {
    std::vector<std::string> cells;
    cells.reserve(row.fen.size() + 3);
    switch (row.kind) {
        case MonthGridRow::Kind::Category:
            // Two label columns, then one cell per month, then the row total. The net row leaves
            // its second label empty so its figures line up with the other rows.
            cells = {kindText(row.income), row.category};
            break;
        case MonthGridRow::Kind::ExpenseTotal:
        case MonthGridRow::Kind::IncomeTotal:
            cells = {kindText(row.income), kTotalWord};
            break;
        case MonthGridRow::Kind::Net:
            cells = {kNetWord, std::string()};
            break;
    }
    for (const int64_t fen : row.fen) cells.push_back(fenText(fen));
    cells.push_back(fenText(row.totalFen));
    return cells;
}

std::optional<EntryPick> monthGridPick(const MonthGrid& grid, size_t row, size_t column) {
    // Column months.size() is the row-total column, one past the last month; anything beyond it,
    // or a row past the end, yields nullopt.
    if (row >= grid.rows.size() || column > grid.months.size()) return std::nullopt;
    const MonthGridRow& r = grid.rows[row];
    const bool total = column == grid.months.size();
    if (r.kind == MonthGridRow::Kind::Category) {
        // A category's total cell picks all its entries in the range, whatever their month.
        if (total) return EntryPick{EntryPick::Kind::Category, r.income, r.category};
        const MonthGrid::Month& m = grid.months[column];
        return EntryPick{EntryPick::Kind::CategoryMonth, r.income, r.category, m.year, m.month};
    }
    // Total rows and the net row have nothing to pick in the total column.
    if (total) return std::nullopt;
    const MonthGrid::Month& m = grid.months[column];
    if (r.kind == MonthGridRow::Kind::Net) {
        // The net cell of a month picks both modes' entries of that month; pickEntries' Month case
        // does not look at the income flag.
        return EntryPick{EntryPick::Kind::Month, false, {}, m.year, m.month};
    }
    return EntryPick{EntryPick::Kind::ModeMonth, r.income, {}, m.year, m.month};
}

}  // namespace ledger
