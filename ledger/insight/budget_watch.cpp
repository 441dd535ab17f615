#include "ledger/insight/budget_watch.h"

#include <utility>

#include "ledger/insight/budgets.h"
#include "ledger/insight/statistics.h"

namespace ledger {
namespace {

constexpr char kThisMonth[] = "\xb1\xbe\xd4\xc2";                            // 本月
constexpr char kOverBudget[] = "\xd2\xd1\xb3\xac\xb3\xf6\xd4\xa4\xcb\xe3 ";  // 已超出预算
constexpr char kTotalExpense[] = "\xd7\xdc\xbf\xaa\xd6\xa7";                 // 总开支
constexpr char kJoin[] = "\xa3\xac";                                         // ，
constexpr char kStandingJoin[] = "\xa3\xbb";                                 // ；

bool sameMonth(const Date& a, const Date& b) { return a.year == b.year && a.month == b.month; }

}  // namespace

BudgetWatch::BudgetWatch(EntrySource& source, store::FileAccess& files, std::string settingsPath,
                         std::function<Date()> today)
    : source_(source),
      files_(files),
      settingsPath_(std::move(settingsPath)),
      today_(std::move(today)) {}

void BudgetWatch::entryAdded(const Entry& added) {
    standingStale_ = true;
    look(nullptr, &added);
}

void BudgetWatch::entryChanged(const Entry& before, const Entry& after) {
    standingStale_ = true;
    look(&before, &after);
}

void BudgetWatch::entryDeleted(const Entry&) { standingStale_ = true; }

void BudgetWatch::batchBegun(const std::string&) { ++batches_; }

void BudgetWatch::batchEnded() {
    --batches_;
    standingStale_ = true;
}

std::string BudgetWatch::takeNotice() { return std::exchange(notice_, std::string()); }

std::string BudgetWatch::standingNotice() {
    const Date today = today_();
    if (!standingStale_ && sameMonth(today, standingMonth_)) return standing_;
    standingStale_ = false;
    standingMonth_ = today;
    standing_.clear();
    const std::vector<Budget> budgets = readBudgets(files_, settingsPath_);
    if (budgets.empty()) return {};
    std::vector<BudgetLine> lines;
    if (!budgetLines(source_, budgets, today, lines)) return {};
    std::string categories, total;
    for (const BudgetLine& line : lines) {
        if (!line.over()) continue;
        const bool isTotal = line.key == kTotalBudgetKey;
        std::string text = std::string(kThisMonth) + " " + (isTotal ? kTotalExpense : line.key) +
                           " " + kOverBudget + amountText(fenYuan(-line.leftFen()));
        std::string& to = isTotal ? total : categories;
        to += (to.empty() ? "" : kStandingJoin) + text;
    }
    // The categories' lines go before the total's, as in the notice of a crossing.
    if (!total.empty()) categories += (categories.empty() ? "" : kStandingJoin) + total;
    standing_ = categories;
    return standing_;
}

void BudgetWatch::look(const Entry* removed, const Entry* added) {
    notice_.clear();
    if (batches_ > 0) return;
    const Date today = today_();
    auto counts = [&](const Entry* e) {
        return e && !e->income && !e->isTransfer() && sameMonth(e->date, today);
    };
    if (!counts(added)) return;
    const std::vector<Budget> budgets = readBudgets(files_, settingsPath_);
    const std::optional<double> categoryBudget = findBudget(budgets, added->category);
    const std::optional<double> totalBudget = findBudget(budgets, kTotalBudgetKey);
    if (!categoryBudget && !totalBudget) return;

    // The month as it stands now, the change included; what it stood at before is that minus
    // the change, so another instance's entries of this month are counted too.
    std::vector<BudgetLine> lines;
    budgetLines(source_, budgets, today, lines);
    const int64_t addedAmount = toFen(added->amount);
    const int64_t removedAmount = counts(removed) ? toFen(removed->amount) : 0;
    const bool removedCounts = counts(removed);
    // The category's notice goes before the total's.
    std::string categoryNotice, totalNotice;
    for (const BudgetLine& line : lines) {
        const bool total = line.key == kTotalBudgetKey;
        if (!total && line.key != added->category) continue;
        int64_t before = addFen(line.spentFen, -addedAmount);
        // A save that kept the entry in this category (or any save, for the total) took its
        // old amount away; one that moved it here from another category took nothing from here.
        if (removedCounts && (total || removed->category == line.key)) {
            before = addFen(before, removedAmount);
        }
        if (line.over() && before <= line.budgetFen) {
            (total ? totalNotice : categoryNotice) =
                std::string(kThisMonth) + (total ? std::string(kTotalExpense) : line.key) +
                kOverBudget + amountText(fenYuan(-line.leftFen()));
        }
    }
    notice_ = categoryNotice;
    if (!totalNotice.empty()) notice_ += (notice_.empty() ? "" : kJoin) + totalNotice;
}

}  // namespace ledger
