// The bills families download today, each read from a small file of its own: which rows become
// entries (refunds netted, fees on their own, label items replaced) and which are left out, why.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/bill_import.h"
#include "exchange/bill_rows.h"
#include "exchange/import_plan.h"
#include "exchange/text_encoding.h"
#include "ledger/entries/gbk.h"
#include "tests/exchange/exchange_test_support.h"

namespace {

using exchange::ImportFormat;
using exchange::LeftOutWhy;
using exchange::ParsedFile;
using exchange::RowSource;

std::string billPath(const std::string& name) {
    return std::string(TAMVELO_EXCHANGE_FIXTURES) + "/../bills/" + name;
}

std::string utf8(const std::string& gbk) { return ledger::gbkToUtf8(gbk); }

struct Want {
    int line;
    bool income;
    const char* item;
    float amount;
    const char* note;  // a part of the note; empty for no check
    bool fee = false;
};

struct LeftWant {
    int line;
    LeftOutWhy why;
};

// An entry the plan adds, in order: its line, account and, for a transfer, where it goes.
struct Lands {
    int line;
    const char* account;
    const char* to = "";
};

struct FormatCase {
    const char* file;
    ImportFormat format;
    RowSource source;
    std::vector<Want> rows;
    std::vector<LeftWant> leftOut;
    std::vector<Lands> lands;  // planned against kAccounts on an empty ledger
};

// A household with a card of each bank and a credit card of each, and 花呗.
const std::vector<ledger::Account>& householdAccounts() {
    static const std::vector<ledger::Account> kAccounts = [] {
        std::vector<ledger::Account> out;
        const auto add = [&](const char* name, ledger::AccountKind kind) {
            out.push_back({exchangetest::gbk(name), kind, 0, false});
        };
        for (const char* asset : {"现金", "银行卡", "微信", "支付宝", "招行储蓄卡1234"}) {
            add(asset, ledger::AccountKind::Asset);
        }
        for (const char* debt : {"招行信用卡", "工行信用卡", "花呗"}) {
            add(debt, ledger::AccountKind::Debt);
        }
        add("旧卡", ledger::AccountKind::Asset);
        out.back().hidden = true;
        return out;
    }();
    return kAccounts;
}

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.file; }

class BillFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(BillFormats, RowsAreNettedAndLabelledAndTheRestIsToldWithWhy) {
    const FormatCase& c = GetParam();
    ParsedFile parsed;
    exchange::ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(exchangetest::fileBytes(billPath(c.file)), parsed, error))
        << error.line << " " << error.reason;
    EXPECT_EQ(parsed.format, c.format);
    ASSERT_EQ(parsed.rows.size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const exchange::ImportRow& got = parsed.rows[i];
        const Want& want = c.rows[i];
        SCOPED_TRACE(want.item);
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(got.entry.income, want.income);
        EXPECT_EQ(utf8(got.entry.item), want.item);
        EXPECT_FLOAT_EQ(got.entry.amount, want.amount);
        EXPECT_NE(utf8(got.entry.note).find(want.note), std::string::npos) << utf8(got.entry.note);
        EXPECT_EQ(got.fee, want.fee);
        EXPECT_EQ(got.source, c.source);
    }
    ASSERT_EQ(parsed.leftOutRows.size(), c.leftOut.size());
    EXPECT_EQ(parsed.leftOut, static_cast<int>(c.leftOut.size()));
    for (size_t i = 0; i < c.leftOut.size(); ++i) {
        EXPECT_EQ(parsed.leftOutRows[i].line, c.leftOut[i].line);
        EXPECT_EQ(parsed.leftOutRows[i].why, c.leftOut[i].why) << c.leftOut[i].line;
    }
}

// Each row goes into the account of its wallet or card, a move between two accounts that can be
// told becomes a transfer, and the rest stays left out.
TEST_P(BillFormats, EachRowLandsInItsAccount) {
    const FormatCase& c = GetParam();
    ParsedFile parsed;
    exchange::ImportError error;
    ASSERT_TRUE(
        exchange::parseImportFile(exchangetest::fileBytes(billPath(c.file)), parsed, error));
    exchangetest::HeldEntries ledgerEntries;
    exchange::PlanContext context;
    context.accounts = householdAccounts();
    exchange::ImportPlan plan;
    std::string planError;
    ASSERT_TRUE(exchange::planImport(ledgerEntries, context, parsed, plan, planError));
    ASSERT_EQ(plan.toAdd.size(), c.lands.size());
    for (size_t i = 0; i < c.lands.size(); ++i) {
        const ledger::Entry& e = plan.toAdd[i].entry;
        SCOPED_TRACE(utf8(e.item));
        EXPECT_EQ(plan.toAdd[i].line, c.lands[i].line);
        EXPECT_EQ(utf8(e.account), c.lands[i].account);
        EXPECT_EQ(utf8(e.toAccount), c.lands[i].to);
        if (e.isTransfer()) EXPECT_EQ(utf8(e.category), "转账");
    }
    // The hidden account takes nothing, and is not offered.
    for (const std::string& name : plan.accounts) EXPECT_NE(utf8(name), "旧卡");
}

// The same WeChat Pay bill in each of its CSV versions, its lines `shift` further down.
FormatCase weChat(const char* file, int shift) {
    const auto at = [shift](int line) { return line + shift; };
    return {file,
            ImportFormat::WeChat,
            RowSource::WeChat,
            {{at(13), false, "滴滴快车", 26, "订单号88881234"},
             {at(14), false, "王记水果", 35.5f, ""},
             {at(17), false, "超市", 100, "已退款28.00"},
             {at(19), false, "零钱提现服务费", 0.3f, "", true},
             {at(20), true, "妈妈", 100, ""},
             {at(22), false, "退款-京东", -32, ""},
             {at(23), false, "李四", 500, ""}},
            {{at(15), LeftOutWhy::Refunded},
             {at(16), LeftOutWhy::RefundNetted},
             {at(18), LeftOutWhy::RefundNetted},
             {at(19), LeftOutWhy::OwnMove},
             {at(21), LeftOutWhy::Closed}},
            // The withdrawal goes from 零钱 to the card the bill names by its tail.
            {{at(13), "微信"},
             {at(14), "微信"},
             {at(17), "微信"},
             {at(19), "微信", "招行储蓄卡1234"},
             {at(19), "微信"},
             {at(20), "微信"},
             {at(22), "微信"},
             {at(23), "微信"}}};
}

// The same Alipay bill in the app's 2021 layout and in the current one.
FormatCase alipay(const char* file, ImportFormat format, int shift) {
    const auto at = [shift](int line) { return line + shift; };
    return {file,
            format,
            RowSource::Alipay,
            {{at(16), false, "美团", 35.5f, "订单号12345678"},
             {at(17), false, "日用品", 274.58f, "已退款2725.42"},
             {at(22), false, "提现服务费", 0.1f, ""},
             {at(23), false, "滴滴出行", 18, ""}},
            {{at(18), LeftOutWhy::RefundNetted},
             {at(19), LeftOutWhy::Refunded},
             {at(20), LeftOutWhy::RefundNetted},
             {at(21), LeftOutWhy::Neutral}},
            // 花呗 is its own account; a payment by card is 支付宝's, paid in by the card.
            {{at(16), "花呗"},
             {at(17), "支付宝"},
             {at(17), "招行储蓄卡1234", "支付宝"},
             {at(22), "支付宝"},
             {at(23), "花呗"}}};
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BillFormats,
    testing::Values(
        // The 2026 CSV: the column row lower, a note line, plain amounts; and the older one.
        weChat("wechat_2026.csv", 0), weChat("wechat_2025.csv", 5),
        // The app's layout of 2021: 收/支 first, cells padded, 其他 for what is not counted; and
        // the current layout, 不计收支 for it.
        alipay("alipay_2021.csv", ImportFormat::AlipayApp2021, 0),
        alipay("alipay_current.csv", ImportFormat::AlipayCurrent, -2),
        // The older web layout: 服务费 and 成功退款 in columns of their own.
        FormatCase{"alipay_web.csv",
                   ImportFormat::AlipayOlder,
                   RowSource::Alipay,
                   {{6, false, "空调", 274.58f, "已退款2725.42"},
                    {8, false, "房租", 500, "赵六"},
                    {8, false, "即时到账交易服务费", 1, "", true},
                    {10, true, "王五", 50, "午饭AA"}},
                   {{7, LeftOutWhy::Refunded}, {9, LeftOutWhy::OwnMove}},
                   // The move into 余额宝 stays within 支付宝: left out.
                   {{6, "支付宝"}, {8, "支付宝"}, {8, "支付宝"}, {10, "支付宝"}}},
        FormatCase{"cmb_debit.csv",
                   ImportFormat::CmbDebit,
                   RowSource::CmbDebit,
                   {{7, false, "滴滴出行", 26, "财付通"},
                    {8, true, "公司", 8000, ""},
                    {10, false, "跨行汇款手续费", 2, "", true},
                    {11, false, "退款-网上商城", -50, ""},
                    {12, false, "房租", 1200, ""},
                    {15, false, "京东商城", 200, "已退款100.00"}},
                   {{9, LeftOutWhy::OwnMove},
                    {13, LeftOutWhy::Refunded},
                    {14, LeftOutWhy::RefundNetted},
                    {16, LeftOutWhy::RefundNetted}},
                   // The bank's debit card; its repayment of the bank's credit card a transfer.
                   {{7, "招行储蓄卡1234"},
                    {8, "招行储蓄卡1234"},
                    {9, "招行储蓄卡1234", "招行信用卡"},
                    {10, "招行储蓄卡1234"},
                    {11, "招行储蓄卡1234"},
                    {12, "招行储蓄卡1234"},
                    {15, "招行储蓄卡1234"}}},
        FormatCase{"cmb_credit.csv",
                   ImportFormat::CmbCredit,
                   RowSource::CmbCredit,
                   {{4, false, "盒马鲜生", 68, "支付宝 已退款20.00"},
                    {8, false, "年费", 200, "", true},
                    {9, false, "美团", 45, "财付通"}},
                   {{5, LeftOutWhy::RefundNetted},
                    {6, LeftOutWhy::Refunded},
                    {7, LeftOutWhy::RefundNetted},
                    {10, LeftOutWhy::OwnMove}},
                   // Who paid the credit card cannot be told: its repayment stays left out.
                   {{4, "招行信用卡"}, {8, "招行信用卡"}, {9, "招行信用卡"}}},
        FormatCase{"icbc_debit.csv",
                   ImportFormat::IcbcDebit,
                   RowSource::IcbcDebit,
                   {{4, false, "美团外卖", 30, "财付通 已退款15.00"},
                    {5, true, "代发工资", 5000, "某公司"},
                    {7, false, "生活费", 500, "妈妈"},
                    {8, false, "手机银行", 0.5f, "", true}},
                   {{6, LeftOutWhy::RefundNetted},
                    {9, LeftOutWhy::OwnMove},
                    {10, LeftOutWhy::Refunded},
                    {11, LeftOutWhy::RefundNetted}},
                   // No asset account names the bank: 银行卡; the repayment still finds the
                   // bank's credit card.
                   {{4, "银行卡"},
                    {5, "银行卡"},
                    {7, "银行卡"},
                    {8, "银行卡"},
                    {9, "银行卡", "工行信用卡"}}},
        FormatCase{"icbc_credit.csv",
                   ImportFormat::IcbcCredit,
                   RowSource::IcbcCredit,
                   {{4, false, "永辉超市", 100, "支付宝 已退款20.00"},
                    {8, false, "信用卡年费", 100, "", true}},
                   {{5, LeftOutWhy::RefundNetted},
                    {6, LeftOutWhy::Refunded},
                    {7, LeftOutWhy::RefundNetted},
                    {9, LeftOutWhy::OwnMove}},
                   {{4, "工行信用卡"}, {8, "工行信用卡"}}}),
    [](const testing::TestParamInfo<FormatCase>& info) {
        std::string name = info.param.file;
        name.resize(name.find('.'));
        return name;
    });

// A row left out is still read: an impossible date or amount in it refuses the whole file, with
// its line; a file in no known format is told which formats are.
TEST(EveryRow, IsReadEvenWhenLeftOut) {
    const std::string head =
        "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n";
    struct Case {
        std::string row;
        const char* reason;
    };
    for (const Case& c : std::vector<Case>{
             {"2026-02-30 08:00:00,零钱提现,银行,/,/,1.00,零钱,提现已到账,T1,/,/\n",
              "日期无法读取"},
             {"2026-01-30 08:00:00,零钱提现,银行,/,/,一元,零钱,提现已到账,T1,/,/\n",
              "金额无法读取"},
             {"2026-01-30 08:00:00,商户消费,店,面,支出,1.00,零钱,已关闭,T1,/,/\n"
              "2026-01-30 08:00:00,商户消费,店,面,支出,¥x,零钱,已关闭,T2,/,/\n",
              "金额无法读取"},
         }) {
        ParsedFile parsed;
        exchange::ImportError error;
        EXPECT_FALSE(exchange::parseImportFile(head + c.row, parsed, error));
        EXPECT_GE(error.line, 2);
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
        EXPECT_TRUE(parsed.rows.empty());
    }
    ParsedFile parsed;
    exchange::ImportError error;
    EXPECT_FALSE(exchange::parseImportFile("名称,数量\n苹果,3\n", parsed, error));
    EXPECT_NE(error.reason.find("不是能识别的格式"), std::string::npos);
    EXPECT_NE(error.reason.find("招商银行"), std::string::npos);
    EXPECT_NE(error.reason.find("XLSX"), std::string::npos);
}

// Money received and given back is no income: in full it is left out, in part it comes in less
// what went back. Only a row the bill calls a refund lowers spending.
TEST(Refunds, MoneyReceivedAndGivenBackIsNotARefund) {
    const std::string bill =
        "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
        "2026-01-05 08:00:00,二维码收款,张三,/,收入,50.00,/,已全额退款,T1,/,/\n"
        "2026-01-05 09:00:00,二维码收款,李四,/,收入,80.00,/,已退款(￥30.00),T2,/,/\n"
        "2026-01-05 10:00:00,退款,王五,商品退款,收入,12.00,/,已退款,T3,/,/\n";
    ParsedFile parsed;
    exchange::ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(bill, parsed, error)) << error.reason;
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_TRUE(parsed.rows[0].entry.income);
    EXPECT_FLOAT_EQ(parsed.rows[0].entry.amount, 50);
    EXPECT_FALSE(parsed.rows[1].entry.income);
    EXPECT_FLOAT_EQ(parsed.rows[1].entry.amount, -12);
    ASSERT_EQ(parsed.leftOutRows.size(), 1u);
    EXPECT_EQ(parsed.leftOutRows[0].line, 2);
    EXPECT_EQ(parsed.leftOutRows[0].why, LeftOutWhy::Refunded);
}

// A credit card statement gives month and day: the year comes from the statement's period, and a
// period across the new year puts December's rows in the year before.
TEST(CardStatements, MonthAndDayTakeTheYearOfTheStatementsPeriod) {
    const std::string head = "交易日,记账日,交易摘要,人民币金额,卡号末四位,交易地金额\n";
    struct Case {
        const char* heading;
        const char* monthDay;
        ledger::Date date;
    };
    for (const Case& c : std::vector<Case>{
             {"账单周期 2026/01/01-2026/01/31", "01/05", {2026, 1, 5}},
             {"账单周期 2025/12/15-2026/01/14", "12/20", {2025, 12, 20}},
             {"账单周期 2025/12/15-2026/01/14", "01/05", {2026, 1, 5}},
             {"2026年01月账单", "12/31", {2025, 12, 31}},
         }) {
        SCOPED_TRACE(std::string(c.heading) + " " + c.monthDay);
        const std::string bill = std::string("招商银行信用卡账单明细\n") + c.heading + "\n" + head +
                                 c.monthDay + "," + c.monthDay + ",超市,10.00,5678,10.00\n";
        ParsedFile parsed;
        exchange::ImportError error;
        ASSERT_TRUE(exchange::parseImportFile(bill, parsed, error)) << error.reason;
        ASSERT_EQ(parsed.rows.size(), 1u);
        EXPECT_EQ(parsed.rows[0].entry.date.year, c.date.year);
        EXPECT_EQ(parsed.rows[0].entry.date.month, c.date.month);
        EXPECT_EQ(parsed.rows[0].entry.date.day, c.date.day);
    }
}

// A character GBK cannot hold is replaced by a readable one, never dropped.
TEST(BillTexts, CharactersGbkCannotHoldAreReplaced) {
    EXPECT_EQ(utf8(exchange::toGbkCut("¥5 店\xC2\xA0名 a\xE2\x80\x93"
                                      "b 😀",
                                      100)),
              "￥5 店 名 a-b □");
}

}  // namespace
