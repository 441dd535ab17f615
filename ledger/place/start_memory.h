#pragma once

// What one run of the program leaves for the next, apart from any ledger: the mode the day page
// was last in, the account each mode last added in, and whether the starter categories were
// offered. Kept in the user's configuration
// folder (userConfigFolder), so that a ledger copied to another computer carries none of it.

#include <string>

#include "ledger/entries/ledger_mode.h"
#include "store/file_access.h"

namespace ledger {

// The file in the configuration folder: lines "mode=expense" or "mode=income",
// "income-account=" and "expense-account=" with an account's name (GBK), and
// "starter-offered=1" once the offer was answered.
inline constexpr char kStartMemoryFile[] = "start";

struct StartMemory {
    // A first start records spending, which a household does more often than income.
    LedgerMode mode = LedgerMode::Expense;
    bool starterOffered = false;
    // The account each mode last added an entry in (GBK); empty when none is known.
    std::string incomeAccount{};
    std::string expenseAccount{};
    bool operator==(const StartMemory&) const = default;
};

// The memory in `configFolder`; a first start's when the file is missing or unreadable, and the
// first start's value for any line it does not read.
StartMemory readStartMemory(store::FileAccess& files, const std::string& configFolder);

// Replaces the file with `memory` (the folder made when missing). On failure returns why and the
// file stays as it was; the next start then opens as before.
store::Status writeStartMemory(store::FileAccess& files, const std::string& configFolder,
                               const StartMemory& memory);

}  // namespace ledger
