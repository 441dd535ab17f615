#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "exchange/bill_import.h"
#include "exchange/import_flow.h"
#include "exchange/import_plan.h"
#include "exchange/ledger_export.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/writer/entry_writer.h"
#include "tests/exchange/exchange_test_support.h"

namespace {

using exchangetest::entry;
using exchangetest::fileBytes;
using exchangetest::gbk;
using exchangetest::LedgerFolder;

// A small ledger that shows each export rule: store order is not date order, one record is
// deleted, texts need quoting, one time text is not HH时MM分.
// The position of the record that is marked deleted.
constexpr size_t kRemoved = 2;

std::vector<ledger::Entry> sampleEntries() {
    auto lunch = entry("午饭,和同事", 32, 3);
    lunch.category = gbk("生活开支");
    lunch.note = gbk("他说\"好吃\"");
    lunch.time = gbk("12时30分");
    auto salary = entry("工资", 5000.125f, 1, true);
    salary.category = gbk("工资收入");
    salary.time = "";
    auto breakfast = entry("早饭", 6.5f, 3);
    breakfast.category = gbk("生活开支");
    breakfast.note = gbk("两行\n备注");
    auto removed = entry("删掉的", 1, 2);
    auto bus = entry("公交", 2, 2);
    bus.category = gbk("交通开支");
    bus.date.month = 11;
    return {lunch, salary, removed, breakfast, bus};
}

std::string exportCsv(LedgerFolder& folder, const exchange::ExportFilter& filter = {},
                      exchange::CsvEncoding encoding = exchange::CsvEncoding::Utf8,
                      const std::string& name = "out.csv") {
    store::RecordStore s;
    EXPECT_TRUE(s.open(folder.ledgerPath()));
    const auto result = exchange::exportToFile(s, filter, folder.file(name), encoding);
    EXPECT_TRUE(result.ok) << result.error;
    return fileBytes(folder.file(name));
}

// An amount takes as many decimals as it needs to read back the same (5000.125, not 5000.13).
// Within a day the rows go in time order (breakfast was written after lunch).
TEST(CsvExport, WritesTheNineColumnsInDateAndTimeOrder) {
    LedgerFolder folder(sampleEntries(), {}, {kRemoved});
    EXPECT_EQ(
        exportCsv(folder),
        "\xEF\xBB\xBF"
        "日期,时间,收支,项目,金额,类别,备注,账户,转入账户\r\n"
        "2026-11-02,08:05,开支,公交,2.00,交通开支,,,\r\n"
        "2026-12-01,,收入,工资,5000.125,工资收入,,,\r\n"
        "2026-12-03,08:05,开支,早饭,6.50,生活开支,\"两行\n备注\",,\r\n"
        "2026-12-03,12:30,开支,\"午饭,和同事\",32.00,生活开支,\"他说\"\"好吃\"\"\",,\r\n");
}

TEST(CsvExport, GbkEncodingHasNoMarkAndTheStoredBytes) {
    LedgerFolder folder({entry("早饭", 6.5f)});
    EXPECT_EQ(exportCsv(folder, {}, exchange::CsvEncoding::Gbk),
              gbk("日期,时间,收支,项目,金额,类别,备注,账户,转入账户\r\n"
                  "2026-12-01,08:05,开支,早饭,6.50,,,,\r\n"));
}

TEST(CsvExport, RangeAndCategoryChooseTheEntries) {
    LedgerFolder folder(sampleEntries(), {}, {kRemoved});
    struct Case {
        const char* name;
        exchange::ExportFilter filter;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases = {
        {"from", {ledger::Date{2026, 12, 1}, std::nullopt, ""}, {"工资", "早饭", "午饭,和同事"}},
        {"to, inclusive", {std::nullopt, ledger::Date{2026, 12, 1}, ""}, {"公交", "工资"}},
        {"one day",
         {ledger::Date{2026, 12, 3}, ledger::Date{2026, 12, 3}, ""},
         {"早饭", "午饭,和同事"}},
        {"category", {std::nullopt, std::nullopt, gbk("生活开支")}, {"早饭", "午饭,和同事"}},
        {"all categories",
         {std::nullopt, std::nullopt, gbk("全部数据")},
         {"公交", "工资", "早饭", "午饭,和同事"}},
        {"nothing", {ledger::Date{2027, 1, 1}, std::nullopt, ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store::RecordStore s;
        ASSERT_TRUE(s.open(folder.ledgerPath()));
        std::vector<ledger::Entry> got;
        std::string error;
        ASSERT_TRUE(exchange::collectEntries(s, c.filter, got, error));
        std::vector<std::string> items;
        for (const auto& e : got) items.push_back(ledger::gbkToUtf8(e.item));
        EXPECT_EQ(items, c.items);
    }
}

// Export, import the file into an empty ledger, export again: the same bytes, in both encodings.
TEST(RoundTrip, ExportImportExportGivesTheSameFile) {
    for (auto encoding : {exchange::CsvEncoding::Utf8, exchange::CsvEncoding::Gbk}) {
        LedgerFolder source(sampleEntries(), {}, {kRemoved});
        const std::string first = exportCsv(source, {}, encoding);
        exchange::ParsedFile parsed;
        exchange::ImportError error;
        ASSERT_TRUE(exchange::parseImportFile(first, parsed, error)) << error.reason;
        LedgerFolder target;
        exchange::ImportPlan plan;
        std::string message;
        {
            store::RecordStore s;
            ASSERT_TRUE(s.open(target.ledgerPath()));
            ASSERT_TRUE(exchange::planImport(s, {}, parsed, plan, message));
            std::vector<ledger::Entry> entries;
            for (const auto& p : plan.toAdd) entries.push_back(p.entry);
            ledger::EntryChanges feed;
            ledger::EntryWriter writer(s, nullptr, feed);
            ASSERT_EQ(writer.addMany(entries, exchange::kImportStep), store::Status::Ok);
        }
        EXPECT_EQ(plan.toAdd.size(), 4u);
        EXPECT_EQ(exportCsv(target, {}, encoding), first);
    }
}

// A refund is kept as an expense of a negative amount: exported and imported into another ledger
// it is the same entry, and imported again it adds nothing. An income of a negative amount (a
// ledger edited by hand) is refused with its line, as the window would refuse it.
TEST(RoundTrip, ARefundComesBackAsTheSameEntryOnce) {
    auto refund = entry("退货", -35.5f, 2);
    refund.category = gbk("生活开支");
    refund.note = gbk("退款");
    LedgerFolder source({entry("早饭", 6.5f, 1), refund});
    const std::string csv = exportCsv(source);
    EXPECT_NE(csv.find(",开支,退货,-35.50,"), std::string::npos) << csv;
    exchange::ParsedFile parsed;
    exchange::ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(csv, parsed, error)) << error.reason;
    LedgerFolder target;
    for (int round = 0; round < 2; ++round) {
        store::RecordStore s;
        ASSERT_TRUE(s.open(target.ledgerPath()));
        exchange::ImportPlan plan;
        std::string message;
        ASSERT_TRUE(exchange::planImport(s, {}, parsed, plan, message)) << message;
        EXPECT_EQ(plan.toAdd.size(), round == 0 ? 2u : 0u);
        EXPECT_EQ(plan.duplicates, round == 0 ? 0 : 2);
        std::vector<ledger::Entry> entries;
        for (const auto& p : plan.toAdd) entries.push_back(p.entry);
        ledger::EntryChanges feed;
        ledger::EntryWriter writer(s, nullptr, feed);
        ASSERT_EQ(writer.addMany(entries, exchange::kImportStep), store::Status::Ok);
    }
    const std::vector<ledger::Entry> back = target.entries();
    ASSERT_EQ(back.size(), 2u);
    ledger::Entry got = back[1];
    got.serial = refund.serial;
    EXPECT_EQ(got, refund);

    auto negativeIncome = entry("奖金", -100, 3, true);
    LedgerFolder edited({entry("早饭", 6.5f, 1), negativeIncome});
    EXPECT_FALSE(exchange::parseImportFile(exportCsv(edited), parsed, error));
    EXPECT_EQ(error.line, 3);
    EXPECT_NE(error.reason.find("收入的金额不能是负数"), std::string::npos) << error.reason;
}

// Texts a spreadsheet would run as a formula, texts that begin with the apostrophe that guards
// them, and texts left as they are. The amount is a number and may be negative: never guarded.
struct GuardCase {
    const char* text;  // UTF-8; the entry's time, item, category and note, where it fits
    const char* cell;  // the text's cell as the file holds it, quotes included
    float amount = 6.5f;
    const char* amountCell = "6.50";
};

const std::vector<GuardCase> kGuardCases = {
    {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
    {"+1", "'+1"},
    {"-5元", "'-5元"},
    {"@SUM(A1)", "'@SUM(A1)"},
    {"\t茶", "'\t茶"},
    {"\r茶", "\"'\r茶\""},
    {"'=x", "''=x"},
    {"'abc", "''abc"},
    {"早饭", "早饭"},
    {"", ""},
    {"早饭", "早饭", -3, "-3.00"},
};

// The text when it fits a field of `width` bytes, else nothing: the store would cut it.
std::string inField(const char* utf8, int width) {
    const std::string text = gbk(utf8);
    return static_cast<int>(text.size()) <= width ? text : std::string();
}

// A cell a spreadsheet would run as a formula is written as text behind an apostrophe, and the
// program's own import drops exactly that apostrophe again: every text comes back byte for byte,
// in both encodings, a text that began with an apostrophe included.
TEST(CsvExport, FormulaLikeTextsAreWrittenAsTextAndReadBackExactly) {
    std::vector<ledger::Entry> entries;
    std::string rows;
    for (const GuardCase& c : kGuardCases) {
        ledger::Entry e = entry(c.text, c.amount);
        e.time = inField(c.text, ledger::kTimeWidth);
        e.category = inField(c.text, ledger::kCategoryWidth);
        e.note = inField(c.text, ledger::kNoteWidth);
        entries.push_back(e);
        const auto cell = [&](const std::string& field) {
            return field.empty() ? std::string() : std::string(c.cell);
        };
        rows += "2026-12-01," + cell(e.time) + ",开支," + c.cell + "," + c.amountCell + "," +
                cell(e.category) + "," + cell(e.note) + ",,\r\n";
    }
    const std::string header = "日期,时间,收支,项目,金额,类别,备注,账户,转入账户\r\n";
    LedgerFolder folder(entries);
    for (auto encoding : {exchange::CsvEncoding::Utf8, exchange::CsvEncoding::Gbk}) {
        SCOPED_TRACE(encoding == exchange::CsvEncoding::Utf8 ? "UTF-8" : "GBK");
        const std::string file = exportCsv(folder, {}, encoding);
        EXPECT_EQ(file, encoding == exchange::CsvEncoding::Utf8 ? "\xEF\xBB\xBF" + header + rows
                                                                : gbk(header + rows));
        exchange::ParsedFile parsed;
        exchange::ImportError error;
        ASSERT_TRUE(exchange::parseImportFile(file, parsed, error)) << error.reason;
        EXPECT_EQ(parsed.format, exchange::ImportFormat::OwnCsv);
        ASSERT_EQ(parsed.rows.size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(testing::PrintToString(std::string(kGuardCases[i].text)));
            const ledger::Entry& got = parsed.rows[i].entry;
            EXPECT_EQ(got.time, entries[i].time);
            EXPECT_EQ(got.item, entries[i].item);
            EXPECT_EQ(got.category, entries[i].category);
            EXPECT_EQ(got.note, entries[i].note);
            EXPECT_EQ(got.amount, entries[i].amount);
            EXPECT_EQ(got.income, entries[i].income);
            EXPECT_EQ(got.date, entries[i].date);
        }
    }
}

TEST(ExportFile, AnUnknownExtensionOrAMissingFolderIsRefused) {
    LedgerFolder folder({entry("早饭", 6.5f)});
    store::RecordStore s;
    ASSERT_TRUE(s.open(folder.ledgerPath()));
    auto result =
        exchange::exportToFile(s, {}, folder.file("out.txt"), exchange::CsvEncoding::Utf8);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(".csv 或 .xlsx"), std::string::npos);
    result =
        exchange::exportToFile(s, {}, folder.file("missing/out.csv"), exchange::CsvEncoding::Utf8);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("missing/out.csv"), std::string::npos);
    EXPECT_EQ(exchange::formatFromPath("a.XLSX"), exchange::ExportFormat::Xlsx);
    EXPECT_EQ(exchange::formatFromPath("dir.csv/file"), std::nullopt);
}

std::string unzipped(const std::string& zip, const std::string& member) {
    const std::string command = "unzip -p '" + zip + "' '" + member + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The workbook's sheet: amounts are numbers in the 0.00 style, dates real dates, the header
// row frozen, columns as wide as their longest text.
TEST(XlsxExport, AmountsAreNumbersDatesAreDatesAndTheHeaderIsFrozen) {
    if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unzip";
    LedgerFolder folder(sampleEntries(), {}, {kRemoved});
    store::RecordStore s;
    ASSERT_TRUE(s.open(folder.ledgerPath()));
    const auto result =
        exchange::exportToFile(s, {}, folder.file("out.xlsx"), exchange::CsvEncoding::Utf8);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.count, 4);
    const std::string sheet = unzipped(folder.file("out.xlsx"), "xl/worksheets/sheet1.xml");
    const std::string styles = unzipped(folder.file("out.xlsx"), "xl/styles.xml");
    ASSERT_FALSE(sheet.empty());
    EXPECT_NE(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\""), std::string::npos);
    EXPECT_NE(styles.find("formatCode=\"0.00\""), std::string::npos);
    EXPECT_NE(styles.find("formatCode=\"yyyy-mm-dd\""), std::string::npos);
    // 2026-11-02 is day 46328 of the spreadsheet calendar; 5000.125 is kept, shown as 5000.13.
    EXPECT_NE(sheet.find("<v>46328</v>"), std::string::npos);
    EXPECT_NE(sheet.find("<v>5000.125</v>"), std::string::npos);
    EXPECT_NE(sheet.find("午饭,和同事"), std::string::npos);
    // Column D holds 午饭,和同事: five wide characters and a comma, 11 columns, plus a margin.
    EXPECT_NE(sheet.find("<col min=\"4\" max=\"4\" width=\"13.7109375\""), std::string::npos)
        << sheet.substr(0, 800);
    // Printed: A4 across, the columns fitted to one page's width, the header on every page.
    EXPECT_NE(sheet.find("<pageSetUpPr fitToPage=\"1\"/>"), std::string::npos);
    EXPECT_NE(sheet.find("<pageSetup paperSize=\"9\" fitToHeight=\"0\" orientation=\"landscape\""),
              std::string::npos)
        << sheet.substr(sheet.find("<pageSetup"), 200);
    const std::string book = unzipped(folder.file("out.xlsx"), "xl/workbook.xml");
    EXPECT_NE(book.find("_xlnm.Print_Titles\" localSheetId=\"0\">Sheet1!$1:$1"), std::string::npos)
        << book;
}

// An amount the ledger holds with more than two decimals is written with as many as it takes to
// read back the same, so the file imported into the ledger it came from adds nothing.
TEST(CsvExport, AnAmountOfMoreDecimalsReadsBackTheSameAndIsNotImportedTwice) {
    struct Case {
        float amount;
        const char* cell;
    };
    for (const Case c : {Case{12.345f, "12.345"}, Case{0.125f, "0.125"}, Case{12.5f, "12.50"},
                         Case{-3.0f, "-3.00"}, Case{1234567.9f, "1234567.88"}}) {
        SCOPED_TRACE(c.cell);
        LedgerFolder folder({entry("noodles", c.amount)});
        const std::string csv = exportCsv(folder);
        EXPECT_NE(csv.find(std::string(",") + c.cell + ","), std::string::npos) << csv;
        exchange::ParsedFile parsed;
        exchange::ImportError error;
        ASSERT_TRUE(exchange::parseImportFile(csv, parsed, error)) << error.reason;
        ASSERT_EQ(parsed.rows.size(), 1u);
        EXPECT_EQ(std::bit_cast<uint32_t>(parsed.rows[0].entry.amount),
                  std::bit_cast<uint32_t>(c.amount));
        store::RecordStore s;
        ASSERT_TRUE(s.open(folder.ledgerPath()));
        exchange::ImportPlan plan;
        std::string message;
        ASSERT_TRUE(exchange::planImport(s, {}, parsed, plan, message)) << message;
        EXPECT_TRUE(plan.toAdd.empty());
        EXPECT_EQ(plan.duplicates, 1);
    }
}

}  // namespace
