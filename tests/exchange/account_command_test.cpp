#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/exchange/command_programs.h"
#include "tests/exchange/exchange_test_support.h"

namespace {

using exchangetest::CommandProgram;
using exchangetest::entry;
using exchangetest::fileBytes;
using exchangetest::gbk;
using exchangetest::LedgerFolder;
using exchangetest::ProgramRun;

// Each test runs on each program that runs the commands.
class AccountCommand : public testing::TestWithParam<CommandProgram> {
  protected:
    ProgramRun run(const std::vector<std::string>& args) {
        return exchangetest::runProgram(GetParam().path, args, scratch_.path());
    }
    exchange::PrivateTempDir scratch_;
};

INSTANTIATE_TEST_SUITE_P(EachProgram, AccountCommand,
                         testing::ValuesIn(exchangetest::commandPrograms()),
                         exchangetest::commandProgramName);

// Salary into 银行卡, breakfast without an account (现金's), 200 moved from 银行卡 to 微信, lunch
// from 微信, and a bus fare from 老钱包, an account only that entry knows. pz.ini lists no
// accounts, so the starter set is the list.
std::vector<ledger::Entry> ledgerEntries() {
    auto salary = entry("工资", 5000, 1, true);
    salary.category = gbk("工资收入");
    salary.account = gbk("银行卡");
    auto breakfast = entry("早饭", 6.5f, 1);
    breakfast.category = gbk("生活开支");
    auto transfer = entry("转账", 200, 2);
    transfer.category = gbk("转账");
    transfer.note = gbk("充值");
    transfer.account = gbk("银行卡");
    transfer.toAccount = gbk("微信");
    auto lunch = entry("午饭", 20, 3);
    lunch.category = gbk("生活开支");
    lunch.account = gbk("微信");
    auto bus = entry("公交", 2, 4);
    bus.category = gbk("交通开支");
    bus.account = gbk("老钱包");
    return {salary, breakfast, transfer, lunch, bus};
}

// What each reading command prints kept to one account: its entries, the transfers into and out
// of it in a listing, and totals without them.
TEST_P(AccountCommand, EachReadingCommandKeepsToTheAccount) {
    LedgerFolder folder(ledgerEntries(), {"生活开支", "交通开支", "工资收入"});
    const std::string out = folder.file("out.csv");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string printed;
    } cases[] = {
        {"search, 微信",
         {"--search", "", "--account", "微信"},
         "日期\t收支\t项目\t金额\t类别\t备注\n"
         "2026-12-03\t开支\t午饭\t20.00\t生活开支\t\n"
         "2026-12-02\t转账\t转账\t200.00\t转账\t充值\n"},
        {"search, 银行卡",
         {"--search", "", "--account", "银行卡"},
         "日期\t收支\t项目\t金额\t类别\t备注\n"
         "2026-12-02\t转账\t转账\t200.00\t转账\t充值\n"
         "2026-12-01\t收入\t工资\t5000.00\t工资收入\t\n"},
        {"search, an account only an entry knows",
         {"--search", "", "--account", "老钱包"},
         "日期\t收支\t项目\t金额\t类别\t备注\n2026-12-04\t开支\t公交\t2.00\t交通开支\t\n"},
        {"summary by category, 现金",
         {"--summary", "--by", "category", "--account", "现金"},
         "收支\t类别\t笔数\t金额\n开支\t生活开支\t1\t6.50\n"},
        {"summary by month, 微信",
         {"--summary", "--by", "month", "--account", "微信"},
         "月份\t收入\t开支\t净收入\n2026-12\t0.00\t20.00\t-20.00\n"},
        {"summary by month, every account",
         {"--summary", "--by", "month"},
         "月份\t收入\t开支\t净收入\n2026-12\t5000.00\t28.50\t4971.50\n"},
        {"export, 微信", {"--export", out, "--account", "微信"}, "导出 2 条到 " + out + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--data", folder.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.printed);
    }
    EXPECT_EQ(fileBytes(out),
              "\xEF\xBB\xBF"
              "日期,时间,收支,项目,金额,类别,备注,账户,转入账户\r\n"
              "2026-12-02,08:05,转账,转账,200.00,转账,充值,银行卡,微信\r\n"
              "2026-12-03,08:05,开支,午饭,20.00,生活开支,,微信,\r\n");
}

// A name that is no account is refused before anything is written, with the accounts there are;
// --account where it means nothing is a wrong command line.
TEST_P(AccountCommand, AnUnknownAccountOrAPlaceWithoutOneIsRefused) {
    LedgerFolder folder(ledgerEntries());
    const std::string out = folder.file("out.csv");
    const std::string known = "（账户有：现金、银行卡、微信、支付宝、老钱包）\n用法见 --help\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"export", {"--export", out, "--account", "信用卡"}, "没有这个账户：信用卡" + known},
        {"search", {"--search", "饭", "--account", "信用卡"}, "没有这个账户：信用卡" + known},
        {"summary",
         {"--summary", "--by", "category", "--account", "信用卡"},
         "没有这个账户：信用卡" + known},
        {"import",
         {"--import", exchangetest::fixturePath("own.csv"), "--account", "微信"},
         "--account 不用于 --import\n用法见 --help\n"},
        {"balances",
         {"--balances", "--account", "微信"},
         "--account 不用于 --balances\n用法见 --help\n"},
        {"no name",
         {"--search", "饭", "--account", "--data"},
         "--account 缺少它的值\n用法见 --help\n"},
    };
    const std::string before = fileBytes(folder.ledgerPath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--data", folder.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(fileBytes(out).empty());
    EXPECT_EQ(fileBytes(folder.ledgerPath()), before);
}

}  // namespace
