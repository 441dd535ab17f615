#pragma once

// Reading a file to import, recognised by content, never by file name: this program's own CSV
// or XLSX export; a WeChat Pay bill (CSV, or the XLSX workbook it is sent as now); an Alipay bill
// (the current layout, the app's layout with 收/支 first, the older web layout); a debit or credit
// card statement of 招商银行 or 工商银行. A bill's rows become candidate entries with GBK texts:
// refunds netted against their purchases, service fees as entries of their own, label items
// replaced by what was bought or whom was paid (bill_rows.h). Which of them are added is
// import_plan.h's business.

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
// A workbook is read whole: one past this is no bill.
inline constexpr int64_t kWorkbookByteLimit = 16 * 1024 * 1024;

enum class ImportFormat {
    OwnCsv,
    WeChat,
    AlipayCurrent,
    AlipayOlder,
    AlipayApp2021,
    CmbDebit,
    CmbCredit,
    IcbcDebit,
    IcbcCredit,
};

// The format's name for messages (UTF-8).
std::string formatName(ImportFormat f);
// Every format read, for the message that a file is none of them (UTF-8).
std::string knownFormatsText();

// Where a bill's row was paid from or into, kept so that a row can later go to its account.
enum class RowSource { Own, WeChat, Alipay, CmbDebit, CmbCredit, IcbcDebit, IcbcCredit };

// One row of the file that would become an entry.
struct ImportRow {
    int line = 0;                // 1-based line of the file
    ledger::Entry entry;         // GBK texts; the category only when keepsCategory
    bool keepsCategory = false;  // this program's own CSV: the category is taken as written
    std::string billCategory;    // the bill's own category column (GBK), empty when it has none
    std::string counterparty;    // GBK, empty when the bill names none
    std::string orderNumber;     // the bill's own number for the row (its trade number)
    std::string merchantOrder;   // the merchant's order number, when the bill gives one
    RowSource source = RowSource::Own;
    std::string paidWith;  // what the bill says it was paid with (GBK): 零钱, 招商银行(1234) ...
    bool refund = false;     // a refund whose purchase is not in the file: a negative expense
    bool fee = false;        // a service fee taken from a withdrawal or transfer
    bool viaWallet = false;  // a card row paid through WeChat Pay or Alipay (财付通, 支付宝)
};

// Why a row of a file does not become an entry.
enum class LeftOutWhy {
    Neutral,       // neither income nor expense: 不计收支, 其他, "/"
    Closed,        // the trade was closed
    Refunded,      // refunded in full
    RefundNetted,  // a refund taken off its purchase in the same file
    OwnMove,       // a move between the user's own accounts (a card's repayment, a withdrawal)
    Duplicate,     // the ledger holds it already
    CardTwin,      // a card's row for a payment the ledger or file has from WeChat Pay or Alipay
};
// The reason as the preview lists it (UTF-8).
std::string leftOutText(LeftOutWhy why);

struct LeftOutRow {
    int line = 0;
    LeftOutWhy why = LeftOutWhy::Neutral;
    ledger::Date date;
    std::string time;          // GBK, as an entry's
    std::string counterparty;  // GBK
    std::string item;          // GBK
    float amount = 0;
    // What tells where a move between the user's own accounts went from and to (GBK).
    RowSource source = RowSource::Own;
    std::string billCategory;
    std::string paidWith;
};

struct ParsedFile {
    ImportFormat format = ImportFormat::OwnCsv;
    bool workbook = false;  // read from an XLSX workbook
    std::vector<ImportRow> rows;
    // Rows left out, in file order, with why.
    std::vector<LeftOutRow> leftOutRows;
    int leftOut = 0;  // leftOutRows.size()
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

// Reads and parses a file to import. A workbook (a zip) is read whole, up to kImportByteLimit,
// and its first sheet's rows parsed as a CSV's would be (xlsx_rows.h). Anything else is read
// a piece at a time, holding one row of it at once besides the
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
