#include "ledger/insight/statistics.h"

#include <algorithm>
#include <map>

namespace ledger {
namespace {

constexpr char kPercent[] = "%";
constexpr char kIncomeWord[] = "\xca\xd5\xc8\xeb";   // 收入
constexpr char kExpenseWord[] = "\xbf\xaa\xd6\xa7";  // 开支

// Entries of one month count under year * 12 + month - 1, so that months order as numbers.
int64_t monthKey(int64_t year, int64_t month) { return year * 12 + (month - 1); }

std::string_view shownCategory(std::string_view stored) {
    return stored.empty() ? kUncategorized : stored;
}

}  // namespace

std::string monthText(int32_t year, int32_t month) {
    return integerText(year) + kYear + integerText(month) + kMonth;
}

std::string shareText(double percent) { return formatNumber(percent, 1) + kPercent; }

std::string kindText(bool income) { return income ? kIncomeWord : kExpenseWord; }

std::vector<std::string> categoryRowTexts(const CategoryTotal& row) {
    return {kindText(row.income), row.category, integerText(row.count), formatNumber(row.amount, 2),
            shareText(row.share)};
}

std::vector<std::string> monthRowTexts(const MonthTotal& row) {
    return {monthText(row.year, row.month), formatNumber(row.income, 2),
            formatNumber(row.expense, 2), formatNumber(row.net, 2), formatNumber(row.balance, 2)};
}

Statistics computeStatistics(EntrySource& source, const DayRange& days) {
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
    s.complete = source.forEachEntry(days, [&](const EntryRef& e) {
        const int64_t amount = toFen(e.amount);
        const std::string_view category = shownCategory(e.category);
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
        ++categories[last].count;
        categoryFen[last] = addFen(categoryFen[last], amount);
        ++s.entries;
        int64_t& modeFen = e.income ? incomeFen : expenseFen;
        modeFen = addFen(modeFen, amount);

        if (e.date.month < 1 || e.date.month > 12) {
            ++s.withoutMonth;
            return true;
        }
        const int64_t key = monthKey(e.date.year, e.date.month);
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
        const int64_t total = c.income ? incomeFen : expenseFen;
        c.share = total != 0
                      ? static_cast<double>(categoryFen[i]) / static_cast<double>(total) * 100.0
                      : 0.0;
    }
    std::sort(categories.begin(), categories.end(),
              [](const CategoryTotal& a, const CategoryTotal& b) {
                  if (a.income != b.income) return a.income;
                  if (a.amount != b.amount) return a.amount > b.amount;
                  return a.category < b.category;
              });
    s.byCategory = std::move(categories);

    // The listed span: the range's own ends where it has them, else the entries' months.
    std::optional<int64_t> first, end;
    if (days.first) first = monthKey(days.first->year, days.first->month);
    if (days.last) end = monthKey(days.last->year, days.last->month);
    if (!months.empty()) {
        if (!first) first = months.begin()->first;
        if (!end) end = months.rbegin()->first;
    }
    const bool fill = first && end && *end >= *first && *end - *first < kMaxListedMonths;
    int64_t balanceFen = 0;
    auto take = [&](int64_t key) {
        auto it = months.find(key);
        const MonthFen f = it != months.end() ? it->second : MonthFen{};
        MonthTotal m;
        m.year = static_cast<int32_t>(key >= 0 ? key / 12 : (key - 11) / 12);
        m.month = static_cast<int32_t>(key - int64_t{m.year} * 12 + 1);
        const int64_t netFen = addFen(f.income, -f.expense);
        balanceFen = addFen(balanceFen, netFen);
        m.income = fenYuan(f.income);
        m.expense = fenYuan(f.expense);
        m.net = fenYuan(netFen);
        m.balance = fenYuan(balanceFen);
        s.byMonth.push_back(m);
    };
    if (fill) {
        for (int64_t key = *first; key <= *end; ++key) take(key);
    } else {
        for (const auto& [key, m] : months) take(key);
    }
    return s;
}

bool pickEntries(EntrySource& source, const DayRange& days, const EntryPick& pick,
                 std::vector<Entry>& out) {
    out.clear();
    const bool complete = source.forEachEntry(days, [&](const EntryRef& e) {
        const bool picked =
            pick.kind == EntryPick::Kind::Category
                ? e.income == pick.income && shownCategory(e.category) == pick.category
                : e.date.year == pick.year && e.date.month == pick.month;
        if (picked) {
            out.push_back(e.entry());
        }
        return true;
    });
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return dayKey(a.date) < dayKey(b.date);
    });
    return complete;
}

}  // namespace ledger
