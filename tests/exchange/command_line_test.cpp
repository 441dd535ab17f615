#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tamvelo_version.h"
#include "tests/exchange/command_programs.h"
#include "tests/exchange/exchange_test_support.h"

namespace {

using exchangetest::CommandProgram;
using exchangetest::entry;
using exchangetest::fileBytes;
using exchangetest::fixturePath;
using exchangetest::LedgerFolder;
using exchangetest::ProgramRun;
using exchangetest::runProgram;

// Each test runs on each program that runs the commands.
class CommandLine : public testing::TestWithParam<CommandProgram> {
  protected:
    ProgramRun run(const std::vector<std::string>& args) {
        return runProgram(GetParam().path, args, scratch_.path());
    }
    exchange::PrivateTempDir scratch_;
};

INSTANTIATE_TEST_SUITE_P(EachProgram, CommandLine,
                         testing::ValuesIn(exchangetest::commandPrograms()),
                         exchangetest::commandProgramName);

TEST_P(CommandLine, ImportPrintsTheCountsAndASecondImportAddsNothing) {
    LedgerFolder folder({}, {"生活开支", "工资收入"});
    ProgramRun r = run({"--data", folder.path(), "--import", fixturePath("wechat.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The withdrawal to the card and the card's payment into 微信 come in as transfers.
    EXPECT_EQ(r.out, "导入 7 条，跳过重复 0 条，另有 1 条不导入\n");
    r = run({"--import", fixturePath("wechat.csv"), "--data", folder.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "导入 0 条，跳过重复 7 条，另有 1 条不导入\n");
    EXPECT_EQ(folder.entries().size(), 7u);
}

// A ledger whose count was lowered by hand: the export counts the two whole records again, as
// the window's start would, keeps the file as it was aside, and says so on standard error.
TEST_P(CommandLine, ARepairAtOpenIsNamedWithItsCopyAndLosesNothing) {
    LedgerFolder folder({entry("早饭", 5), entry("午饭", 12)});
    std::string bytes = fileBytes(folder.ledgerPath());
    ledgertest::putInt(bytes, 16, 0);  // recordCount
    exchangetest::putFile(folder.ledgerPath(), bytes);
    const ProgramRun r = run({"--data", folder.path(), "--export", folder.file("out.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "导出 2 条到 " + folder.file("out.csv") + "\n");
    EXPECT_NE(r.err.find("数据库文件已修复"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("before-repair.edb"), std::string::npos) << r.err;
    EXPECT_EQ(folder.entries().size(), 2u);
}

TEST_P(CommandLine, DryRunReportsAndChangesNothing) {
    LedgerFolder folder({entry("早饭", 5)});
    const std::string before = fileBytes(folder.ledgerPath());
    const ProgramRun r =
        run({"--data", folder.path(), "--import", fixturePath("alipay.csv"), "--dry-run"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("导入 3 条，跳过重复 0 条，另有 2 条不导入", 0), 0u) << r.out;
    EXPECT_EQ(fileBytes(folder.ledgerPath()), before);
}

TEST_P(CommandLine, ImportIntoAFolderWithoutALedgerWritesTheEmptyLedgerFirst) {
    exchange::PrivateTempDir empty;
    ProgramRun r = run({"--data", empty.path(), "--import", fixturePath("own.csv"), "--dry-run"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fileBytes(empty.path() + "/Database.edb").empty());  // a trial run writes nothing
    r = run({"--data", empty.path(), "--import", fixturePath("own.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    store::RecordStore s;
    ASSERT_TRUE(s.open(empty.path() + "/Database.edb"));
    EXPECT_EQ(s.recordCount(), 3);
}

TEST_P(CommandLine, ExportWritesTheFileAndSaysHowMany) {
    LedgerFolder folder({entry("早饭", 6.5f, 1), entry("午饭", 20, 2), entry("晚饭", 30, 3)});
    const std::string out = folder.file("out.csv");
    const ProgramRun r = run({"--data", folder.path(), "--export", out, "--from", "2026-12-02",
                              "--to", "2026-12-03", "--encoding", "gbk"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "导出 2 条到 " + out + "\n");
    EXPECT_EQ(fileBytes(out),
              exchangetest::gbk("日期,时间,收支,项目,金额,类别,备注,账户,转入账户\r\n"
                                "2026-12-02,08:05,开支,午饭,20.00,,,,\r\n"
                                "2026-12-03,08:05,开支,晚饭,30.00,,,,\r\n"));
    const ProgramRun xlsx = run({"--data", folder.path(), "--export", folder.file("out.xlsx")});
    EXPECT_EQ(xlsx.exitCode, 0) << xlsx.err;
    EXPECT_EQ(fileBytes(folder.file("out.xlsx")).substr(0, 2), "PK");
}

// Every failure: a reason on standard error, nothing on standard output, a non-zero exit, and
// the ledger byte for byte as it was.
TEST_P(CommandLine, FailuresExitNonZeroWithTheReasonAndChangeNothing) {
    LedgerFolder folder({entry("早饭", 5)});
    const std::string badBill = folder.file("bad.csv");
    exchangetest::putFile(
        badBill, fileBytes(fixturePath("own.csv")) + "2026-12-03,08:00,开支,午饭,二十,,\r\n");
    const std::string hugeBill = folder.file("huge.csv");
    exchangetest::putFile(hugeBill, fileBytes(fixturePath("own.csv")) +
                                        "2026-12-03,08:00,开支,午饭," + std::string(40, '9') +
                                        ",,\r\n");
    const std::string list = folder.file("list.csv");
    exchangetest::putFile(list, "名称,数量\n苹果,3\n");
    const std::string before = fileBytes(folder.ledgerPath());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"bad row", {"--import", badBill}, 1, badBill + " 第 5 行：金额无法读取：“二十”"},
        {"amount beyond the float range",
         {"--import", hugeBill},
         1,
         hugeBill + " 第 5 行：金额超出可记录的范围：“9999"},
        {"unknown format", {"--import", list}, 1, "不是能识别的格式"},
        {"missing file", {"--import", folder.file("none.csv")}, 1, "无法打开文件"},
        {"extension", {"--export", folder.file("out.pdf")}, 2, ".csv 或 .xlsx"},
        {"date", {"--export", folder.file("o.csv"), "--from", "2026-2-30"}, 2, "YYYY-MM-DD"},
        {"reversed range",
         {"--export", folder.file("o.csv"), "--from", "2026-12-02", "--to", "2026-12-01"},
         2,
         "早于"},
        {"encoding", {"--export", folder.file("o.csv"), "--encoding", "latin1"}, 2, "utf-8 或 gbk"},
        // (--data alone opens the window; an option of a command without one is refused)
        {"no command", {"--dry-run"}, 2, "需要 --export FILE"},
        {"both commands", {"--export", "a.csv", "--import", "b.csv"}, 2, "不能同时使用"},
        {"search and export", {"--search", "饭", "--export", "a.csv"}, 2, "不能同时使用"},
        {"search with a date", {"--search", "饭", "--from", "2026-01-01"}, 2, "只用于 --export"},
        {"search for a text without GBK form", {"--search", "饭😀"}, 2, "GBK"},
        {"unknown option", {"--frm", "2026-01-01"}, 2, "frm"},
        {"dry run of an export", {"--export", folder.file("o.csv"), "--dry-run"}, 2, "--dry-run"},
        {"no grouping", {"--summary"}, 2, "--by category"},
        {"unknown grouping", {"--summary", "--by", "week"}, 2, "--by category"},
        {"bad date", {"--summary", "--by", "month", "--to", "2026-13-01"}, 2, "YYYY-MM-DD"},
        {"reversed range",
         {"--summary", "--by", "month", "--from", "2026-12-02", "--to", "2026-12-01"},
         2,
         "早于"},
        {"export's option", {"--summary", "--by", "month", "--encoding", "gbk"}, 2, "--encoding"},
        {"grouping without summary",
         {"--export", folder.file("o.csv"), "--by", "month"},
         2,
         "--by"},
        {"two commands", {"--summary", "--by", "month", "--import", "b.csv"}, 2, "不能同时使用"},
        // A value left out is not taken from the next option, and no empty name means the
        // working folder.
        {"search without its text", {"--search", "--data", folder.path()}, 2, "--search 缺少"},
        {"import without its file", {"--import", "--dry-run"}, 2, "--import 缺少"},
        {"export to no file", {"--export", ""}, 2, "--export 缺少"},
        {"an empty folder", {"--search", "饭", "--data", ""}, 2, "--data 缺少"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--data", folder.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(fileBytes(folder.ledgerPath()), before);
    }
    EXPECT_TRUE(fileBytes(folder.file("o.csv")).empty());
    const ProgramRun noLedger = run({"--data", scratch_.path(), "--export", folder.file("o.csv")});
    EXPECT_EQ(noLedger.exitCode, 1);
    EXPECT_NE(noLedger.err.find("找不到账本"), std::string::npos);
}

// The matches newest first under a header line, one tab-separated UTF-8 line each; a tab or line
// break inside a text would break a line into wrong columns, so it prints as a space.
TEST_P(CommandLine, SearchPrintsTheMatchesNewestFirstAsTabSeparatedLines) {
    std::vector<ledger::Entry> entries = {entry("早饭", 6.5f, 1), entry("工资", 8000, 1, true),
                                          entry("午饭", 20, 3), entry("Taxi", 35.25f, 2),
                                          entry("晚饭", 30, 2)};
    entries[1].category = exchangetest::gbk("工资收入");
    entries[1].note = exchangetest::gbk("十二月\tABC 公司");
    entries[2].category = exchangetest::gbk("生活开支");
    entries[3].note = exchangetest::gbk("去ａｂｃ大厦");
    LedgerFolder folder(entries);
    const std::string before = fileBytes(folder.ledgerPath());
    struct Case {
        const char* text;
        std::string out;
    };
    const std::string header = "日期\t收支\t项目\t金额\t类别\t备注\n";
    const Case cases[] = {
        {"饭", header + "2026-12-03\t开支\t午饭\t20.00\t生活开支\t\n" +
                   "2026-12-02\t开支\t晚饭\t30.00\t\t\n" + "2026-12-01\t开支\t早饭\t6.50\t\t\n"},
        {"abc", header + "2026-12-02\t开支\tTaxi\t35.25\t\t去ａｂｃ大厦\n" +
                    "2026-12-01\t收入\t工资\t8000.00\t工资收入\t十二月 ABC 公司\n"},
        {"收入", header + "2026-12-01\t收入\t工资\t8000.00\t工资收入\t十二月 ABC 公司\n"},
        {"冰箱", header},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run({"--search", c.text, "--data", folder.path()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.text;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    EXPECT_EQ(fileBytes(folder.ledgerPath()), before);
    const ProgramRun noLedger = run({"--data", scratch_.path(), "--search", "饭"});
    EXPECT_EQ(noLedger.exitCode, 1);
    EXPECT_TRUE(noLedger.out.empty());
    EXPECT_NE(noLedger.err.find("找不到账本"), std::string::npos);
}

// Linux only: a child's address space is bounded with setrlimit, which Windows does not have.
#ifndef _WIN32

// How a run in a bounded address space ended.
struct BoundedRun {
    bool exited = false;  // on its own, not killed (an abort after a failed allocation is a kill)
    int exitCode = -1;
    std::string err;
};

// Runs `program` with `args` in a child whose address space is limited to `limit` bytes.
BoundedRun runInAddressSpace(const std::string& program, size_t limit,
                             const std::vector<std::string>& args, const std::string& scratch) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string errPath = scratch + "/stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "", 1);
        const rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_AS, &bound);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    BoundedRun r;
    r.exited = WIFEXITED(status);
    r.exitCode = r.exited ? WEXITSTATUS(status) : -1;
    r.err = fileBytes(errPath);
    return r;
}

// A file just within the size limit is read a row at a time: whatever it holds, the import ends
// with its clear refusal within an address space of 1 GB, as a file of line breaks took 5 GB
// when every row of it was held at once.
TEST_P(CommandLine, AFileOfTheSizeLimitIsReadInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    LedgerFolder folder({entry("早饭", 5)});
    const std::string before = fileBytes(folder.ledgerPath());
    const std::string bill = folder.file("big.csv");
    const size_t size = 63u << 20;
    const std::string head = "日期,时间,收支,项目,金额,类别,备注\r\n";
    const std::string row = "2026-12-01,08:05,开支,早饭,6.50,,\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"line breaks", std::string(size, '\n'), bill + "：不是能识别的格式"},
        {"one cell", head + "2026-12-01,08:05,开支," + std::string(size, 'x') + ",5,,\r\n",
         bill + " 第 2 行：有一格太长"},
        {"one row of empty cells",
         head + row + "2026-12-01,08:05,开支,面,5,," + std::string(size, ','),
         bill + " 第 3 行：这一行太长"},
        {"a quoted cell of line breaks",
         head + "2026-12-01,08:05,开支,\"" + std::string(size, '\n') + "\",5,,\r\n",
         bill + " 第 2 行：有一格太长"},
        {"rows that each would be an entry",
         [&] {
             std::string bytes = head;
             bytes.reserve(size + row.size());
             while (bytes.size() < size) bytes += row;
             return bytes;
         }(),
         bill + " 第 300002 行：记录太多"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.bytes.size(), 64u << 20);
        exchangetest::putFile(bill, c.bytes);
        const BoundedRun r =
            runInAddressSpace(GetParam().path, size_t{1} << 30,
                              {"--data", folder.path(), "--import", bill}, scratch_.path());
        EXPECT_TRUE(r.exited) << "killed: " << r.err;
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind(c.reason, 0), 0u) << r.err;
        EXPECT_TRUE(fileBytes(folder.ledgerPath()) == before) << "the ledger changed";
    }
}
#endif

TEST_P(CommandLine, HelpAndVersionNeedNoDisplay) {
    const ProgramRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--import <FILE>"), std::string::npos);
    EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
    const ProgramRun version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tamvelo ") + tamvelo::kVersion + "\n");
}

// The window program's own command line: with no command it opens the window.
class WindowCommandLine : public testing::Test {
  protected:
    void SetUp() override {
#ifndef TAMVELO_PROGRAM
        GTEST_SKIP() << "the window program is not built";
#endif
    }
    ProgramRun runProgram(const std::vector<std::string>& args, const std::string& scratch,
                          const std::string& platform = "", int seconds = 0) {
#ifdef TAMVELO_PROGRAM
        return exchangetest::runProgram(TAMVELO_PROGRAM, args, scratch, platform, seconds);
#else
        (void)args, (void)scratch, (void)platform, (void)seconds;
        return {};
#endif
    }
    ProgramRun run(const std::vector<std::string>& args) {
        return runProgram(args, scratch_.path());
    }
    exchange::PrivateTempDir scratch_;
};

// `--data DIR` alone opens the window on DIR's ledger (its first start writes the empty ledger
// there, and it runs until stopped), in either spelling; with a command it stays a command.
TEST_F(WindowCommandLine, DataAloneOpensTheWindowOnThatFolderAndWithACommandStaysACommand) {
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "--data=DIR" : "--data DIR");
        exchange::PrivateTempDir folder;
        const std::vector<std::string> args =
            joined ? std::vector<std::string>{"--data=" + folder.path()}
                   : std::vector<std::string>{"--data", folder.path()};
        const ProgramRun window = runProgram(args, scratch_.path(), "offscreen", 5);
        EXPECT_EQ(window.exitCode, 124) << window.err;  // still running when stopped
        EXPECT_FALSE(fileBytes(folder.path() + "/Database.edb").empty());
    }
    // Nothing went to the user's data folder.
    EXPECT_TRUE(fileBytes(scratch_.path() + "/.local/share/Tamvelo/Database.edb").empty());

    LedgerFolder folder({entry("早饭", 5)});
    const ProgramRun search = run({"--data", folder.path(), "--search", "早饭"});
    EXPECT_EQ(search.exitCode, 0) << search.err;
    EXPECT_NE(search.out.find("早饭"), std::string::npos);
}

}  // namespace

namespace {

ledger::Entry inCategory(ledger::Entry e, const std::string& categoryUtf8, int month = 12) {
    e.category = exchangetest::gbk(categoryUtf8);
    e.date.month = month;
    return e;
}

// The two summaries of a small ledger, every line; an entry outside --from/--to is left out.
TEST_P(CommandLine, SummaryPrintsEachTableAsTabSeparatedLines) {
    LedgerFolder folder({
        inCategory(entry("工资", 5000, 3, true), "工资收入", 11),
        inCategory(entry("买菜", 300, 10), "生活开支", 11),
        inCategory(entry("工资", 5000, 1, true), "工资收入"),
        inCategory(entry("买菜", 120.25f, 2), "生活开支"),
        entry("红包", 200.5f, 15, true),
        inCategory(entry("冰箱", 800, 20), "家庭添置"),
        inCategory(entry("早饭", 7, 30), "生活开支", 10),
    });
    const std::vector<std::string> range = {"--data",     folder.path(), "--summary", "--from",
                                            "2026-11-01", "--to",        "2026-12-31"};
    std::vector<std::string> args = range;
    args.insert(args.end(), {"--by", "category"});
    ProgramRun r = run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "收支\t类别\t笔数\t金额\n"
              "收入\t工资收入\t2\t10000.00\n"
              "收入\t（未分类）\t1\t200.50\n"
              "开支\t家庭添置\t1\t800.00\n"
              "开支\t生活开支\t2\t420.25\n");
    args = range;
    args.insert(args.end(), {"--by", "month"});
    r = run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "月份\t收入\t开支\t净收入\n"
              "2026-11\t5000.00\t300.00\t4700.00\n"
              "2026-12\t5200.50\t920.25\t4280.25\n");
    // Without a range, every entry: October's breakfast too.
    r = run({"--summary", "--by", "month", "--data", folder.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
              "月份\t收入\t开支\t净收入\n2026-10\t0.00\t7.00\t-7.00\n");
}

// Each amount counts as the lists show it: two of 1.015 are shown as 1.01 each, so they sum to
// 2.02, though their stored floats add up to 2.0299999, which two decimals would show as 2.03.
TEST_P(CommandLine, SummaryAddsTheAmountsAsTheListsShowThem) {
    LedgerFolder folder({inCategory(entry("车费", 1.015f, 1), "交通开支"),
                         inCategory(entry("车费", 1.015f, 2), "交通开支")});
    ProgramRun r = run({"--data", folder.path(), "--summary", "--by", "category"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "收支\t类别\t笔数\t金额\n开支\t交通开支\t2\t2.02\n");
    r = run({"--data", folder.path(), "--summary", "--by", "month"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "月份\t收入\t开支\t净收入\n2026-12\t0.00\t2.02\t-2.02\n");
}

TEST_P(CommandLine, SummaryOfAMissingOrForeignLedgerFailsAndChangesNothing) {
    LedgerFolder folder({entry("早饭", 5)});
    const ProgramRun noLedger = run({"--data", scratch_.path(), "--summary", "--by", "month"});
    EXPECT_EQ(noLedger.exitCode, 1);
    EXPECT_NE(noLedger.err.find("找不到账本"), std::string::npos);
    exchangetest::putFile(folder.ledgerPath(), "not a ledger");
    const ProgramRun notALedger = run({"--data", folder.path(), "--summary", "--by", "month"});
    EXPECT_EQ(notALedger.exitCode, 1);
    EXPECT_TRUE(notALedger.out.empty());
    EXPECT_NE(notALedger.err.find("无法打开账本"), std::string::npos) << notALedger.err;
    EXPECT_EQ(fileBytes(folder.ledgerPath()), "not a ledger");
}

}  // namespace

namespace {

TEST_P(CommandLine, BalancesPrintEachAccountAndTheNetWorthAsOfADay) {
    std::vector<ledger::Entry> entries = {entry("工资", 100, 1, true), entry("午饭", 20.5f, 2),
                                          entry("取现", 50, 2), entry("晚饭", 9, 3)};
    entries[0].account = exchangetest::gbk("银行卡");
    entries[2].account = exchangetest::gbk("银行卡");
    entries[2].toAccount = exchangetest::gbk("现金");  // a transfer
    LedgerFolder folder(entries);
    const ProgramRun r = run({"--balances", "--date", "2026-12-02", "--data", folder.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "账户\t类型\t余额\n现金\t资产\t29.50\n银行卡\t资产\t50.00\n微信\t资产\t0.00\n"
              "支付宝\t资产\t0.00\n净资产\t资产减负债\t79.50\n");
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--balances", "--date", "2026-2-30", "--data", folder.path()},
          std::vector<std::string>{"--date", "2026-12-02", "--data", folder.path()},
          std::vector<std::string>{"--balances", "--search", "x", "--data", folder.path()}}) {
        const ProgramRun bad = run(wrong);
        EXPECT_EQ(bad.exitCode, 2) << wrong[1];
        EXPECT_TRUE(bad.out.empty());
    }
}

// A bill's rows carry no account: they are written without one and count under 现金.
TEST_P(CommandLine, ImportedRowsCountUnderTheDefaultAccount) {
    LedgerFolder folder;
    ProgramRun r = run({"--data", folder.path(), "--import", fixturePath("own.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const ledger::Entry& e : folder.entries()) EXPECT_EQ(e.account, "") << e.item;
    r = run({"--data", folder.path(), "--balances", "--date", "2026-12-02"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("账户\t类型\t余额\n现金\t资产\t961.50\n", 0), 0u) << r.out;
}

// A ledger still of the nine-field table (written before entries had accounts): the commands that
// read take it as it is, every entry in 现金, and leave the file byte for byte as it was; only the
// window converts it.
TEST_P(CommandLine, TheReadingCommandsReadANineFieldLedgerAsItIsAndWriteNothing) {
    LedgerFolder folder;
    ASSERT_TRUE(ledgertest::writeLedgerFile(
        folder.ledgerPath(), {entry("工资", 100, 1, true), entry("午饭", 20.5f, 2)}, {}, true));
    const std::string before = fileBytes(folder.ledgerPath());
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--search", "饭"},
         "日期\t收支\t项目\t金额\t类别\t备注\n2026-12-02\t开支\t午饭\t20.50\t\t\n"},
        {{"--summary", "--by", "month"},
         "月份\t收入\t开支\t净收入\n2026-12\t100.00\t20.50\t79.50\n"},
        {{"--export", folder.file("out.csv")}, "导出 2 条到 " + folder.file("out.csv") + "\n"},
        {{"--balances", "--date", "2026-12-31"},
         "账户\t类型\t余额\n现金\t资产\t79.50\n银行卡\t资产\t0.00\n微信\t资产\t0.00\n"
         "支付宝\t资产\t0.00\n净资产\t资产减负债\t79.50\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = {"--data", folder.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.find("不是数据库文件"), std::string::npos) << r.err;
    }
    if (std::string(GetParam().name) == "tamvelo") {
        const ProgramRun r = run({"--data", folder.path(), "--report", folder.file("r.pdf")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(fileBytes(folder.file("r.pdf")).rfind("%PDF", 0), 0u);
    }
    EXPECT_EQ(fileBytes(folder.ledgerPath()), before);
}

// A folder, a bill and an export file named in Chinese (with a space), a Chinese search and
// category: each passes to the files and back to the output as the user wrote it.
TEST_P(CommandLine, ChineseFoldersFilesAndWordsPassAsTheyAreWritten) {
    // The test's own file calls name the files by their UTF-8 on either system, as the program
    // does.
    const auto at = [](const std::string& utf8) {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    };
    exchange::PrivateTempDir root;
    const std::string folder = root.path() + "/家里的 账本";
    ASSERT_TRUE(std::filesystem::create_directory(at(folder)));
    const std::string bill = root.path() + "/十二月账单（自己导出）.csv";
    std::filesystem::copy_file(fixturePath("own.csv"), at(bill));
    ProgramRun r = run({"--data", folder, "--import", bill});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "导入 3 条，跳过重复 0 条，另有 0 条不导入\n");
    EXPECT_TRUE(std::filesystem::exists(at(folder + "/Database.edb")));

    r = run({"--data=" + folder, "--search=饭"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "日期\t收支\t项目\t金额\t类别\t备注\n"
              "2026-12-01\t开支\t午饭,和同事\t32.00\t生活开支\t他说\"好吃\"\n"
              "2026-12-01\t开支\t早饭\t6.50\t生活开支\t\n");
    r = run({"--data", folder, "--summary", "--by", "category"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "收支\t类别\t笔数\t金额\n收入\t工资收入\t1\t1000.00\n开支\t生活开支\t2\t38.50\n");

    const std::string out = root.path() + "/导出 生活开支.csv";
    r = run({"--data", folder, "--export", out, "--category", "生活开支", "--encoding", "gbk"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "导出 2 条到 " + out + "\n");
    std::ifstream written(at(out), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
              exchangetest::gbk("日期,时间,收支,项目,金额,类别,备注,账户,转入账户\r\n"
                                "2026-12-01,08:05,开支,早饭,6.50,生活开支,,,\r\n"
                                "2026-12-01,12:30,开支,\"午饭,和同事\",32.00,"
                                "生活开支,\"他说\"\"好吃\"\"\",,\r\n"));

    // A missing Chinese folder is named as written.
    r = run({"--data", root.path() + "/没有的文件夹/", "--search", "饭"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "找不到文件夹：" + root.path() + "/没有的文件夹\n");
}

// What the option parser refuses, in its own words, before any file is touched; and the `=`
// spelling and `--`, which it takes.
TEST_P(CommandLine, AWrongCommandLineIsNamedBeforeAnythingIsRead) {
    LedgerFolder folder({entry("早饭", 5)});
    const std::string before = fileBytes(folder.ledgerPath());
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--frm", "2026-01-01"}, "Unknown option 'frm'.\n用法见 --help\n"},
        {{"--search", "饭", "--frm", "--bar=1", "-x"}, "Unknown options: frm, bar, x.\n"},
        {{"--search"}, "Missing value after '--search'.\n"},
        {{"--search", "饭", "--dry-run=yes"}, "Unexpected value after '--dry-run'.\n"},
        {{"--search", "饭", "-v=1"}, "Unexpected value after '-v'.\n"},
        {{"--search", "饭", "收入"}, "多余的参数：收入\n"},
        {{"--", "--search", "饭"}, "多余的参数：--search 饭\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = {"--data", folder.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
    }
    EXPECT_EQ(fileBytes(folder.ledgerPath()), before);
    const ProgramRun joined = run({"--search=早饭", "--data=" + folder.path()});
    EXPECT_EQ(joined.exitCode, 0) << joined.err;
    EXPECT_EQ(joined.out, "日期\t收支\t项目\t金额\t类别\t备注\n2026-12-01\t开支\t早饭\t5.00\t\t\n");
}

// The help names the program as it was started and wraps a long description at its last space
// that fits, the rest under the description column.
TEST_P(CommandLine, TheHelpWrapsEachDescriptionUnderItsColumn) {
    const ProgramRun help = run({"-h"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: " + std::string(GetParam().path) + " [options]\n", 0), 0u);
    EXPECT_NE(
        help.out.find("\n  --by <category|month|year-month>  --summary 的分组：category（类别）、"
                      "month（月份）或\n" +
                      std::string(36, ' ') +
                      "year-month（各月为列、各类别为行的年度表，含合计与净收入）。\n"),
        std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("\n  --import <FILE>                   导入 FILE："),
              std::string::npos);
}

// The console program: no window, so --data alone asks for a command and writes nothing, and the
// PDF report, which needs the window's toolkit, is left to the window program.
class ConsoleCommandLine : public testing::Test {
  protected:
    ProgramRun run(const std::vector<std::string>& args) {
        return runProgram(TAMVELO_CLI_PROGRAM, args, scratch_.path());
    }
    exchange::PrivateTempDir scratch_;
};

TEST_F(ConsoleCommandLine, OpensNoWindowAndLeavesTheReportToTheWindowProgram) {
    exchange::PrivateTempDir empty;
    ProgramRun r = run({"--data", empty.path()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("需要 --export FILE"), std::string::npos) << r.err;
    EXPECT_TRUE(fileBytes(empty.path() + "/Database.edb").empty());

    LedgerFolder folder({entry("早饭", 5)});
    const std::string pdf = folder.file("r.pdf");
    r = run({"--data", folder.path(), "--report", pdf});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("tamvelo --report"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
