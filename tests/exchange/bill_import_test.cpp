#include "exchange/bill_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "exchange/csv_text.h"
#include "exchange/text_encoding.h"
#include "ledger/entries/gbk.h"
#include "tests/exchange/exchange_test_support.h"

namespace {

using exchange::ImportError;
using exchange::ImportFormat;
using exchange::ParsedFile;
using exchangetest::fileBytes;
using exchangetest::fixturePath;

// One imported row as the test reads it back, texts in UTF-8.
struct Row {
    int line;
    bool income;
    ledger::Date date;
    std::string time, item;
    float amount;
    std::string note, billCategory;
};

std::string utf8(const std::string& gbk) { return ledger::gbkToUtf8(gbk); }

struct BillCase {
    const char* file;
    ImportFormat format;
    int leftOut;
    std::vector<Row> rows;
};

void PrintTo(const BillCase& c, std::ostream* os) { *os << c.file; }

class BillFiles : public testing::TestWithParam<BillCase> {};

// Each bill layout read from a small file of its own: which rows become entries, how their texts
// are mapped, and which are left out (own-account moves, 不计收支, closed, fully refunded).
TEST_P(BillFiles, RowsBecomeEntriesAndTheRestIsCounted) {
    const BillCase& c = GetParam();
    ParsedFile parsed;
    ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(fileBytes(fixturePath(c.file)), parsed, error))
        << error.line << " " << error.reason;
    EXPECT_EQ(parsed.format, c.format);
    EXPECT_EQ(parsed.leftOut, c.leftOut);
    ASSERT_EQ(parsed.rows.size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        SCOPED_TRACE(c.rows[i].item);
        const auto& got = parsed.rows[i];
        const Row& want = c.rows[i];
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(got.entry.income, want.income);
        EXPECT_EQ(got.entry.date, want.date);
        EXPECT_EQ(utf8(got.entry.time), want.time);
        EXPECT_EQ(utf8(got.entry.item), want.item);
        EXPECT_FLOAT_EQ(got.entry.amount, want.amount);
        EXPECT_EQ(utf8(got.entry.note), want.note);
        EXPECT_EQ(utf8(got.billCategory), want.billCategory);
        EXPECT_EQ(got.keepsCategory, c.format == ImportFormat::OwnCsv);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BillFiles,
    testing::Values(
        BillCase{"wechat.csv",
                 ImportFormat::WeChat,
                 2,
                 {{14, false, {2026, 11, 30}, "18时05分", "牛肉面", 18.5f, "张记面馆", "商户消费"},
                  // goods "/": the counterparty is the item; the remark follows it in the note
                  {15, false, {2026, 11, 29}, "09时03分", "李四", 100, "李四 房租分摊", "转账"},
                  {17, true, {2026, 11, 25}, "08时30分", "十一月工资", 5000, "公司财务", "工资"},
                  // two equal payments in one minute stay two rows
                  {18, false, {2026, 11, 20}, "19时45分", "蔬菜,水果", 24.8f, "超市", "商户消费"},
                  {19, false, {2026, 11, 20}, "19时45分", "蔬菜,水果", 24.8f, "超市", "商户消费"}}},
        BillCase{"alipay.csv",
                 ImportFormat::AlipayCurrent,
                 2,
                 {{18, false, {2026, 11, 30}, "20时15分", "套餐", 35.5f, "肯德基", "餐饮美食"},
                  {19, false, {2026, 11, 27}, "10时00分", "便利店", 30, "便利店 买水", "日用百货"},
                  // a refund whose purchase is not in the file lowers the spending
                  {21, false, {2026, 11, 24}, "14时00分", "退款-衬衫", -88, "淘宝商家", "退款"}}},
        BillCase{
            "alipay_older.csv",
            ImportFormat::AlipayOlder,
            2,
            {{6, false, {2019, 1, 11}, "12时30分", "午饭AA", 23, "王五", "即时到账交易"},
             {8, true, {2019, 1, 9}, "21时00分", "还款", 100, "赵六 上月借款", "即时到账交易"}}},
        BillCase{"own.csv",
                 ImportFormat::OwnCsv,
                 0,
                 {{2, false, {2026, 12, 1}, "08时05分", "早饭", 6.5f, "", ""},
                  {3, false, {2026, 12, 1}, "12时30分", "午饭,和同事", 32, "他说\"好吃\"", ""},
                  // a time text that was not HH时MM分 comes back as it was written
                  {4, true, {2026, 12, 2}, "旧时间", "奖金", 1000, "", ""}}}),
    [](const testing::TestParamInfo<BillCase>& info) {
        std::string name = info.param.file;
        name.resize(name.find('.'));
        return name;
    });

TEST(OwnCsv, KeepsTheCategoryAsWritten) {
    ParsedFile parsed;
    ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(fileBytes(fixturePath("own.csv")), parsed, error));
    EXPECT_EQ(utf8(parsed.rows[0].entry.category), "生活开支");
    EXPECT_EQ(utf8(parsed.rows[2].entry.category), "工资收入");
}

TEST(OwnCsv, GbkFileWithoutMarkReadsTheSame) {
    const std::string utf8File = fileBytes(fixturePath("own.csv"));
    const std::string gbkFile = exchangetest::gbk(utf8File.substr(3));
    ParsedFile a, b;
    ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(utf8File, a, error));
    ASSERT_TRUE(exchange::parseImportFile(gbkFile, b, error)) << error.reason;
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t i = 0; i < a.rows.size(); ++i) EXPECT_EQ(a.rows[i].entry, b.rows[i].entry);
}

const std::string kWeChatHead =
    "\xEF\xBB\xBF"
    "微信支付账单明细,,,\n"
    "----------------------微信支付账单明细列表--------------------,,,\n"
    "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n";

std::string weChatRow(const std::string& time, const std::string& kind, const std::string& amount,
                      const std::string& goods = "牛肉面") {
    return time + ",商户消费,面馆," + goods + "," + kind + "," + amount + ",零钱,支付成功,1,2,/\n";
}

const std::string kOwnHead = "日期,时间,收支,项目,金额,类别,备注\r\n";
const std::string kOwnRow = "2026-12-01,08:05,开支,早饭,6.50,,\r\n";

// Empty cells enough to take a row past its limit.
std::string manyCells() { return std::string(exchange::kImportRowLimit, ',') + "\r\n"; }

struct BadCase {
    const char* name;
    std::string bytes;
    int line;
    const char* reason;  // a part of the reason
};

// Every file that cannot be read whole is refused with the line and the reason, and nothing of
// it is handed on.
TEST(BadFiles, NameTheLineAndTheReason) {
    const std::vector<BadCase> cases = {
        {"amount",
         kWeChatHead + weChatRow("2026-11-30 18:05:09", "支出", "¥18.50") +
             weChatRow("2026-11-30 18:06:00", "支出", "¥十八"),
         5, "金额无法读取：“¥十八”"},
        {"empty amount", kWeChatHead + weChatRow("2026-11-30 18:05:09", "支出", ""), 4,
         "金额无法读取"},
        {"amount beyond the float range",
         kWeChatHead + weChatRow("2026-11-30 18:05:09", "支出", "¥" + std::string(40, '9')), 4,
         "金额超出可记录的范围：“¥9999"},
        {"own csv amount that would be infinity",
         "日期,时间,收支,项目,金额,类别,备注\r\n2026-12-01,08:05,开支,早饭,6.50,,\r\n"
         "2026-12-01,08:06,开支,午饭,-" +
             std::string(39, '9') + ",,\r\n",
         3, "金额超出可记录的范围"},
        {"date", kWeChatHead + weChatRow("2026-13-30 18:05:09", "支出", "¥1.00"), 4,
         "日期无法读取：“2026-13-30 18:05:09”"},
        {"time", kWeChatHead + weChatRow("2026-11-30 25:05", "支出", "¥1.00"), 4, "日期无法读取"},
        {"february 29th", kWeChatHead + weChatRow("2027-02-29 08:00", "支出", "¥1.00"), 4,
         "日期无法读取"},
        {"kind", kWeChatHead + weChatRow("2026-11-30 08:00", "借出", "¥1.00"), 4,
         "收/支无法读取：“借出”"},
        {"short row", kWeChatHead + "2026-11-30 08:00,商户消费\n", 4, "列数不足"},
        {"unclosed quote", kWeChatHead + weChatRow("2026-11-30 08:00", "支出", "¥1.00", "\"面\n"),
         4, "引号没有闭合"},
        {"own csv kind",
         "日期,时间,收支,项目,金额,类别,备注\r\n2026-12-01,08:05,支出,早饭,6.50,,\r\n", 2,
         "收支应为“收入”或“开支”"},
        {"own csv date",
         "日期,时间,收支,项目,金额,类别,备注\r\n2026-12-1x,08:05,开支,早饭,6.50,,\r\n", 2,
         "日期无法读取"},
        // What the window refuses, an import refuses too, naming the line.
        {"a day before the date box's first",
         kWeChatHead + weChatRow("1901-02-18 08:00", "支出", "¥1.00"), 4, "不在可记录的范围"},
        {"own csv: the year 1",
         "日期,时间,收支,项目,金额,类别,备注\r\n0001-01-01,08:05,开支,早饭,6.50,,\r\n", 2,
         "不在可记录的范围"},
        {"own csv: the year 9999",
         "日期,时间,收支,项目,金额,类别,备注\r\n2026-12-01,08:05,开支,早饭,6.50,,\r\n"
         "9999-12-31,08:05,开支,早饭,6.50,,\r\n",
         3, "不在可记录的范围"},
        {"an amount of 0", kWeChatHead + weChatRow("2026-11-30 08:00", "支出", "¥0.00"), 4,
         "金额为 0：“¥0.00”"},
        {"own csv: minus zero",
         "日期,时间,收支,项目,金额,类别,备注\r\n2026-12-01,08:05,开支,早饭,-0,,\r\n", 2,
         "金额为 0"},
        // A refund is an expense: income has no negative amount, and -0 is an amount of 0.
        {"own csv: a negative income", kOwnHead + "2026-12-01,08:05,收入,奖金,-5,,\r\n", 2,
         "收入的金额不能是负数（负数只用于开支的退款）：“-5”"},
        {"own csv: minus zero on an income row",
         kOwnHead + "2026-12-01,08:05,收入,奖金,-0.00,,\r\n", 2, "金额为 0"},
        // What could make one row cost without bound is refused with the line it is on.
        {"a cell past the limit",
         kOwnHead + "2026-12-01,08:05,开支," + std::string(exchange::kImportCellLimit + 1, 'x') +
             ",5,,\r\n",
         2, "有一格太长（一格最多 4 KB）"},
        {"a row past the limit", kOwnHead + kOwnRow + "2026-12-01,08:05,开支,面,5,," + manyCells(),
         3, "这一行太长（一行最多 64 KB）"},
        {"a quoted cell of line breaks past the limit",
         kOwnHead + kOwnRow + "2026-12-01,08:05,开支,\"" + std::string(5000, '\n') + "\",5,,\r\n",
         3, "有一格太长"},
        // A quote never closed is told as such, however much text it swallowed and whatever row
        // did not read before it; a byte of no character refuses the file before any row.
        {"a quote never closed, the file long after it",
         kOwnHead + kOwnRow + "2026-12-01,08:05,开支,\"面" + std::string(100000, 'x'), 3,
         "引号没有闭合"},
        {"a bad row, then a quote never closed",
         kOwnHead + "2026-12-01,08:05,开支,面,二十,,\r\n" + kOwnRow + "\"x\r\n", 4, "引号没有闭合"},
        {"a bad row, then a byte of no character after a mark",
         kWeChatHead + weChatRow("2026-11-30 18:06:00", "支出", "¥十八") + "\xFF\n", 0,
         "既不是有效的 UTF-8"},
        {"a bad row, then a byte neither UTF-8 nor GB18030",
         kOwnHead + "2026-12-01,08:05,开支,面,二十,,\r\n\xFF\r\n", 0, "既不是有效的 UTF-8"},
        {"unknown format", "名称,数量\n苹果,3\n", 0, "不是能识别的格式"},
        {"empty file", "", 0, "不是能识别的格式"},
        {"neither utf-8 nor gb18030", "\xEF\xBB\xBF\xC3\x28", 0, "既不是有效的 UTF-8"},
        {"not gb18030 either", "\xFF\xFF\xFF", 0, "既不是有效的 UTF-8"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedFile parsed;
        ImportError error;
        EXPECT_FALSE(exchange::parseImportFile(c.bytes, parsed, error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
        EXPECT_EQ(exchange::importErrorText("b.csv", error).rfind("b.csv", 0), 0u);
    }
}

// The date box's first and last days are days an import takes.
TEST(BillTexts, TheDateBoxsFirstAndLastDaysRead) {
    ParsedFile parsed;
    ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(kWeChatHead +
                                              weChatRow("1901-02-19 08:00", "支出", "¥1.00") +
                                              weChatRow("2048-12-31 23:59", "收入", "¥0.01"),
                                          parsed, error))
        << error.reason;
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(parsed.rows[0].entry.date, (ledger::Date{1901, 2, 19}));
    EXPECT_EQ(parsed.rows[1].entry.date, (ledger::Date{2048, 12, 31}));
}

TEST(BadFiles, MessageCarriesFileAndLine) {
    EXPECT_EQ(exchange::importErrorText("bill.csv", {7, "金额无法读取"}),
              "bill.csv 第 7 行：金额无法读取");
    EXPECT_EQ(exchange::importErrorText("bill.csv", {0, "不是能识别的格式"}),
              "bill.csv：不是能识别的格式");
}

// Cells of a bill come with spaces and tabs around them and texts longer than the ledger's
// fields; an item is cut at a character boundary and a character GBK lacks is left out.
TEST(BillTexts, TrimmedAndCutToTheFieldWidths) {
    std::string longGoods;
    for (int i = 0; i < 150; ++i) longGoods += "面";
    const std::string bytes = kWeChatHead + " 2026-11-30 18:05 \t,商户消费,\t小店😀\t,x" +
                              longGoods + ",支出 ,\"¥1,234.50\t\",零钱,支付成功,1,2,/\n";
    ParsedFile parsed;
    ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(bytes, parsed, error)) << error.reason;
    ASSERT_EQ(parsed.rows.size(), 1u);
    const ledger::Entry& e = parsed.rows[0].entry;
    // "x" and 99 two-byte characters fill 199 bytes; the 100th would cross the 200-byte width.
    EXPECT_EQ(e.item.size(), 199u);
    EXPECT_EQ(utf8(e.item).substr(0, 4), "x面");
    // A character GBK cannot hold is replaced, not lost.
    EXPECT_EQ(utf8(e.note), "小店□");
    EXPECT_FLOAT_EQ(e.amount, 1234.5f);
    EXPECT_EQ(e.date, (ledger::Date{2026, 11, 30}));
}

TEST(BillTexts, SlashDatesOfASpreadsheetSavedBillRead) {
    const std::string bytes = kWeChatHead + weChatRow("2026/1/5 7:08", "支出", "￥3");
    ParsedFile parsed;
    ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(bytes, parsed, error)) << error.reason;
    EXPECT_EQ(parsed.rows[0].entry.date, (ledger::Date{2026, 1, 5}));
    EXPECT_EQ(utf8(parsed.rows[0].entry.time), "07时08分");
}

// Only this program's own CSV guards its texts with an apostrophe; a bill's cells are taken as
// they are, an apostrophe or a formula at their start included.
TEST(BillTexts, ALeadingApostropheOfABillIsKept) {
    const std::string bytes = kWeChatHead +
                              weChatRow("2026-11-30 18:05", "支出", "¥1.00", "'牛肉面") +
                              weChatRow("2026-11-30 18:06", "支出", "¥2.00", "=1+1");
    ParsedFile parsed;
    ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(bytes, parsed, error)) << error.reason;
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(utf8(parsed.rows[0].entry.item), "'牛肉面");
    EXPECT_EQ(utf8(parsed.rows[1].entry.item), "=1+1");
}

TEST(Encodings, Gb18030FileIsDecodedAndBrokenUtf8WithMarkIsRefused) {
    std::string text;
    EXPECT_TRUE(exchange::decodeFileText(fileBytes(fixturePath("alipay.csv")), text));
    EXPECT_NE(text.find("交易分类"), std::string::npos);
    EXPECT_TRUE(
        exchange::decodeFileText("\xEF\xBB\xBF"
                                 "abc",
                                 text));
    EXPECT_EQ(text, "abc");
    // A mark promises UTF-8: what follows is not read as GB18030 behind the user's back.
    EXPECT_FALSE(exchange::decodeFileText("\xEF\xBB\xBF\xB2\xE2", text));
    EXPECT_FALSE(exchange::isValidUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(exchange::isValidUtf8("\xC0\xAF"));      // an overlong slash
}

TEST(OwnCsv, ANegativeExpenseIsARefund) {
    ParsedFile parsed;
    ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(kOwnHead + "2026-12-01,08:05,开支,退货,-5.50,,\r\n",
                                          parsed, error))
        << error.reason;
    ASSERT_EQ(parsed.rows.size(), 1u);
    EXPECT_FALSE(parsed.rows[0].entry.income);
    EXPECT_FLOAT_EQ(parsed.rows[0].entry.amount, -5.5f);
}

// The rows a reader hands on, as (line, cells).
using Rows = std::vector<std::pair<int, std::vector<std::string>>>;

Rows readPieces(const std::vector<std::string_view>& pieces) {
    Rows rows;
    exchange::CsvReader reader(1024, 4096, [&rows](const exchange::CsvRow& row) {
        rows.emplace_back(row.line, row.cells);
    });
    for (std::string_view p : pieces) EXPECT_TRUE(reader.feed(p));
    EXPECT_TRUE(reader.finish());
    return rows;
}

// A file is read in pieces that cut it anywhere: between a CR and its LF, inside quotes, between
// the two quotes of a doubled one, inside a character. Every cut reads as the whole text does.
TEST(Pieces, EveryCutReadsAsTheWholeText) {
    const std::vector<std::string> texts = {
        "a,b\r\nc,\"d\"\"e\n f\",g\r\n\r\nh,\"\"\n,\n",
        "x\ry\n\"q\"z,\n\n\n末尾,没有换行",
        "\"\"\"\",\"a\r\nb\"\r\r\n收入,支出\r",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const Rows whole = readPieces({text});
        ASSERT_FALSE(whole.empty());
        for (size_t k = 0; k <= text.size(); ++k) {
            const std::string_view t = text;
            EXPECT_EQ(readPieces({t.substr(0, k), t.substr(k)}), whole) << "cut at " << k;
            EXPECT_EQ(readPieces({t.substr(0, k / 2), t.substr(k / 2, k - k / 2), t.substr(k)}),
                      whole);
        }
    }
    // The rows as the text has them: a line break inside quotes counts as a line of the file.
    EXPECT_EQ(readPieces({texts[0]}), (Rows{{1, {"a", "b"}},
                                            {2, {"c", "d\"e\n f", "g"}},
                                            {4, {""}},
                                            {5, {"h", ""}},
                                            {6, {"", ""}}}));
}

TEST(Pieces, EncodingsReadAsTheWholeFileWhereverAPieceEnds) {
    const std::string gb18030 = fileBytes(fixturePath("alipay.csv"));
    std::string whole;
    ASSERT_TRUE(exchange::decodeFileText(gb18030, whole));
    const std::string_view g = gb18030;
    for (size_t k = 0; k <= g.size(); ++k) {
        exchange::Gb18030Decoder decoder;
        std::string first, second;
        ASSERT_TRUE(decoder.feed(g.substr(0, k), first)) << k;
        ASSERT_TRUE(decoder.feed(g.substr(k), second)) << k;
        EXPECT_TRUE(decoder.finish());
        EXPECT_EQ(first + second, whole) << "cut at " << k;
    }
    const std::string utf8 = fileBytes(fixturePath("wechat.csv"));
    // A character cut short, followed by the next line's first byte.
    const size_t at = utf8.find('\n', 200) + 1;
    const std::string broken = utf8.substr(0, at) + "\xE6\x9C" + utf8.substr(at);
    for (size_t k = 0; k <= utf8.size(); ++k) {
        exchange::Utf8Check good, bad;
        EXPECT_TRUE(good.feed(std::string_view(utf8).substr(0, k)) &&
                    good.feed(std::string_view(utf8).substr(k)) && good.finish())
            << k;
        EXPECT_FALSE(bad.feed(std::string_view(broken).substr(0, k)) &&
                     bad.feed(std::string_view(broken).substr(k)) && bad.finish())
            << k;
    }
    exchange::Utf8Check cutOff;  // a file that ends inside a character
    EXPECT_TRUE(cutOff.feed("\xE6\x9C"));
    EXPECT_FALSE(cutOff.finish());
}

TEST(CsvLimits, ACellOrRowPastItsLimitIsAFaultOfItsRow) {
    using Fault = exchange::CsvReader::Fault;
    struct Case {
        const char* name;
        std::string text;
        Fault fault;
        int line;
    };
    const std::vector<Case> cases = {
        {"cell of the limit", "a\n12345678,x\n", Fault::None, 0},
        {"cell past it", "a\n123456789,x\n", Fault::CellTooLong, 2},
        {"quoted cell past it, told where its row starts", "a\n\"1234\n56789\",x\n",
         Fault::CellTooLong, 2},
        {"doubled quotes past it", "\"" + std::string(18, '"') + "\"\n", Fault::CellTooLong, 1},
        {"row past it", "a\n1234,1234,1234,1234,1234\n", Fault::RowTooLong, 2},
        {"quote never closed after a long cell", "a\n\"123456789\n\n", Fault::UnclosedQuote, 2},
        {"many empty lines", std::string(1000, '\n'), Fault::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rows = 0;
        exchange::CsvReader reader(8, 20, [&rows](const exchange::CsvRow&) { ++rows; });
        const bool ok = reader.feed(c.text) && reader.finish();
        EXPECT_EQ(ok, c.fault == Fault::None);
        EXPECT_EQ(reader.fault(), c.fault);
        EXPECT_EQ(reader.faultLine(), c.line);
    }
}

// A file read from memory in pieces, counting its reads; `afterRead` runs after each.
class PieceSource : public exchange::ImportSource {
  public:
    explicit PieceSource(std::string bytes) : bytes_(std::move(bytes)) {}
    int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
    bool read(int64_t offset, char* buffer, size_t n, size_t& got, ImportError&) override {
        ++reads;
        const std::string part = bytes_.substr(std::min(bytes_.size(), size_t(offset)), n);
        std::copy(part.begin(), part.end(), buffer);
        got = part.size();
        return true;
    }
    int reads = 0;

  private:
    std::string bytes_;
};

std::string weChatBill(int rows) {
    std::string bytes = kWeChatHead;
    for (int i = 0; i < rows; ++i) {
        bytes += weChatRow("2026-11-30 18:05:09", "支出", "¥" + std::to_string(i + 1) + ".00");
    }
    return bytes;
}

TEST(Reading, ProgressIsToldByBytesAndACancelStopsAtTheNextPiece) {
    const std::string bill = weChatBill(4000);  // several pieces
    PieceSource source(bill);
    std::vector<int64_t> told;
    exchange::ReadWatch watch;
    watch.progress = [&](int64_t done, int64_t total) {
        EXPECT_EQ(total, static_cast<int64_t>(bill.size()));
        told.push_back(done);
    };
    ParsedFile parsed;
    ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(source, parsed, error, watch)) << error.reason;
    EXPECT_EQ(parsed.rows.size(), 4000u);
    ASSERT_GT(told.size(), 2u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), static_cast<int64_t>(bill.size()));

    std::atomic<bool> cancel{false};
    PieceSource again(bill);
    watch.progress = [&](int64_t, int64_t) { cancel = true; };
    watch.cancel = &cancel;
    EXPECT_FALSE(exchange::parseImportFile(again, parsed, error, watch));
    EXPECT_TRUE(error.cancelled);
    EXPECT_TRUE(parsed.rows.empty());
    EXPECT_EQ(again.reads, 1);
}

// A GB18030 file whose first Chinese character lies pieces into it: what was parsed as UTF-8 is
// dropped and the file read again from its start, as GB18030.
TEST(Reading, AGb18030FileShowsItselfLateAndReadsTheSame) {
    const std::string bill = fileBytes(fixturePath("alipay.csv"));
    const int padLines = 20000;
    std::string padded;
    for (int i = 0; i < padLines; ++i) padded += "# 0123\n";
    padded += bill;
    ParsedFile plain, late;
    ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(bill, plain, error)) << error.reason;
    PieceSource source(padded);
    ASSERT_TRUE(exchange::parseImportFile(source, late, error)) << error.reason;
    EXPECT_GT(source.reads, 4);
    EXPECT_EQ(late.format, ImportFormat::AlipayCurrent);
    EXPECT_EQ(late.leftOut, plain.leftOut);
    ASSERT_EQ(late.rows.size(), plain.rows.size());
    for (size_t i = 0; i < plain.rows.size(); ++i) {
        EXPECT_EQ(late.rows[i].line, plain.rows[i].line + padLines);
        EXPECT_EQ(late.rows[i].entry, plain.rows[i].entry);
    }
}

TEST(Reading, MoreEntryRowsThanTheLimitAreRefusedAtTheFirstPastIt) {
    std::string file = kOwnHead;
    file.reserve(kOwnHead.size() + (exchange::kImportEntryLimit + 1) * kOwnRow.size());
    for (size_t i = 0; i <= exchange::kImportEntryLimit; ++i) file += kOwnRow;
    ParsedFile parsed;
    ImportError error;
    EXPECT_FALSE(exchange::parseImportFile(file, parsed, error));
    EXPECT_EQ(error.line, static_cast<int>(exchange::kImportEntryLimit) + 2);
    EXPECT_NE(error.reason.find("记录太多"), std::string::npos) << error.reason;
    EXPECT_TRUE(parsed.rows.empty());
}

}  // namespace
