#pragma once

// `--report FILE.pdf`: the query page's report of a range, printed to a PDF file without a display.

#include <QString>
#include <optional>
#include <string>

#include "ledger/index/entry_source.h"
#include "store/record_store.h"

namespace app {

// Runs the range report on the open `store` for `days` (an open end is the first or last day that
// holds an entry; today when the ledger holds none) and `category` (GBK; every category when
// none), as the query page would, and writes its printed pages to `pdfPath`, naming the ledger by
// `folder`; only `account`'s entries when it is not empty (GBK). Returns 0 after printing where it
// went and how many pages; 1 after saying why on standard error, with `pdfPath` as it was.
int runReport(store::RecordStore& store, const ledger::DayRange& days,
              const std::optional<std::string>& category, const QString& pdfPath,
              const std::string& folder, const std::string& account = {});

}  // namespace app
