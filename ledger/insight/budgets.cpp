/*
 * Reads, looks up and writes the monthly budgets in the settings file's budget section, and sums a
 * month's expense against them. readBudgets keeps only usable amounts, each key once, in file
 * order. writeBudget checks the key and amount before one profile write. budgetLines walks the
 * month once, then emits one line per budget in the order it is given.
 */
#include "ledger/insight/budgets.h"

#include <cmath>
#include <map>

#include "ledger/insight/statistics.h"
#include "ledger/settings/categories.h"
#include "ledger/settings/settings_file.h"

namespace ledger {
namespace {

// A year divisible by 4 is a leap year, except one divisible by 100 but not by 400.
bool isLeapYear(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t daysInMonth(int32_t year, int32_t month) {
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year)) return 29;
    return kDays[(month - 1) % 12];
}

// NaN, infinities, zero and negative amounts set no budget.
bool usableBudget(double amount) { return std::isfinite(amount) && amount > 0; }

}  // namespace

std::vector<Budget> readBudgets(store::FileAccess& files, const std::string& settingsPath) {
    std::vector<Budget> out;
    const ProfileSection section =
        readProfileSection(files, settingsPath, std::string(kBudgetSection));
    for (const auto& [key, value] : section.entries) {
        // The amount is parsed as a float and widened to double when stored.
        const std::optional<float> amount = parseAmount(value);
        // Checking `out` before adding keeps the first value of a key listed twice.
        if (!amount || !usableBudget(*amount) || findBudget(out, key)) continue;
        out.push_back({key, static_cast<double>(*amount)});
    }
    return out;
}

std::optional<double> findBudget(const std::vector<Budget>& budgets, std::string_view key) {
    for (const Budget& b : budgets) {
        if (b.key == key) return b.amount;
    }
    return std::nullopt;
}

bool writeBudget(store::FileAccess& files, const std::string& settingsPath, const std::string& key,
                 std::optional<double> amount, store::Status* why) {
    // The status is stored only when `why` is not null.
    auto refuse = [&](store::Status s) {
        if (why) *why = s;
        return false;
    };
    // A name the settings file would read back as another key is refused here, not cut.
    if (key.empty() || !validCategoryName(key) || key.find('=') != std::string::npos ||
        key.front() == ';' || key.front() == '[' || key.front() == ' ' || key.back() == ' ') {
        return refuse(store::Status::BadPath);
    }
    // A nullopt amount means removal and passes this check.
    if (amount && !usableBudget(*amount)) return refuse(store::Status::BadPath);
    const std::optional<std::string> value =
        amount ? std::optional<std::string>(formatNumber(*amount, 2)) : std::nullopt;
    // A nullopt value removes the key from the section.
    if (!writeProfileStrings(files, settingsPath, {{std::string(kBudgetSection), key, value}})) {
        return refuse(lastProfileWriteError());
    }
    if (why) *why = store::Status::Ok;
    return true;
}

// The last day comes from daysInMonth, so February of a leap year ends on the 29th.
DayRange monthRange(const Date& day) {
    return {Date{day.year, day.month, 1},
            Date{day.year, day.month, daysInMonth(day.year, day.month)}};
}

bool budgetLines(EntrySource& source, const std::vector<Budget>& budgets, const Date& today,
                 std::vector<BudgetLine>& out) {
    out.clear();
    std::map<std::string, int64_t, std::less<>> spent;
    int64_t total = 0;
    const bool complete = source.forEachEntry(monthRange(today), [&](const EntryRef& e) {
        // Only expenses are summed. Income and transfers go on to the next entry.
        if (e.income || e.isTransfer()) return true;  // a transfer spends nothing
        const int64_t amount = toFen(e.amount);
        // The total covers every expense category, whether or not it has a budget.
        total = addFen(total, amount);
        auto it = spent.find(e.category);
        if (it == spent.end()) it = spent.emplace(std::string(e.category), 0).first;
        it->second = addFen(it->second, amount);
        return true;
    });
    for (const Budget& b : budgets) {
        // The total key takes the month's total; a category with no expense this month gets 0.
        int64_t used = total;
        if (b.key != kTotalBudgetKey) {
            auto it = spent.find(b.key);
            used = it != spent.end() ? it->second : 0;
        }
        // The budget is taken to fen like the amounts, so over() compares whole fen.
        const int64_t budget = toFen(b.amount);
        out.push_back({b.key, fenYuan(budget), fenYuan(used), budget, used});
    }
    // The lines are filled even when the walk broke off. The return value says whether it did.
    return complete;
}

}  // namespace ledger
