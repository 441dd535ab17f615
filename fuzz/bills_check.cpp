#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/bill_import.h"
#include "fuzz/fuzz_checks.h"
#include "ledger/entries/ledger_schema.h"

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

// A zip of one part stored as it is: the input as a workbook's sheet, so that the fuzzer reaches
// the sheet's XML reading without having to make a zip of its own.
std::string storedSheet(std::string_view xml) {
    const auto u16 = [](std::string& s, uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto u32 = [&](std::string& s, uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : xml) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    const std::string name = "xl/worksheets/sheet1.xml";
    const uint32_t n = static_cast<uint32_t>(xml.size());
    std::string local = "PK\x03\x04";
    u16(local, 20), u16(local, 0), u16(local, 0), u16(local, 0), u16(local, 0);
    u32(local, crc), u32(local, n), u32(local, n), u16(local, name.size()), u16(local, 0);
    local += name;
    local += xml;
    std::string central = "PK\x01\x02";
    u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0), u16(central, 0);
    u16(central, 0), u32(central, crc), u32(central, n), u32(central, n);
    u16(central, name.size()), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
    u32(central, 0), u32(central, 0);
    central += name;
    std::string end = "PK\x05\x06";
    u16(end, 0), u16(end, 0), u16(end, 1), u16(end, 1);
    u32(end, central.size()), u32(end, local.size()), u16(end, 0);
    return local + central + end;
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
