#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/bill_import.h"
#include "exchange/import_flow.h"
#include "exchange/import_plan.h"
#include "exchange/ledger_export.h"
#include "ledger/entries/gbk.h"
#include "ledger/writer/entry_writer.h"
#include "tests/exchange/exchange_test_support.h"

namespace {

using exchangetest::entry;
using exchangetest::fileBytes;
using exchangetest::gbk;
using exchangetest::LedgerFolder;

// Two accounts and a transfer between them: salary into 银行卡, breakfast from an entry without an
// account (现金's), 200 moved from 银行卡 to 微信, lunch paid from 微信.
std::vector<ledger::Entry> twoAccounts() {
    auto salary = entry("工资", 5000, 1, true);
    salary.category = gbk("工资收入");
    salary.account = gbk("银行卡");
    auto breakfast = entry("早饭", 6.5f, 1);
    auto transfer = entry("转账", 200, 2);
    transfer.category = gbk("转账");
    transfer.note = gbk("充值");
    transfer.account = gbk("银行卡");
    transfer.toAccount = gbk("微信");
    auto lunch = entry("午饭", 20, 3);
    lunch.account = gbk("微信");
    return {salary, breakfast, transfer, lunch};
}

// The columns as documented: 收支 转账 for a transfer, 账户 the account it left, 转入账户 the one
// it went to; an empty 账户 for an entry stored without an account (现金's).
const std::string kTwoAccountsCsv =
    "日期,时间,收支,项目,金额,类别,备注,账户,转入账户\r\n"
    "2026-12-01,08:05,收入,工资,5000.00,工资收入,,银行卡,\r\n"
    "2026-12-01,08:05,开支,早饭,6.50,,,,\r\n"
    "2026-12-02,08:05,转账,转账,200.00,转账,充值,银行卡,微信\r\n"
    "2026-12-03,08:05,开支,午饭,20.00,,,微信,\r\n";

std::string exportTo(LedgerFolder& folder, const std::string& name,
                     exchange::CsvEncoding encoding = exchange::CsvEncoding::Utf8,
                     const exchange::ExportFilter& filter = {}) {
    store::RecordStore s;
    EXPECT_TRUE(s.open(folder.ledgerPath()));
    const auto result = exchange::exportToFile(s, filter, folder.file(name), encoding);
    EXPECT_TRUE(result.ok) << result.error;
    return fileBytes(folder.file(name));
}

exchange::ParsedFile parsed(const std::string& bytes) {
    exchange::ParsedFile out;
    exchange::ImportError error;
    EXPECT_TRUE(exchange::parseImportFile(bytes, out, error)) << error.reason;
    return out;
}

// Plans `file` against the ledger in `folder` and adds what the plan takes; returns how many.
size_t importInto(LedgerFolder& folder, const exchange::ParsedFile& file) {
    store::RecordStore s;
    EXPECT_TRUE(s.open(folder.ledgerPath()));
    exchange::ImportPlan plan;
    std::string message;
    EXPECT_TRUE(exchange::planImport(s, {}, file, plan, message)) << message;
    std::vector<ledger::Entry> entries;
    for (const auto& p : plan.toAdd) entries.push_back(p.entry);
    ledger::EntryChanges feed;
    ledger::EntryWriter writer(s, nullptr, feed);
    EXPECT_EQ(writer.addMany(entries, exchange::kImportStep), store::Status::Ok);
    return entries.size();
}

// Export, import into an empty ledger, export again: the documented bytes both times, in both
// encodings, the transfer one record with both its accounts; imported again, nothing is added.
TEST(AccountExchange, ATransferAndTwoAccountsRoundTripByTheDocumentedColumns) {
    for (auto encoding : {exchange::CsvEncoding::Utf8, exchange::CsvEncoding::Gbk}) {
        SCOPED_TRACE(encoding == exchange::CsvEncoding::Utf8 ? "UTF-8" : "GBK");
        const std::string expected = encoding == exchange::CsvEncoding::Utf8
                                         ? "\xEF\xBB\xBF" + kTwoAccountsCsv
                                         : gbk(kTwoAccountsCsv);
        LedgerFolder source(twoAccounts());
        const std::string first = exportTo(source, "out.csv", encoding);
        EXPECT_EQ(first, expected);

        LedgerFolder target;
        EXPECT_EQ(importInto(target, parsed(first)), 4u);
        const std::vector<ledger::Entry> got = target.entries();
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0].account, gbk("银行卡"));
        EXPECT_TRUE(got[0].income);
        EXPECT_TRUE(got[1].account.empty());
        EXPECT_EQ(got[2].account, gbk("银行卡"));
        EXPECT_EQ(got[2].toAccount, gbk("微信"));
        EXPECT_FALSE(got[2].income);
        EXPECT_EQ(got[2].note, gbk("充值"));
        EXPECT_EQ(got[3].account, gbk("微信"));
        EXPECT_TRUE(got[3].toAccount.empty());
        EXPECT_EQ(exportTo(target, "again.csv", encoding), expected);
        EXPECT_EQ(importInto(target, parsed(first)), 0u);
    }
}

// The workbook carries the same columns and reads back into the same accounts.
TEST(AccountExchange, AWorkbookCarriesTheAccountsBack) {
    LedgerFolder source(twoAccounts());
    const exchange::ParsedFile file = parsed(exportTo(source, "out.xlsx"));
    EXPECT_TRUE(file.workbook);
    ASSERT_EQ(file.rows.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> accounts = {
        {"银行卡", ""}, {"", ""}, {"银行卡", "微信"}, {"微信", ""}};
    for (size_t i = 0; i < accounts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ledger::gbkToUtf8(file.rows[i].entry.account), accounts[i].first);
        EXPECT_EQ(ledger::gbkToUtf8(file.rows[i].entry.toAccount), accounts[i].second);
    }
    EXPECT_FALSE(file.rows[2].entry.income);
    EXPECT_EQ(file.rows[2].entry.amount, 200.0f);
}

// A file of the seven columns written before entries had accounts still imports, every row into
// the default account; an export by account then finds it under 现金.
TEST(AccountExchange, TheOldSevenColumnFileImportsInto现金) {
    const std::string old =
        "\xEF\xBB\xBF"
        "日期,时间,收支,项目,金额,类别,备注\r\n"
        "2026-12-01,08:05,开支,早饭,6.50,生活开支,\r\n"
        "2026-12-02,09:00,收入,奖金,100.00,工资收入,年终\r\n";
    const exchange::ParsedFile file = parsed(old);
    ASSERT_EQ(file.rows.size(), 2u);
    for (const auto& row : file.rows) {
        EXPECT_TRUE(row.entry.account.empty());
        EXPECT_TRUE(row.entry.toAccount.empty());
    }
    LedgerFolder target;
    EXPECT_EQ(importInto(target, file), 2u);
    exchange::ExportFilter cash;
    cash.account = gbk("现金");
    EXPECT_EQ(exportTo(target, "cash.csv", exchange::CsvEncoding::Utf8, cash),
              "\xEF\xBB\xBF"
              "日期,时间,收支,项目,金额,类别,备注,账户,转入账户\r\n"
              "2026-12-01,08:05,开支,早饭,6.50,生活开支,,,\r\n"
              "2026-12-02,09:00,收入,奖金,100.00,工资收入,年终,,\r\n");
}

// A row of the accounts' columns that no entry could be is refused with its line and why, and
// nothing of the file comes in.
TEST(AccountExchange, ARowNoEntryCouldBeIsRefusedWithItsLine) {
    const std::string head = "日期,时间,收支,项目,金额,类别,备注,账户,转入账户\r\n";
    const std::string good = "2026-12-01,08:05,开支,早饭,6.50,,,,\r\n";
    const struct {
        const char* name;
        std::string row;
        std::string reason;
    } cases[] = {
        {"a transfer without 转入账户", "2026-12-02,08:05,转账,转账,5,转账,,银行卡,\r\n",
         "转账的转入账户是空的"},
        {"转入账户 on an expense", "2026-12-02,08:05,开支,早饭,5,,,银行卡,微信\r\n",
         "只有转账才有转入账户：“微信”"},
        {"the same account on both sides", "2026-12-02,08:05,转账,转账,5,转账,,微信,微信\r\n",
         "转出和转入不能是同一个账户"},
        {"an empty 账户 and 现金 as 转入账户", "2026-12-02,08:05,转账,转账,5,转账,,,现金\r\n",
         "转出和转入不能是同一个账户"},
        {"a negative transfer", "2026-12-02,08:05,转账,转账,-5,转账,,银行卡,微信\r\n",
         "转账金额应大于 0：“-5”"},
        {"a name longer than the field",
         "2026-12-02,08:05,开支,早饭,5,,,一二三四五六七八九十一,\r\n", "账户名称过长"},
        {"a kind no entry has", "2026-12-02,08:05,借出,早饭,5,,,,\r\n",
         "收支应为“收入”“开支”或“转账”：“借出”"},
        {"a row of seven cells", "2026-12-02,08:05,开支,早饭,5,,\r\n", "列数不足（应有 9 列）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exchange::ParsedFile out;
        exchange::ImportError error;
        EXPECT_FALSE(exchange::parseImportFile(head + good + c.row, out, error));
        EXPECT_EQ(error.line, 3);
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
        EXPECT_TRUE(out.rows.empty());
    }
}

// An export kept to one account takes its entries and the transfers into and out of it.
TEST(AccountExchange, AnExportByAccountTakesItsTransfersToo) {
    LedgerFolder folder(twoAccounts());
    const struct {
        const char* account;
        std::vector<std::string> items;
    } cases[] = {
        {"", {"工资", "早饭", "转账", "午饭"}},
        {"银行卡", {"工资", "转账"}},
        {"微信", {"转账", "午饭"}},
        {"现金", {"早饭"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        exchange::ExportFilter filter;
        filter.account = gbk(c.account);
        store::RecordStore s;
        ASSERT_TRUE(s.open(folder.ledgerPath()));
        std::vector<ledger::Entry> got;
        std::string error;
        ASSERT_TRUE(exchange::collectEntries(s, filter, got, error)) << error;
        std::vector<std::string> items;
        for (const auto& e : got) items.push_back(ledger::gbkToUtf8(e.item));
        EXPECT_EQ(items, c.items);
    }
}

// A bill's row is given its account by the plan (the parse leaves it to it); this program's own
// file keeps the accounts it names, a transfer's both.
TEST(AccountExchange, ABillsRowsTakeTheirWalletsAccountAndTheOwnFileKeepsItsOwn) {
    const std::string bill =
        "微信支付账单明细\n"
        "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
        "2026-11-30 18:05:09,商户消费,面馆,牛肉面,支出,¥18.50,零钱,支付成功,1001,,/\n";
    const std::string own =
        "日期,时间,收支,项目,金额,类别,备注,账户,转入账户\n"
        "2026-11-30,18:05,开支,牛肉面,18.50,餐饮开支,,支付宝,\n"
        "2026-11-30,19:00,转账,取现,200.00,转账,,银行卡,现金\n";
    struct Case {
        std::string file;
        std::vector<std::string> accounts;  // account>toAccount, in order
    };
    for (const Case& c : std::vector<Case>{{bill, {"微信>"}}, {own, {"支付宝>", "银行卡>现金"}}}) {
        const exchange::ParsedFile file = parsed(c.file);
        exchangetest::HeldEntries none;
        exchange::ImportPlan plan;
        std::string error;
        ASSERT_TRUE(exchange::planImport(none, exchange::PlanContext{}, file, plan, error));
        std::vector<std::string> got;
        for (const auto& p : plan.toAdd) {
            got.push_back(ledger::gbkToUtf8(p.entry.account) + ">" +
                          ledger::gbkToUtf8(p.entry.toAccount));
        }
        EXPECT_EQ(got, c.accounts);
    }
}

}  // namespace
