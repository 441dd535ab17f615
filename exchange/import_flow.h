#pragma once

// The one import of a bill file, the same for the window and the command line: the file read
// through the session's file access and parsed, planned against the session's ledger and
// categories, and the chosen entries added through the session's entry writer as one batch (one
// undo step). The window shows the plan between the two steps; the command line does not.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "exchange/bill_import.h"
#include "exchange/import_plan.h"
#include "ledger/entries/entry.h"
#include "ledger/session/session.h"

namespace exchange {

// The undo step an import is told as: 导入账单 (GBK).
inline constexpr char kImportStep[] = "\xb5\xbc\xc8\xeb\xd5\xcb\xb5\xa5";

// A bill of a whole year is a few megabytes; a file far past this is no bill.
inline constexpr int64_t kImportByteLimit = 64 * 1024 * 1024;

struct PreparedImport {
    ParsedFile parsed;
    // The categories the rows may take (GBK), in file order: the ledger's, and those the plan
    // adds (plan.newCategories) after them.
    std::vector<std::string> categories;
    ImportPlan plan;
};

// The settings file's section of rows the user unticked at an import, by row key (rowKey):
// offered unticked when they come again. The oldest are forgotten past kUntickedRowLimit.
inline constexpr std::string_view kUntickedSection =
    "\xb5\xbc\xc8\xeb\xb2\xbb\xb9\xb4\xd1\xa1";  // 导入不勾选
inline constexpr size_t kUntickedRowLimit = 2000;

std::unordered_set<std::string> readUntickedRows(store::FileAccess& files,
                                                 const std::string& settingsPath);
// Remembers the rows of `unticked` and forgets those of `ticked` (row keys), in one atomic
// rewrite of the settings file. False when it could not be written.
bool rememberUntickedRows(store::FileAccess& files, const std::string& settingsPath,
                          const std::vector<std::string>& unticked,
                          const std::vector<std::string>& ticked);

// Reads the bill at `path` (in the file system's encoding) through `files` and parses it, a piece
// at a time (bill_import.h), telling `watch` the bytes read. Touches nothing of the ledger, so it
// may run on a thread of its own. False with `error` (UTF-8; naming the file as `shownName`)
// when the file cannot be read or does not parse whole (its line and the reason); false with an
// empty `error` when `watch.cancel` stopped it.
bool readBill(store::FileAccess& files, const std::string& path, const std::string& shownName,
              ParsedFile& parsed, std::string& error, const ReadWatch& watch = {});
// Plans `out.parsed` against the session's ledger, categories, category rules and the rows
// unticked before. False with `error` (UTF-8) when the ledger cannot be read. Writes nothing.
bool planBill(ledger::Session& session, PreparedImport& out, std::string& error);

// Adds the categories the plan brings (the starter set, 手续费开支) to the settings file and the
// session's lists, before its entries are added. False with `error` (UTF-8) when the file could
// not be written.
bool addPlannedCategories(ledger::Session& session, const std::vector<std::string>& names,
                          std::string& error);

// Adds `entries` (the plan's, as the user kept them) as one batch, told as the undo step
// 导入账单. All or nothing: false with `error` (UTF-8) and the ledger as it was. Each entry's
// serial is set on success.
bool commitImport(ledger::Session& session, std::vector<ledger::Entry>& entries,
                  std::string& error);
// Why an import's entries were not added, as commitImport says it (UTF-8).
std::string importFailureText(store::Status why);

}  // namespace exchange
