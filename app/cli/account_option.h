#pragma once

// `--account NAME`: the reading commands (export, search, summary, report) keep to one account's
// entries, transfers into and out of it included in what they list (totals leave transfers out).

#include <string>

#include "store/file_access.h"
#include "store/record_store.h"

namespace cli {

// The account `utf8Name` names, in GBK, into `gbkName`; empty names every account. A name is
// known when the settings file's list (the starter set when it has none) holds it, when it is
// 现金 (where an entry without an account counts), or when an entry of `store` uses it. Returns
// 0, or the exit code after saying why on standard error: 2 for a name GBK cannot hold or one not
// known (with the accounts there are), 1 when the ledger cannot be read.
int accountOption(const std::string& utf8Name, store::RecordStore& store, store::FileAccess& files,
                  const std::string& settingsPath, std::string& gbkName);

}  // namespace cli
