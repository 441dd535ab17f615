#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tamvelo_version.h"
#include "tests/exchange/exchange_test_support.h"

namespace {

using exchangetest::entry;
using exchangetest::fileBytes;
using exchangetest::fixturePath;
using exchangetest::LedgerFolder;

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with `args` (each quoted for the shell), without a display, with `scratch` as
// its home so that no ledger of the user's is reached. With a `platform`, the window may start
// there, and is stopped after `seconds`.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& scratch,
                      const std::string& platform = "", int seconds = 0) {
#ifndef TAMVELO_PROGRAM
    (void)args;
    (void)scratch;
    (void)platform;
    (void)seconds;
    return {};
#else
    std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_CONFIG_HOME "
        "HOME='" +
        scratch + "' QT_QPA_PLATFORM=" + platform + " ";
    if (seconds > 0) command += "timeout " + std::to_string(seconds) + " ";
    command += "'" + std::string(TAMVELO_PROGRAM) + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >'" + scratch + "/stdout' 2>'" + scratch + "/stderr'";
    const int status = std::system(command.c_str());
    ProgramRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = fileBytes(scratch + "/stdout");
    r.err = fileBytes(scratch + "/stderr");
    return r;
#endif
}

class CommandLine : public testing::Test {
  protected:
    void SetUp() override {
#ifndef TAMVELO_PROGRAM
        GTEST_SKIP() << "the program is not built";
#endif
    }
    ProgramRun run(const std::vector<std::string>& args) {
        return runProgram(args, scratch_.path());
    }
    exchange::PrivateTempDir scratch_;
};

TEST_F(CommandLine, ImportPrintsTheCountsAndASecondImportAddsNothing) {
    LedgerFolder folder({}, {"生活开支", "工资收入"});
    ProgramRun r = run({"--data", folder.path(), "--import", fixturePath("wechat.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "导入 5 条，跳过重复 0 条，不计收支 2 条\n");
    r = run({"--import", fixturePath("wechat.csv"), "--data", folder.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "导入 0 条，跳过重复 5 条，不计收支 2 条\n");
    EXPECT_EQ(folder.entries().size(), 5u);
}

// A ledger whose count was lowered by hand: the export counts the two whole records again, as
// the window's start would, keeps the file as it was aside, and says so on standard error.
TEST_F(CommandLine, ARepairAtOpenIsNamedWithItsCopyAndLosesNothing) {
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

TEST_F(CommandLine, DryRunReportsAndChangesNothing) {
    LedgerFolder folder({entry("早饭", 5)});
    const std::string before = fileBytes(folder.ledgerPath());
    const ProgramRun r =
        run({"--data", folder.path(), "--import", fixturePath("alipay.csv"), "--dry-run"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("导入 3 条，跳过重复 0 条，不计收支 2 条", 0), 0u) << r.out;
    EXPECT_EQ(fileBytes(folder.ledgerPath()), before);
}

TEST_F(CommandLine, ImportIntoAFolderWithoutALedgerWritesTheEmptyLedgerFirst) {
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

TEST_F(CommandLine, ExportWritesTheFileAndSaysHowMany) {
    LedgerFolder folder({entry("早饭", 6.5f, 1), entry("午饭", 20, 2), entry("晚饭", 30, 3)});
    const std::string out = folder.file("out.csv");
    const ProgramRun r = run({"--data", folder.path(), "--export", out, "--from", "2026-12-02",
                              "--to", "2026-12-03", "--encoding", "gbk"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "导出 2 条到 " + out + "\n");
    EXPECT_EQ(fileBytes(out), exchangetest::gbk("日期,时间,收支,项目,金额,类别,备注\r\n"
                                                "2026-12-02,08:05,开支,午饭,20.00,,\r\n"
                                                "2026-12-03,08:05,开支,晚饭,30.00,,\r\n"));
    const ProgramRun xlsx = run({"--data", folder.path(), "--export", folder.file("out.xlsx")});
    EXPECT_EQ(xlsx.exitCode, 0) << xlsx.err;
    EXPECT_EQ(fileBytes(folder.file("out.xlsx")).substr(0, 2), "PK");
}

// Every failure: a reason on standard error, nothing on standard output, a non-zero exit, and
// the ledger byte for byte as it was.
TEST_F(CommandLine, FailuresExitNonZeroWithTheReasonAndChangeNothing) {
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
TEST_F(CommandLine, SearchPrintsTheMatchesNewestFirstAsTabSeparatedLines) {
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

// How a run in a bounded address space ended.
struct BoundedRun {
    bool exited = false;  // on its own, not killed (an abort after a failed allocation is a kill)
    int exitCode = -1;
    std::string err;
};

// Runs the program with `args` in a child whose address space is limited to `limit` bytes.
BoundedRun runInAddressSpace(size_t limit, const std::vector<std::string>& args,
                             const std::string& scratch) {
#ifndef TAMVELO_PROGRAM
    (void)limit;
    (void)args;
    (void)scratch;
    return {};
#else
    std::vector<std::string> words = {TAMVELO_PROGRAM};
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
#endif
}

// A file just within the size limit is read a row at a time: whatever it holds, the import ends
// with its clear refusal within an address space of 1 GB, as a file of line breaks took 5 GB
// when every row of it was held at once.
TEST_F(CommandLine, AFileOfTheSizeLimitIsReadInBoundedMemory) {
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
        const BoundedRun r = runInAddressSpace(
            size_t{1} << 30, {"--data", folder.path(), "--import", bill}, scratch_.path());
        EXPECT_TRUE(r.exited) << "killed: " << r.err;
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind(c.reason, 0), 0u) << r.err;
        EXPECT_TRUE(fileBytes(folder.ledgerPath()) == before) << "the ledger changed";
    }
}

TEST_F(CommandLine, HelpAndVersionNeedNoDisplay) {
    const ProgramRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--import <FILE>"), std::string::npos);
    EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
    const ProgramRun version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tamvelo ") + tamvelo::kVersion + "\n");
}

// `--data DIR` alone opens the window on DIR's ledger (its first start writes the empty ledger
// there, and it runs until stopped), in either spelling; with a command it stays a command.
TEST_F(CommandLine, DataAloneOpensTheWindowOnThatFolderAndWithACommandStaysACommand) {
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
TEST_F(CommandLine, SummaryPrintsEachTableAsTabSeparatedLines) {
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
TEST_F(CommandLine, SummaryAddsTheAmountsAsTheListsShowThem) {
    LedgerFolder folder({inCategory(entry("车费", 1.015f, 1), "交通开支"),
                         inCategory(entry("车费", 1.015f, 2), "交通开支")});
    ProgramRun r = run({"--data", folder.path(), "--summary", "--by", "category"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "收支\t类别\t笔数\t金额\n开支\t交通开支\t2\t2.02\n");
    r = run({"--data", folder.path(), "--summary", "--by", "month"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "月份\t收入\t开支\t净收入\n2026-12\t0.00\t2.02\t-2.02\n");
}

TEST_F(CommandLine, SummaryOfAMissingOrForeignLedgerFailsAndChangesNothing) {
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

TEST_F(CommandLine, BalancesPrintEachAccountAndTheNetWorthAsOfADay) {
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

}  // namespace
