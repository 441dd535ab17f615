#pragma once

// The household's monthly budgets, kept in the settings file beside the categories: section
// "预算", one key per expense category (its name) and "总预算" for all expense together, each
// valued in yuan. The category sections "类" and "总" are never touched by a budget write.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/entries/fen.h"
#include "ledger/entries/value_texts.h"
#include "ledger/index/entry_source.h"
#include "store/file_access.h"
#include "store/status.h"

namespace ledger {

inline constexpr std::string_view kBudgetSection = "\xd4\xa4\xcb\xe3";           // 预算
inline constexpr std::string_view kTotalBudgetKey = "\xd7\xdc\xd4\xa4\xcb\xe3";  // 总预算

struct Budget {
    std::string key;  // a category name, or kTotalBudgetKey; GBK
    double amount = 0;
};

// The budgets in the file, in file order. A value that is no positive finite amount (edited by
// hand: "很多", "-5", "1e99") sets no budget and is left in the file as it is; a key listed twice
// keeps its first value. A missing or refused file gives none.
std::vector<Budget> readBudgets(store::FileAccess& files, const std::string& settingsPath);

// The budget under `key`, if one is set.
std::optional<double> findBudget(const std::vector<Budget>& budgets, std::string_view key);

// Sets the budget under `key` to `amount` (written with two decimals), or removes it when
// `amount` is nullopt, in one atomic rewrite of the settings file that keeps every other line's
// bytes. Refused (false, the file unchanged) for an empty key, a key the file cannot hold as a
// name, an amount that is not positive and finite, and whatever the settings file itself
// refuses; then `why` says so (BadPath for a refused key or amount).
bool writeBudget(store::FileAccess& files, const std::string& settingsPath, const std::string& key,
                 std::optional<double> amount, store::Status* why = nullptr);

// The month of `day`, first to last day, as a walk's range.
DayRange monthRange(const Date& day);

// What this month's expense stands at against each budget: one line per budget in file order
// (the total's among them, wherever the file has it). The expense is summed in whole fen, each
// amount taken as the lists show it, and the budget is taken to the fen as well; `budget` and
// `spent` are those fen in yuan, for the page.
struct BudgetLine {
    std::string key;
    double budget = 0;
    double spent = 0;
    int64_t budgetFen = 0;
    int64_t spentFen = 0;
    int64_t leftFen() const { return addFen(budgetFen, -spentFen); }  // negative: that much over
    double left() const { return fenYuan(leftFen()); }
    bool over() const { return spentFen > budgetFen; }
};
// The lines for the month of `today`, from one walk of that month. False when the walk broke off.
bool budgetLines(EntrySource& source, const std::vector<Budget>& budgets, const Date& today,
                 std::vector<BudgetLine>& out);

}  // namespace ledger
