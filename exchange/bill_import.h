#pragma once

// Reading a file to import: this program's own CSV export, a WeChat Pay bill or an Alipay bill
// (current or older column layout), recognised by content, never by file name. A bill's rows
// become candidate entries with GBK texts; which of them are added is import_plan.h's business.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/entries/entry.h"

namespace exchange {

// What a file to import may hold, far beyond any real bill (a cell of a few dozen bytes, a row of
// a few hundred, a year's bill of a few thousand rows), so that reading one holds a row at a time
// and what a row costs is bounded: a file past these is refused with the line where it goes past.
inline constexpr size_t kImportCellLimit = 4 * 1024;
inline constexpr size_t kImportRowLimit = 64 * 1024;
// Rows that become entries; the rest (blank, left out, the header and footer) cost nothing.
inline constexpr size_t kImportEntryLimit = 300000;

enum class ImportFormat { OwnCsv, WeChat, AlipayCurrent, AlipayOlder };

// The format's name for messages (UTF-8).
std::string formatName(ImportFormat f);

// One row of the file that would become an entry.
struct ImportRow {
    int line = 0;                // 1-based line of the file
    ledger::Entry entry;         // GBK texts; the category only when keepsCategory
    bool keepsCategory = false;  // this program's own CSV: the category is taken as written
    std::string billCategory;    // the bill's own category column (GBK), empty when it has none
};

struct ParsedFile {
    ImportFormat format = ImportFormat::OwnCsv;
    std::vector<ImportRow> rows;
    // Rows left out because they are neither income nor expense (收/支 "/", 不计收支 or empty),
    // or closed, or fully refunded.
    int leftOut = 0;
};

// Why a file cannot be imported: the 1-based line (0 for the file as a whole) and the reason.
struct ImportError {
    int line = 0;
    std::string reason;      // UTF-8
    bool cancelled = false;  // the user stopped the reading; nothing to tell
};

// "FILE 第N行：REASON" (or "FILE：REASON" for the file as a whole), UTF-8.
std::string importErrorText(const std::string& file, const ImportError& e);

// Where the bytes of a file to import come from: read from the start in pieces, once or, when the
// file turns out not to be UTF-8, twice.
class ImportSource {
  public:
    virtual ~ImportSource() = default;
    // The file's size when it was opened: the whole of the progress.
    virtual int64_t size() const = 0;
    // Reads up to `n` bytes at `offset` into `buffer`, fewer only at the end of the file; false
    // with `error` (line 0) when it cannot.
    virtual bool read(int64_t offset, char* buffer, size_t n, size_t& got, ImportError& error) = 0;
};

// What the reading of a file tells and is asked while it runs (both may be left out).
struct ReadWatch {
    // Called on the reading thread after each piece: the bytes read so far of size().
    std::function<void(int64_t done, int64_t total)> progress;
    // Set from any thread to stop the reading; looked at after each piece (64 KB) is read.
    const std::atomic<bool>* cancel = nullptr;
};

// Reads and parses a file to import, a piece at a time, holding one row of it at once besides the
// rows that become entries. Any row whose date or amount does not read fails the whole file, so
// that nothing of a file is imported that could not all be read. The text is UTF-8 when every
// byte reads so (a byte-order mark promises it), else GB18030; a file that is neither is refused
// before any of its rows. A quote never closed, a cell or row past the limits above is refused
// before the first row that does not read. False with `error`; when `watch.cancel` stopped it,
// false with `error.cancelled` set.
bool parseImportFile(ImportSource& source, ParsedFile& parsed, ImportError& error,
                     const ReadWatch& watch = {});
// The same for a file's bytes in memory.
bool parseImportFile(std::string_view bytes, ParsedFile& parsed, ImportError& error);

}  // namespace exchange
