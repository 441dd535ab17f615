// Bills sent as XLSX workbooks: the WeChat Pay bill in its 2025 and 2026 placement reads as the
// same bill's CSV does; this program's own XLSX export reads back; a workbook that is broken,
// too large or of no known layout is refused with a clear reason, never a text-encoding one.

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <string>
#include <vector>

#include "exchange/bill_import.h"
#include "exchange/csv_text.h"
#include "exchange/ledger_export.h"
#include "exchange/text_encoding.h"
#include "exchange/xlsx_rows.h"
#include "store/record_store.h"
#include "tests/exchange/exchange_test_support.h"
#include "testsupport/stored_zip.h"

namespace {

using exchange::ParsedFile;
using exchangetest::fileBytes;

// Checks that XLSX bills parse like their CSV twins and that bad workbooks are refused. csvCells
// decodes a CSV fixture into cell rows, and workbookOf writes those cells to a real workbook with
// libxlsxwriter; it can move the table down and store times (through serial) and amounts as typed
// cells. The WeChat test parses both the CSV and the workbook and compares them row by row. The
// export test writes a ledger to XLSX and parses it back. The failure cases are zips built with
// storedZip, each of which must give a given reason, no UTF-8 wording and no rows.
std::string billPath(const std::string& name) {
    return std::string(TAMVELO_EXCHANGE_FIXTURES) + "/../bills/" + name;
}

// The rows of a CSV bill (UTF-8 with a mark), cell by cell.
std::vector<std::vector<std::string>> csvCells(const std::string& path) {
    std::string text;
    // EXPECT rather than ASSERT, so a failed decode still returns, with whatever rows the empty
    // text yields.
    EXPECT_TRUE(exchange::decodeFileText(fileBytes(path), text));
    std::vector<std::vector<std::string>> rows;
    exchange::CsvReader reader(1 << 20, 1 << 20,
                               [&](const exchange::CsvRow& r) { rows.push_back(r.cells); });
    reader.feed(text);
    reader.finish();
    return rows;
}

// Days from 1899-12-30 of a date, with the time of day as a fraction: what a workbook keeps.
double serial(const std::string& cell) {
    const int y = std::stoi(cell.substr(0, 4)), m = std::stoi(cell.substr(5, 2)),
              d = std::stoi(cell.substr(8, 2));
    const int h = std::stoi(cell.substr(11, 2)), mi = std::stoi(cell.substr(14, 2));
    // Counting years from March puts February's leap day at the end of the year, so the
    // day-of-year formula below needs no leap check.
    const int yy = m <= 2 ? y - 1 : y;
    // A 400-year era is always 146097 days, so only the year within the era needs the leap-day
    // arithmetic.
    const int era = yy / 400, yoe = yy - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Traced for 1970-01-01: yy 1969, era 4, yoe 369, doy 306, so the sum is 719468 and the result
    // is 0 + 25569, the serial of that day. Seconds are not read; the fraction comes from hours
    // and minutes only.
    const long days = era * 146097L + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468 + 25569;
    return static_cast<double>(days) + (h * 60 + mi) / 1440.0;
}

// The CSV bill's cells written to a workbook, its table `lower` rows lower; times as date cells
// and amounts as numbers when `typed`, as the bill's texts otherwise.
std::string workbookOf(const std::string& csvPath, int lower, bool typed, const std::string& dir) {
    const std::string path = dir + "/bill.xlsx";
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "账单");
    lxw_format* dates = workbook_add_format(book);
    format_set_num_format(dates, "yyyy-mm-dd hh:mm:ss");
    const auto rows = csvCells(csvPath);
    bool table = false;
    int r = 0;
    for (const auto& cells : rows) {
        // The first row starting with 交易时间 is the table's header; from there on every row is
        // pushed down by `lower`, while the preamble above stays put.
        if (!table && !cells.empty() && cells[0] == "交易时间") {
            r += lower;
            table = true;
        }
        for (size_t c = 0; c < cells.size(); ++c) {
            const std::string& text = cells[c];
            // Empty texts write no cell, so the sheet holds blanks there rather than empty
            // strings.
            if (text.empty()) continue;
            // Typed cells are only ever data rows: the header and the preamble lines stay as text.
            const bool data = table && cells[0] != "交易时间";
            // Column 0 holds the time and column 5 the amount, in the WeChat header's order.
            if (typed && data && c == 0) {
                worksheet_write_number(sheet, r, c, serial(text), dates);
            } else if (typed && data && c == 5) {
                worksheet_write_number(sheet, r, c, std::stod(text), nullptr);
            } else {
                worksheet_write_string(sheet, r, c, text.c_str(), nullptr);
            }
        }
        ++r;
    }
    // Closing is what writes the file, so the bytes can only be read after it.
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return fileBytes(path);
}

TEST(WeChatWorkbook, BothPlacementsReadAsTheSameBillsCsv) {
    ParsedFile fromCsv;
    exchange::ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(fileBytes(billPath("wechat_2026.csv")), fromCsv, error));
    exchange::PrivateTempDir dir;
    // One placement has the table at the top with typed cells; the other has it one row lower with
    // every cell as text.
    for (const auto& [lower, typed] : {std::pair{0, true}, std::pair{1, false}}) {
        SCOPED_TRACE(lower);
        ParsedFile parsed;
        ASSERT_TRUE(exchange::parseImportFile(
            workbookOf(billPath("wechat_2026.csv"), lower, typed, dir.path()), parsed, error))
            << error.line << " " << error.reason;
        EXPECT_TRUE(parsed.workbook);
        EXPECT_EQ(parsed.format, exchange::ImportFormat::WeChat);
        ASSERT_EQ(parsed.rows.size(), fromCsv.rows.size());
        for (size_t i = 0; i < parsed.rows.size(); ++i) {
            // Entries and order numbers must match the CSV's row for row, not just the number of
            // rows.
            EXPECT_EQ(parsed.rows[i].entry, fromCsv.rows[i].entry) << i;
            EXPECT_EQ(parsed.rows[i].orderNumber, fromCsv.rows[i].orderNumber);
        }
        EXPECT_EQ(parsed.leftOut, fromCsv.leftOut);
    }
}

TEST(OwnWorkbook, TheExportReadsBack) {
    auto lunch = exchangetest::entry("午饭", 32.5f, 3);
    lunch.category = exchangetest::gbk("餐饮开支");
    auto pay = exchangetest::entry("工资", 5000, 5, true);
    exchangetest::LedgerFolder folder({lunch, pay});
    store::RecordStore s;
    ASSERT_TRUE(s.open(folder.ledgerPath()));
    const auto result =
        exchange::exportToFile(s, {}, folder.file("out.xlsx"), exchange::CsvEncoding::Utf8);
    ASSERT_TRUE(result.ok) << result.error;
    ParsedFile parsed;
    exchange::ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(fileBytes(folder.file("out.xlsx")), parsed, error))
        << error.line << " " << error.reason;
    // A workbook made by this program's own export is recognised as the OwnCsv layout.
    EXPECT_EQ(parsed.format, exchange::ImportFormat::OwnCsv);
    ASSERT_EQ(parsed.rows.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const ledger::Entry& want = i == 0 ? lunch : pay;
        const ledger::Entry& got = parsed.rows[i].entry;
        EXPECT_EQ(got.date, want.date);
        EXPECT_EQ(got.item, want.item);
        EXPECT_EQ(got.amount, want.amount);
        EXPECT_EQ(got.income, want.income);
        EXPECT_EQ(got.category, want.category);
    }
}

using testsupport::storedZip;

TEST(BadWorkbooks, AreRefusedWithTheirReason) {
    const std::string sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>名称</t></is></c></row>"
        "</sheetData></worksheet>";
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no known layout", storedZip("xl/worksheets/sheet1.xml", sheet, sheet.size()),
         "不是能识别的格式"},
        {"a part declared past the limit",
         storedZip("xl/worksheets/sheet1.xml", sheet, exchange::kXlsxPartLimit + 1), "超过"},
        {"no sheet", storedZip("docProps/app.xml", "<a/>", 4), "没有工作表"},
        {"broken XML", storedZip("xl/worksheets/sheet1.xml", "<row><c>", 8), "已损坏"},
        {"cut short", storedZip("xl/worksheets/sheet1.xml", sheet, sheet.size()).substr(0, 60),
         "已损坏"},
        {"a shared string that is not there",
         storedZip("xl/worksheets/sheet1.xml",
                   "<worksheet><sheetData><row><c t=\"s\"><v>7</v></c></row></sheetData>"
                   "</worksheet>",
                   84),
         "不存在的文字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedFile parsed;
        exchange::ImportError error;
        EXPECT_FALSE(exchange::parseImportFile(c.bytes, parsed, error));
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
        // No refusal may blame the text encoding; a workbook is not plain text.
        EXPECT_EQ(error.reason.find("UTF-8"), std::string::npos);
        // A refused file leaves no partial rows behind.
        EXPECT_TRUE(parsed.rows.empty());
    }
}

}  // namespace
