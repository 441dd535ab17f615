#pragma once

// `--balances [--date YYYY-MM-DD]`: each account's balance and the net worth as of a day, as
// tab-separated lines under the header 账户, 类型, 余额 (ledger/insight/balances.h).

#include <string>

#include "ledger/entries/value_texts.h"
#include "store/file_access.h"
#include "store/record_store.h"

namespace cli {

// Prints on standard output the balances at the end of `day` of the entries in `store` (open,
// read as it is) and the account list of the settings file at `settingsPath`, or the starter set
// when it has none. Returns 0, or 1 after saying why on standard error. A damaged account section
// is named on standard error; its readable part and every entry still count.
int runBalances(store::RecordStore& store, store::FileAccess& files,
                const std::string& settingsPath, const ledger::Date& day);

// Today on the computer's clock, as the window's day page starts on it.
ledger::Date today();

}  // namespace cli
