#pragma once

// The one conversion of a file of the nine-field table (written before entries had accounts) to
// the eleven-field one: every record keeps its serial and its nine fields byte for byte and gets
// the account 现金 and no transfer account. The ledger and the recycle bin are converted alike.
//
// The file is first opened for writing as the nine-field table, so that what a cut-short write
// left is repaired (with its own copy) before anything is carried over; then the store widens it
// as one change (store/table_widen.h): copied aside whole, the new file written beside, flushed,
// and renamed over the old one. A kill at any write leaves the old file or the new one. The
// caller makes sure no other program has the file open (the instance lock, held exclusively).

#include <memory>
#include <string>

#include "store/file_access.h"
#include "store/open_policy.h"
#include "store/status.h"
#include "store/table_widen.h"

namespace ledger {

// What the first start of this program on a nine-field ledger did, or why it could not.
struct Conversion {
    bool needed = false;  // the ledger or its bin held the nine-field table
    store::Status status = store::Status::Ok;
    // Another program had the ledger open, so nothing was converted.
    bool otherProgram = false;
    store::WidenReport ledger, bin;  // ledger.records is 0 when only the bin was converted
    bool done() const { return needed && status == store::Status::Ok; }
    bool failed() const { return needed && status != store::Status::Ok; }
};

// Whether the file at `path` opens as the table `oldTable` lays out (read-only, nothing changed).
bool holdsTable(const std::shared_ptr<store::FileAccess>& files, const std::string& path,
                const store::OpenPolicy& oldTable);

// Converts the file at `path` of the table `oldTable` (the nine fields, then any fields of its
// own, such as the bin's 删除时间) to one with the account fields after the ninth. On failure the
// file is the old one, untouched but for a repair the nine-field open made with its copy.
store::Status convertToAccounts(const std::shared_ptr<store::FileAccess>& files,
                                const std::string& path, const store::OpenPolicy& oldTable,
                                store::WidenReport& report);

// The user's words (GBK) for a conversion that was made or refused; empty when none was needed.
std::string conversionMessage(const Conversion& c);

}  // namespace ledger
