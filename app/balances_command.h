#pragma once

// `--balances [--date YYYY-MM-DD]`: each account's balance and the net worth as of a day, as
// tab-separated lines under the header 账户, 类型, 余额 (ledger/insight/balances.h).

#include <string>

#include "ledger/entries/value_texts.h"

namespace app {

// Opens the ledger in `folder` as a start does (a nine-field ledger is converted then) and
// prints the balances at the end of `day` on standard output. Returns 0, or 1 after saying why
// on standard error. A damaged account section is named on standard error; its readable part
// and every entry still count.
int runBalances(const std::string& folder, const ledger::Date& day);

}  // namespace app
