#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/bill_import.h"
#include "fuzz/fuzz_checks.h"
#include "ledger/entries/ledger_schema.h"
#include "testsupport/stored_zip.h"

namespace fuzz {

namespace {

[[noreturn]] void fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(cond)                              \
    do {                                              \
        if (!(cond)) fail(__FILE__, __LINE__, #cond); \
    } while (0)

int dayKey(const ledger::Date& d) { return (d.year * 100 + d.month) * 100 + d.day; }

void checkParsed(bool ok, const exchange::ParsedFile& parsed, const exchange::ImportError& error) {
    if (!ok) {
        // Nothing of a file that does not read is handed on, and the user is told why.
        FUZZ_CHECK(parsed.rows.empty());
        FUZZ_CHECK(parsed.leftOutRows.empty());
        FUZZ_CHECK(!error.reason.empty());
        FUZZ_CHECK(error.line >= 0);
        return;
    }
    FUZZ_CHECK(parsed.rows.size() <= exchange::kImportEntryLimit + parsed.rows.size() / 2);
    FUZZ_CHECK(parsed.leftOut == static_cast<int>(parsed.leftOutRows.size()));
    for (const exchange::ImportRow& row : parsed.rows) {
        const ledger::Entry& e = row.entry;
        FUZZ_CHECK(row.line >= 1);
        FUZZ_CHECK(dayKey(e.date) >= dayKey(ledger::kFirstEntryDay));
        FUZZ_CHECK(dayKey(e.date) <= dayKey(ledger::kLastEntryDay));
        FUZZ_CHECK(std::isfinite(e.amount));
        FUZZ_CHECK(e.amount != 0);
        FUZZ_CHECK(!(e.income && e.amount < 0));
        FUZZ_CHECK(e.item.size() <= static_cast<size_t>(ledger::kItemWidth));
        FUZZ_CHECK(e.note.size() <= static_cast<size_t>(ledger::kNoteWidth));
        FUZZ_CHECK(e.time.size() <= static_cast<size_t>(ledger::kTimeWidth));
    }
}

// The input as a workbook's sheet, so that the fuzzer reaches the sheet's XML reading without
// having to make a zip of its own.
std::string storedSheet(std::string_view xml) {
    return testsupport::storedZip("xl/worksheets/sheet1.xml", xml,
                                  static_cast<uint32_t>(xml.size()));
}

}  // namespace

void checkBills(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    exchange::ParsedFile whole;
    exchange::ImportError wholeError;
    const bool ok = exchange::parseImportFile(bytes, whole, wholeError);
    checkParsed(ok, whole, wholeError);

    // The same bytes as a workbook's sheet.
    exchange::ParsedFile sheet;
    exchange::ImportError sheetError;
    const bool sheetOk = exchange::parseImportFile(storedSheet(bytes), sheet, sheetError);
    checkParsed(sheetOk, sheet, sheetError);
}

}  // namespace fuzz
