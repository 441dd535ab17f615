#pragma once

// Export of the ledger's entries as a CSV or an Excel workbook. Both carry the same nine
// columns: 日期, 时间, 收支, 项目, 金额, 类别, 备注, 账户, 转入账户; entries in date order and in
// store order within a day, deleted records never. 收支 is 收入, 开支 or, for a transfer, 转账;
// 账户 is the account the money came into or left, as stored (empty for an entry without one,
// which counts under 现金), 转入账户 the account a transfer went to and empty for every other
// entry.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "exchange/export_order.h"
#include "ledger/entries/entry.h"
#include "ledger/index/entry_source.h"
#include "store/file_access.h"
#include "store/record_store.h"

namespace exchange {

// Which entries an export takes: the dates from `from` to `to` (both included, either open when
// absent) and, when `category` (GBK) is neither empty nor 全部数据, only that category; when
// `account` (GBK) is not empty, only the entries of that account, transfers into it and out of
// it included (account_filter.h).
struct ExportFilter {
    std::optional<ledger::Date> from;
    std::optional<ledger::Date> to;
    std::string category;
    std::string account{};
};

enum class ExportFormat { Csv, Xlsx };
// A CSV is UTF-8 with a byte-order mark, so that spreadsheet programs read the Chinese right;
// GBK is for older programs and carries no mark.
enum class CsvEncoding { Utf8, Gbk };

// The entries of `source` that pass `filter`, sorted by date, the source's order kept within a
// day (store order for the store's own walk and for the entries in memory), found as an export
// finds them (export_order.h), `rowsPerWalk` a walk. Holds them all: for a look at what an export
// takes, not for the export itself. On failure (entries that cannot be read, a ledger changed
// between walks) returns false with `error` set (UTF-8) and no entries.
bool collectEntries(ledger::EntrySource& source, const ExportFilter& filter,
                    std::vector<ledger::Entry>& entries, std::string& error,
                    size_t rowsPerWalk = kExportRowsPerWalk);
// As above, walking the open store itself.
bool collectEntries(store::RecordStore& s, const ExportFilter& filter,
                    std::vector<ledger::Entry>& entries, std::string& error);

// The 时间 column's text (GBK): "14:35" for a stored "14时35分", else the stored text as it is.
std::string exportTimeText(const std::string& storedTime);

// The format named by the file's extension (.csv or .xlsx, any case); nullopt for any other.
std::optional<ExportFormat> formatFromPath(const std::string& path);

struct ExportResult {
    bool ok = false;
    int count = 0;      // entries written
    std::string error;  // UTF-8, when not ok
};

// Writes the entries to `path` (atomically: a failed export leaves the file that was there) in
// the format its extension names, through `files`, as the rows are made: a first walk of
// `source` finds the entries and their order, and each later walk writes at most `rowsPerWalk`
// rows and about kExportBytesPerWalk bytes of them (export_order.h), so memory does not grow
// with the ledger.
// The CSV: header row, one row per entry, CRLF line ends; the texts (时间 as stored, 项目, 类别,
// 备注) are guarded text cells (csv_text.h), so a spreadsheet runs none as a formula.
// The XLSX: amounts as numbers shown as 0.00, dates as dates, the header row frozen, columns as
// wide as their longest text.
ExportResult exportToFile(ledger::EntrySource& source, const ExportFilter& filter,
                          const std::string& path, CsvEncoding encoding,
                          store::FileAccess& files = *store::systemFileAccess(),
                          size_t rowsPerWalk = kExportRowsPerWalk);
ExportResult exportToFile(store::RecordStore& s, const ExportFilter& filter,
                          const std::string& path, CsvEncoding encoding);

}  // namespace exchange
