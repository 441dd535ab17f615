// `--report FILE.pdf`: the query page's report printed without a display, read back from the PDF
// with poppler's pdftotext and pdfinfo; and `--summary --by year-month`, the month grid as text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/exchange/command_programs.h"
#include "tests/exchange/exchange_test_support.h"
#ifndef _WIN32
#include "tests/private_mount.h"
#endif

namespace {

using exchangetest::fileBytes;
using exchangetest::LedgerFolder;
using exchangetest::ProgramRun;
using exchangetest::runProgram;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// What a command prints to its standard output.
std::string output(const std::string& command, const std::string& scratch) {
    const std::string file = scratch + "/tool-out";
    if (std::system((command + " >" + quoted(file) + " 2>/dev/null").c_str()) != 0) return {};
    return fileBytes(file);
}

// The PDF's text page by page (pdftotext ends each page with a form feed).
std::vector<std::string> pdfPages(const std::string& pdf, const std::string& scratch) {
    const std::string text = output("pdftotext -enc UTF-8 " + quoted(pdf) + " -", scratch);
    std::vector<std::string> pages;
    size_t from = 0;
    for (size_t feed; (feed = text.find('\f', from)) != std::string::npos; from = feed + 1) {
        pages.push_back(text.substr(from, feed - from));
    }
    return pages;
}

int pdfInfoPages(const std::string& pdf, const std::string& scratch) {
    const std::string info = output("pdfinfo " + quoted(pdf), scratch);
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

ledger::Entry dated(ledger::Entry e, int month, int day, const char* categoryUtf8) {
    e.date = {2026, month, day};
    e.category = exchangetest::gbk(categoryUtf8);
    return e;
}

// A year of a household: on every day of 2026, breakfast and fares; on each month's 1st the wages.
std::vector<ledger::Entry> aYear() {
    std::vector<ledger::Entry> entries;
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        entries.push_back(dated(exchangetest::entry("工资", 8000, 1, true), m, 1, "工资收入"));
        for (int d = 1; d <= days[m - 1]; ++d) {
            entries.push_back(dated(exchangetest::entry("早饭", 6.5f), m, d, "生活开支"));
            entries.push_back(dated(exchangetest::entry("车费", 4), m, d, "交通开支"));
        }
    }
    return entries;
}

class ReportCommand : public testing::Test {
  protected:
    void SetUp() override {
#ifndef TAMVELO_PROGRAM
        GTEST_SKIP() << "the program is not built";
#endif
    }
    static bool havePoppler() {
        return std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") == 0;
    }
    ProgramRun run(const std::vector<std::string>& args) {
#ifdef TAMVELO_PROGRAM
        return runProgram(TAMVELO_PROGRAM, args, scratch_.path());
#else
        (void)args;
        return {};
#endif
    }
    exchange::PrivateTempDir scratch_;
};

// The month grid, printed by each program that runs the commands.
class MonthGridCommand : public testing::TestWithParam<exchangetest::CommandProgram> {
  protected:
    ProgramRun run(const std::vector<std::string>& args) {
        return runProgram(GetParam().path, args, scratch_.path());
    }
    exchange::PrivateTempDir scratch_;
};

INSTANTIATE_TEST_SUITE_P(EachProgram, MonthGridCommand,
                         testing::ValuesIn(exchangetest::commandPrograms()),
                         exchangetest::commandProgramName);

// The year's report: the title with the range and the ledger's folder on the first page, the
// table's header on every page, each page numbered out of the count pdfinfo gives, and the
// range's totals at the end.
TEST_F(ReportCommand, AYearsReportReadsBackFromItsPdf) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) are not installed";
    LedgerFolder folder(aYear());
    const std::string pdf = scratch_.path() + "/year.pdf";
    const ProgramRun r = run(
        {"--report", pdf, "--from", "2026-01-01", "--to", "2026-12-31", "--data", folder.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int count = pdfInfoPages(pdf, scratch_.path());
    ASSERT_GT(count, 5);
    EXPECT_TRUE(contains(r.out, "共 " + std::to_string(count) + " 页")) << r.out;
    const std::vector<std::string> pages = pdfPages(pdf, scratch_.path());
    ASSERT_EQ(static_cast<int>(pages.size()), count);
    EXPECT_TRUE(contains(pages[0], "收支查询报表"));
    EXPECT_TRUE(contains(pages[0], "2026年1月1日 至 2026年12月31日")) << pages[0];
    EXPECT_TRUE(contains(pages[0], std::filesystem::path(folder.path()).filename().string()));
    for (int i = 0; i < count; ++i) {
        const std::string& page = pages[static_cast<size_t>(i)];
        EXPECT_TRUE(contains(page, "收入项目") && contains(page, "开支金额")) << "page " << i + 1;
        // pdftotext reads the gaps around the numbers as spaces or not, by the face's metrics.
        std::string unspaced = page;
        unspaced.erase(std::remove(unspaced.begin(), unspaced.end(), ' '), unspaced.end());
        EXPECT_TRUE(contains(unspaced,
                             "第" + std::to_string(i + 1) + "页/共" + std::to_string(count) + "页"))
            << "page " << i + 1;
    }
    // 12 × 8000 in, 365 × 10.50 out.
    const std::string& last = pages.back();
    EXPECT_TRUE(contains(last, "查询总天数 365天")) << last;
    EXPECT_TRUE(contains(last, "查询总收入：96000.00元")) << last;
    EXPECT_TRUE(contains(last, "查询总开支：3832.50元")) << last;
    EXPECT_TRUE(contains(last, "查询总结余：92167.50元")) << last;
    EXPECT_TRUE(contains(pages[0], "早饭") && contains(pages[0], "8000.00元"));

    // One category: only its rows and its totals.
    const ProgramRun wages = run({"--report", pdf, "--from", "2026-03-01", "--to", "2026-04-30",
                                  "--category", "工资收入", "--data", folder.path()});
    ASSERT_EQ(wages.exitCode, 0) << wages.err;
    const std::vector<std::string> few = pdfPages(pdf, scratch_.path());
    ASSERT_EQ(few.size(), 1u);
    EXPECT_TRUE(contains(few[0], "类别：工资收入"));
    EXPECT_FALSE(contains(few[0], "早饭"));
    EXPECT_TRUE(contains(few[0], "查询总收入：16000.00元")) << few[0];
    EXPECT_TRUE(contains(few[0], "查询总开支：0.00元"));
}

// A wrong command line exits 2 and a failure 1, each with its reason and no file written.
TEST_F(ReportCommand, WrongDatesAndAMissingLedgerWriteNothing) {
    LedgerFolder folder(aYear());
    const std::string pdf = scratch_.path() + "/r.pdf";
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--from", "2026-13-01"}, 2, "YYYY-MM-DD"},
        {{"--to", "2026/12/31"}, 2, "YYYY-MM-DD"},
        {{"--from", "2026-12-01", "--to", "2026-11-30"}, 2, "早于"},
        {{"--encoding", "gbk"}, 2, "--encoding"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--report", pdf, "--data", folder.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.front();
        EXPECT_TRUE(contains(r.err, c.says)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
    ProgramRun r = run({"--report", scratch_.path() + "/r.txt", "--data", folder.path()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(contains(r.err, ".pdf")) << r.err;
    r = run({"--report", pdf, "--data", scratch_.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, "找不到账本")) << r.err;
    r = run({"--report", scratch_.path() + "/no such folder/r.pdf", "--data", folder.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, "报表未能写入")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// A folder that cannot be written and a disk that fills up: exit 1 with the reason, the file
// already there as it was and no temporary file left beside it. (Linux only: the folder and the
// disk are mounts in a private mount namespace.)
#ifndef _WIN32
TEST_F(ReportCommand, AnUnwritableFolderOrAFullDiskLeavesTheOldFile) {
    LedgerFolder folder(aYear());
    for (const test_mount::Kind kind : {test_mount::Kind::ReadOnly, test_mount::Kind::SmallDisk}) {
        exchange::PrivateTempDir out;
        const std::string pdf = out.path() + "/report.pdf";
        exchangetest::putFile(pdf, "old");
        const int code = test_mount::runWithMount(out.path(), kind, 48, [&] {
            if (kind == test_mount::Kind::SmallDisk) exchangetest::putFile(pdf, "old");
            const ProgramRun r = run({"--report", pdf, "--data", folder.path()});
            int wrong = 0;
            if (r.exitCode != 1) wrong |= 1;
            if (fileBytes(pdf) != "old") wrong |= 2;
            size_t files = 0;
            for (const auto& e : std::filesystem::directory_iterator(out.path())) {
                (void)e;
                ++files;
            }
            if (files != 1) wrong |= 4;
            return wrong;
        });
        if (code == test_mount::kNoMount) GTEST_SKIP() << "no private mounts here";
        EXPECT_EQ(code, 0) << (kind == test_mount::Kind::ReadOnly ? "read-only" : "full disk");
        const std::string err = fileBytes(scratch_.path() + "/stderr");
        EXPECT_TRUE(contains(err, "报表未能写入")) << err;
        if (kind == test_mount::Kind::SmallDisk) {
            EXPECT_TRUE(contains(err, "磁盘空间不够")) << err;
        }
    }
}
#endif

// The month grid across the new year, December empty, each fare of 1.015 counted as the 1.01 the
// lists show; the header names the months, the totals and the net income come last.
TEST_P(MonthGridCommand, SummaryByYearMonthPrintsTheMonthGrid) {
    std::vector<ledger::Entry> more = {exchangetest::entry("车费", 1.015f),
                                       exchangetest::entry("车费", 1.015f),
                                       exchangetest::entry("红包", 200.5f, 1, true)};
    more[0].category = more[1].category = exchangetest::gbk("交通开支");
    for (ledger::Entry& e : more) e.date = {2027, 1, 5};
    LedgerFolder across({dated(exchangetest::entry("工资", 5000, 1, true), 11, 3, "工资收入"),
                         dated(exchangetest::entry("买菜", 300), 11, 10, "生活开支"),
                         dated(exchangetest::entry("早饭", 9), 10, 31, "生活开支"),  // before
                         more[0], more[1], more[2]});
    const ProgramRun r = run({"--summary", "--by", "year-month", "--from", "2026-11-01", "--to",
                              "2027-01-31", "--data", across.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "收支\t类别\t2026-11\t2026-12\t2027-01\t合计\n"
              "开支\t生活开支\t300.00\t0.00\t0.00\t300.00\n"
              "开支\t交通开支\t0.00\t0.00\t2.02\t2.02\n"
              "开支\t合计\t300.00\t0.00\t2.02\t302.02\n"
              "收入\t工资收入\t5000.00\t0.00\t0.00\t5000.00\n"
              "收入\t（未分类）\t0.00\t0.00\t200.50\t200.50\n"
              "收入\t合计\t5000.00\t0.00\t200.50\t5200.50\n"
              "净收入\t\t4700.00\t0.00\t198.48\t4898.48\n");
    const ProgramRun wrong = run({"--summary", "--by", "year", "--data", across.path()});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(contains(wrong.err, "year-month")) << wrong.err;
}

}  // namespace
