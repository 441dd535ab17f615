/*
 * Tests the range report, which fills a ReportList with one numbered block for each day that has
 * matching entries and ends the list with three summary rows over the whole range. Each case
 * writes a ledger file of entries, opens a RecordStore on it, and runs the report through a
 * FakeWindow. The window supplies the start date, end date and category filter, and it records
 * every message box. The parameterized suite runs each case twice: once with the report walking
 * the store, and once with it reading an EntryIndex built over the same store. Further tests check
 * that the list only ever shows finished rows, that a run asked for during a walk is queued once,
 * and how ReportList keeps cells and entry lines.
 */
#include "ledger/days/range_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ledger/days/report_list.h"
#include "ledger/days/window_port.h"
#include "ledger/days/work_queue.h"
#include "ledger/entries/gbk.h"
#include "ledger/index/entry_index.h"
#include "store/record_store.h"
#include "tests/ledger/entry_file.h"
#include "tests/portable.h"

namespace {

using ledger::Date;
using ledger::DateTime;
using ledger::Entry;

// The tests spell texts in UTF-8 and compare GBK bytes.
std::string gbk(const std::string& utf8) { return ledger::utf8ToGbk(utf8).value(); }

// Stands in for the window the report reads its inputs from. Start, end and filter are plain
// fields that the tests set before each run, and every message box is recorded instead of shown.
// askYesNo always answers no, and processEvents calls onEvents so a test can act in the middle of
// a walk.
class FakeWindow : public ledger::WindowPort {
  public:
    struct Message {
        std::string text;
        ledger::MessageIcon icon;
        std::string title;
    };

    // Only the date parts come from the tests; each DateTime handed to the report is built at
    // 23:59:59 of the set day.
    Date start{2024, 3, 1};
    Date end{2024, 3, 1};
    // In the CategoryFilter cases, this text keeps every entry whatever its category.
    std::string filter = gbk("全部数据");
    std::vector<Message> messages;
    std::function<void()> onEvents;
    int eventCalls = 0;
    mutable int runsStarted = 0;  // reads of the start box: one per run

    DateTime dayDate() const override { return {start, 23, 59, 59}; }
    bool setDayDate(const Date&) override { return true; }
    // Counting here rather than in run() shows how many runs actually began, as opposed to how
    // many were asked for. The queued-run test expects two starts from three calls.
    DateTime startDate() const override {
        ++runsStarted;
        return {start, 23, 59, 59};
    }
    DateTime endDate() const override { return {end, 23, 59, 59}; }
    std::string filterText() const override { return filter; }
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    void showMessage(const std::string& text, ledger::MessageIcon icon,
                     const std::string& title) override {
        messages.push_back({text, icon, title});
    }
    void focusItemInput() override {}
    // Counting the call before running the hook lets the batching test take a snapshot of
    // list_.rows() at every point where the window could repaint.
    void processEvents() override {
        ++eventCalls;
        if (onEvents) onEvents();
    }
    DateTime now() const override { return {start, 12, 0, 0}; }
};

// Counts what the list tells its view.
class CountingObserver : public ledger::ListObserver {
  public:
    int resets = 0;
    int inserts = 0;
    int cellChanges = 0;
    int nextRow = 0;
    bool contiguous = true;
    void reset() override {
        ++resets;
        nextRow = 0;
    }
    // contiguous stays true only while each insertion starts at the row after the previous one and
    // spans at least one row; reset makes row 0 the expected start again.
    void rowsInserted(int first, int last) override {
        ++inserts;
        contiguous = contiguous && first == nextRow && last >= first;
        nextRow = last + 1;
    }
    // Counts every cell rewrite. The batching test expects none, since finished rows should arrive
    // whole.
    void cellChanged(int, int) override { ++cellChanges; }
};

using Cells = std::array<std::string, 7>;

// Every entry gets the fixture's time and, unless one is given, an empty category. Texts pass
// through gbk() because the store holds GBK bytes.
Entry income(Date d, const char* item, float amount, const char* category = "") {
    Entry e;
    e.income = true;
    e.date = d;
    e.time = ledgertest::kFixtureTime;
    e.item = gbk(item);
    e.amount = amount;
    e.category = gbk(category);
    return e;
}

// Built as an income and then flipped, so an income and an expense made from the same arguments
// differ only in the income flag.
Entry expense(Date d, const char* item, float amount, const char* category = "") {
    Entry e = income(d, item, amount, category);
    e.income = false;
    return e;
}

// The seven UTF-8 texts of one expected row, converted to the GBK the list holds. Column 7 is not
// part of this comparison.
Cells row(const char* c0, const char* c1, const char* c2, const char* c3, const char* c4,
          const char* c5, const char* c6) {
    return {gbk(c0), gbk(c1), gbk(c2), gbk(c3), gbk(c4), gbk(c5), gbk(c6)};
}

// A row of seven empty texts, as the blank rows around each day's balance row read in cells().
const Cells kBlank{};

// Each case runs twice: the report reading the store's walk, and reading the ledger's index.
class RangeReportTest : public ::testing::TestWithParam<bool> {
  protected:
    // With the parameter true, the report reads entries from index_, which is built over store_;
    // otherwise it keeps its default source, the store walk. mkdtemp rewrites the trailing XXXXXX
    // in dirName's buffer in place, so dir_ is copied from that buffer afterwards.
    void SetUp() override {
        if (GetParam()) report_.setEntrySource(&index_);
        std::string dirName =
            (std::filesystem::temp_directory_path() / "range_report_testXXXXXX").string();
        char* dir = dirName.data();
        ASSERT_NE(test_portable::mkdtemp(dir), nullptr);
        dir_ = dir;
        path_ = dir_ + "/Database.edb";
    }
    // The store is closed before its file is removed. rmdir removes only an empty directory, so
    // any other file left there keeps the directory in place.
    void TearDown() override {
        store_.close();
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }

    // A ledger holding `entries` in this order, the records at the positions in `marked` marked
    // deleted.
    void useEntries(const std::vector<Entry>& entries, const std::set<size_t>& marked = {}) {
        // Closing first lets a test call this more than once, as the calendar cases do. The file
        // is rewritten whole and reopened, and a failure of either is reported and ends this
        // helper.
        store_.close();
        ASSERT_TRUE(ledgertest::writeLedgerFile(path_, entries, marked));
        ASSERT_TRUE(store_.open(path_));
    }

    // The tests read the list straight after this call, so they rely on run() having finished the
    // report by the time it returns.
    void runReport(Date start, Date end) {
        window_.start = start;
        window_.end = end;
        report_.run();
    }

    // Only columns 0 to 6 are read, so a text in column 7 never shows here. The image test checks
    // that column on its own.
    std::vector<Cells> cells() const {
        std::vector<Cells> out;
        for (int r = 0; r < list_.rowCount(); ++r) {
            Cells c;
            for (int col = 0; col < 7; ++col) c[col] = list_.text(r, col);
            out.push_back(c);
        }
        return out;
    }

    // The dates shown in column 1 of the block rows, in order.
    std::vector<std::string> blockDates() const {
        std::vector<std::string> out;
        for (int r = 0; r < list_.rowCount(); ++r) {
            // A row carrying kReportImage in column 0 opens a day's block. Balance, blank and
            // summary rows lack that image, so they are skipped.
            if (list_.image(r, 0) == ledger::kReportImage) out.push_back(list_.text(r, 1));
        }
        return out;
    }

    // Summary rows are the last three.
    Cells summary(int i) const { return cells()[list_.rowCount() - 3 + i]; }

    std::string dir_;
    std::string path_;
    store::RecordStore store_;
    FakeWindow window_;
    ledger::ReportList list_;
    ledger::WorkQueue queue_;
    // Members are built in declaration order, and the report keeps references to store_, window_,
    // list_ and queue_, so it is declared after all four; index_ likewise follows store_.
    ledger::RangeReport report_{store_, window_, list_, queue_};
    ledger::EntryIndex index_{store_};
};

// The test name ends in Index or StoreWalk, showing which entry source ran.
INSTANTIATE_TEST_SUITE_P(StoreWalkAndIndex, RangeReportTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Index" : "StoreWalk"; });

TEST_P(RangeReportTest, DayWithThreeIncomesAndOneExpenseCellByCell) {
    const Date d{2024, 3, 5};
    useEntries({income(d, "工资", 10), expense(d, "午饭", 2.5f), income(d, "奖金", 20),
                income(d, "利息", 0.5f)});
    runReport(d, d);

    // Incomes fill columns 3 and 4 and expenses fill columns 5 and 6, each downward on their own.
    // The lone expense therefore shares the first row with the first income, and the block number
    // and date appear on that row only. Day balance: 30.50 − 2.50 = 28.00.
    const std::vector<Cells> expected{
        row("1", "2024年3月5日", "", "工资", "10.00元", "午饭", "2.50元"),
        row("", "", "", "奖金", "20.00元", "", ""),
        row("", "", "", "利息", "0.50元", "", ""),
        kBlank,
        row("", "当天结余：", "28.00元", "           当天总收入：", "30.50元",
            "         当天总开支：", "2.50元"),
        kBlank,
        row("", "查询总天数", "1天", "           查询总收入：", "30.50元",
            "         平均每天进帐：", "30.50元"),
        row("", "有收支天数", "1天", "           查询总开支：", "2.50元", "         平均每天开支：",
            "2.50元"),
        row("", "无收支天数", "0天", "           查询总结余：", "28.00元",
            "         平均每天结余：", "28.00元"),
    };
    EXPECT_EQ(cells(), expected);

    // Image 0 on the block number and on the separator's cells 1 to 6, nowhere else; column 7
    // stays empty.
    for (int r = 0; r < list_.rowCount(); ++r) {
        for (int c = 0; c < ledger::kReportColumnCount; ++c) {
            // Row 0 opens the block, and row 5 is the blank row just before the summary. The
            // layout is three entry rows, blank, balance, then that row; row 3, the other blank,
            // carries no image.
            const bool pictured = (r == 0 && c == 0) || (r == 5 && c >= 1 && c <= 6);
            EXPECT_EQ(list_.image(r, c), pictured ? 0 : ledger::kNoImage) << r << "," << c;
        }
        EXPECT_EQ(list_.text(r, 7), "");
    }
}

TEST_P(RangeReportTest, MonthWithTwoDaysOfEntriesAveragesOverEveryDay) {
    // The store holds the days interleaved; within a day the store order holds.
    const Date a{2024, 3, 2};
    const Date b{2024, 3, 10};
    useEntries({expense(b, "房租", 40), income(a, "工资", 31), expense(a, "午饭", 12),
                expense(b, "水费", 10), expense(a, "车费", 0), income({2024, 4, 1}, "不在内", 99)});
    runReport({2024, 3, 1}, {2024, 3, 31});

    // Averages divide by all 31 days of March, not by the 2 with entries: 31/31 = 1.00 income,
    // 62/31 = 2.00 expense and −31/31 = −1.00 balance. The April entry falls outside the range,
    // and the fare of 0 still gets its own row.
    const std::vector<Cells> expected{
        row("1", "2024年3月2日", "", "工资", "31.00元", "午饭", "12.00元"),
        row("", "", "", "", "", "车费", "0.00元"),
        kBlank,
        row("", "当天结余：", "19.00元", "         当天总收入：", "31.00元",
            "         当天总开支：", "12.00元"),
        kBlank,
        row("2", "2024年3月10日", "", "", "", "房租", "40.00元"),
        row("", "", "", "", "", "水费", "10.00元"),
        kBlank,
        row("", "当天结余：", "-50.00元", "           当天总收入：", "0.00元",
            "         当天总开支：", "50.00元"),
        kBlank,
        row("", "查询总天数", "31天", "           查询总收入：", "31.00元",
            "         平均每天进帐：", "1.00元"),
        row("", "有收支天数", "2天", "           查询总开支：", "62.00元",
            "         平均每天开支：", "2.00元"),
        row("", "无收支天数", "29天", "           查询总结余：", "-31.00元",
            "         平均每天结余：", "-1.00元"),
    };
    EXPECT_EQ(cells(), expected);
}

TEST_P(RangeReportTest, EndBeforeStartShowsTheDateMessageAndEmptiesTheList) {
    useEntries({income({2024, 3, 1}, "工资", 10)});
    runReport({2024, 3, 1}, {2024, 3, 1});
    ASSERT_GT(list_.rowCount(), 0);

    // The end falls a day before the start: the list is emptied instead of keeping the previous
    // report, and exactly one error message is shown.
    runReport({2024, 3, 2}, {2024, 3, 1});
    EXPECT_EQ(list_.rowCount(), 0);
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].text, gbk("日期选择错误，请重选择!"));
    EXPECT_EQ(window_.messages[0].icon, ledger::MessageIcon::Error);
    EXPECT_EQ(window_.messages[0].title, gbk("Tamvelo1.0版 提示您..."));
}

TEST_P(RangeReportTest, RangeWithoutEntriesCountsEveryDayAsEmpty) {
    // Entries just outside the range, and on the same day of another year.
    useEntries({income({2024, 2, 29}, "前一天", 5), expense({2024, 3, 4}, "后一天", 5),
                income({2023, 3, 2}, "去年", 5)});
    runReport({2024, 3, 1}, {2024, 3, 3});

    // With no block to show, the report still writes one zero balance row and a blank row ahead of
    // the summary. 2 March of another year is not matched on day and month alone.
    const std::vector<Cells> expected{
        row("", "当天结余：", "0.00元", "           当天总收入：", "0.00元",
            "         当天总开支：", "0.00元"),
        kBlank,
        row("", "查询总天数", "3天", "           查询总收入：", "0.00元", "         平均每天进帐：",
            "0.00元"),
        row("", "有收支天数", "0天", "           查询总开支：", "0.00元", "         平均每天开支：",
            "0.00元"),
        row("", "无收支天数", "3天", "           查询总结余：", "0.00元", "         平均每天结余：",
            "0.00元"),
    };
    EXPECT_EQ(cells(), expected);
    EXPECT_TRUE(window_.messages.empty());
}

TEST_P(RangeReportTest, EmptyStoreSingleDay) {
    useEntries({});
    runReport({2024, 3, 1}, {2024, 3, 1});
    // Five rows, as in the range without entries: balance, blank and three summary rows. The
    // single day counts both as queried and as without entries.
    ASSERT_EQ(list_.rowCount(), 5);
    EXPECT_EQ(summary(0)[2], gbk("1天"));
    EXPECT_EQ(summary(2)[2], gbk("1天"));
}

TEST_P(RangeReportTest, CategoryFilter) {
    const Date d1{2024, 3, 1};
    const Date d2{2024, 3, 2};
    const Date d3{2024, 3, 3};
    useEntries({income(d1, "工资", 100, "工资收入"), expense(d1, "杂项", 1),
                expense(d2, "午饭", 12, "餐饮开支"), expense(d2, "晚饭", 20, "餐饮开支"),
                expense(d3, "杂项", 3), income(d3, "奖金", 7, "工资收入"),
                expense(d3, "零食", 2, "餐饮")});
    struct Case {
        const char* filter;
        std::vector<const char*> dates;
        const char* income;
        const char* expense;
    };
    // 全部数据 keeps everything: income 100 + 7 = 107 and expense 1 + 12 + 20 + 3 + 2 = 38. The entry
    // filed under 餐饮 is not counted under 餐饮开支, so that filter gives 12 + 20 = 32 on 3 March only.
    const std::vector<Case> cases{
        {"全部数据", {"2024年3月1日", "2024年3月2日", "2024年3月3日"}, "107.00元", "38.00元"},
        {"餐饮开支", {"2024年3月2日"}, "0.00元", "32.00元"},
        {"工资收入", {"2024年3月1日", "2024年3月3日"}, "107.00元", "0.00元"},
        // The filter box's text compared byte for byte: an empty text keeps the entries
        // without a category, and a prefix of a category matches nothing more than itself.
        {"", {"2024年3月1日", "2024年3月3日"}, "0.00元", "4.00元"},
        {"餐饮", {"2024年3月3日"}, "0.00元", "2.00元"},
        {"交通开支", {}, "0.00元", "0.00元"},
    };
    // The same store is reported once per filter and only window_.filter changes, so each run must
    // replace the previous list entirely.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        window_.filter = gbk(c.filter);
        runReport(d1, d3);
        std::vector<std::string> dates;
        for (const char* d : c.dates) dates.push_back(gbk(d));
        EXPECT_EQ(blockDates(), dates);
        // Blocks are numbered from 1 whichever day opens the first.
        if (!dates.empty()) {
            EXPECT_EQ(list_.text(0, 0), "1");
        }
        EXPECT_EQ(summary(0)[4], gbk(c.income));
        EXPECT_EQ(summary(1)[4], gbk(c.expense));
        // Days with entries plus days without always make the 3 days from d1 to d3. For 餐饮开支 that
        // is 1 day with entries and 2 without.
        EXPECT_EQ(summary(1)[2], ledger::integerText(c.dates.size()) + gbk("天"));
        EXPECT_EQ(summary(2)[2], ledger::integerText(3 - c.dates.size()) + gbk("天"));
    }
}

TEST_P(RangeReportTest, WalkFollowsTheCalendar) {
    struct Case {
        Date start;
        Date end;
        std::vector<Date> entryDays;
        std::vector<const char*> blocks;
        const char* days;
    };
    // Entries are stored out of calendar order, and blocks are expected in calendar order. The day
    // count runs from start to end inclusive: 15 November 2023 to 14 February 2024 is 16 + 31 + 31
    // + 14 = 92. No block is made for 31 April, and 2000, a leap year, walks 29 February for 3
    // days.
    const std::vector<Case> cases{
        {{2024, 2, 28},
         {2024, 3, 1},
         {{2024, 2, 28}, {2024, 2, 29}, {2024, 3, 1}},
         {"2024年2月28日", "2024年2月29日", "2024年3月1日"},
         "3天"},
        // No 29 February in 2023: an entry stored under it is never walked.
        {{2023, 2, 28},
         {2023, 3, 1},
         {{2023, 2, 29}, {2023, 3, 1}, {2023, 2, 28}},
         {"2023年2月28日", "2023年3月1日"},
         "2天"},
        {{2000, 2, 28}, {2000, 3, 1}, {{2000, 2, 29}}, {"2000年2月29日"}, "3天"},
        {{2023, 12, 31},
         {2024, 1, 1},
         {{2024, 1, 1}, {2023, 12, 31}},
         {"2023年12月31日", "2024年1月1日"},
         "2天"},
        {{2024, 4, 30},
         {2024, 5, 1},
         {{2024, 4, 31}, {2024, 5, 1}, {2024, 4, 30}},
         {"2024年4月30日", "2024年5月1日"},
         "2天"},
        {{2024, 1, 31},
         {2024, 2, 1},
         {{2024, 2, 1}, {2024, 1, 31}},
         {"2024年1月31日", "2024年2月1日"},
         "2天"},
        {{2023, 11, 15},
         {2024, 2, 14},
         {{2024, 2, 14}, {2023, 11, 15}},
         {"2023年11月15日", "2024年2月14日"},
         "92天"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks.empty() ? "" : c.blocks[0]);
        std::vector<Entry> entries;
        for (const Date& d : c.entryDays) entries.push_back(income(d, "收", 1));
        // Rewritten for each case, which closes the previous case's store first.
        useEntries(entries);
        runReport(c.start, c.end);
        std::vector<std::string> blocks;
        for (const char* b : c.blocks) blocks.push_back(gbk(b));
        EXPECT_EQ(blockDates(), blocks);
        EXPECT_EQ(summary(0)[2], gbk(c.days));
    }
}

TEST_P(RangeReportTest, EntryTextsNeverMoveAnEntry) {
    // Texts that look like the report's own separators or another day's date text.
    const Date d4{2024, 3, 4};
    const Date d5{2024, 3, 5};
    Entry withSeparator = income(d4, "a*?*b", 1.25f);
    Entry withDateInNote = expense(d4, "打车", 8);
    withDateInNote.note = gbk("2024年3月5日还款");
    Entry withDateInItem = expense(d5, "2024年3月4日的账", 2);
    Entry withSeparatorCategory = income(d5, "稿费", 100, "*?*收入");
    useEntries({withSeparator, withDateInNote, withDateInItem, withSeparatorCategory});
    runReport(d4, d5);

    // Balances: 1.25 − 8 = −6.75 and 100 − 2 = 98. The two-day averages 101.25/2 = 50.625 and
    // 91.25/2 = 45.625 are expected as 50.63 and 45.63.
    const std::vector<Cells> expected{
        row("1", "2024年3月4日", "", "a*?*b", "1.25元", "打车", "8.00元"),
        kBlank,
        row("", "当天结余：", "-6.75元", "         当天总收入：", "1.25元", "         当天总开支：",
            "8.00元"),
        kBlank,
        row("2", "2024年3月5日", "", "稿费", "100.00元", "2024年3月4日的账", "2.00元"),
        kBlank,
        row("", "当天结余：", "98.00元", "           当天总收入：", "100.00元",
            "         当天总开支：", "2.00元"),
        kBlank,
        row("", "查询总天数", "2天", "           查询总收入：", "101.25元",
            "         平均每天进帐：", "50.63元"),
        row("", "有收支天数", "2天", "           查询总开支：", "10.00元",
            "         平均每天开支：", "5.00元"),
        row("", "无收支天数", "0天", "           查询总结余：", "91.25元",
            "         平均每天结余：", "45.63元"),
    };
    EXPECT_EQ(cells(), expected);

    // A filter spelled like the separator text still matches only the category equal to it.
    window_.filter = gbk("*?*收入");
    runReport(d4, d5);
    EXPECT_EQ(blockDates(), std::vector<std::string>{gbk("2024年3月5日")});
    EXPECT_EQ(summary(0)[4], gbk("100.00元"));
}

TEST_P(RangeReportTest, AmountsKeepTheirDigitsAndSumInSinglePrecision) {
    const Date d{2024, 3, 5};
    // 16777216 + 1 is not a float: the day's and the range's sums stay at 16777216. The second
    // record is marked deleted.
    useEntries({income(d, "大额", 1234567.875f), income(d, "已删", 1000),
                expense(d, "a", 16777216.0f), expense(d, "b", 1.0f)},
               {1});
    runReport(d, d);
    const std::vector<Cells> all = cells();
    EXPECT_EQ(all[0][3], gbk("大额"));
    // 1234567.875 fits a float exactly and is shown rounded to 1234567.88. The balance 1234567.875
    // − 16777216 = −15542648.125 is expected as −15542648.13.
    EXPECT_EQ(all[0][4], gbk("1234567.88元"));
    EXPECT_EQ(all[1][3], "");  // the deleted entry is not listed
    // Row 3 is the day's balance row, and its column 6 holds the day's expense total.
    EXPECT_EQ(all[3][6], gbk("16777216.00元"));
    EXPECT_EQ(summary(0)[4], gbk("1234567.88元"));
    EXPECT_EQ(summary(1)[4], gbk("16777216.00元"));
    // The balance is taken in double from the two single-precision sums.
    EXPECT_EQ(summary(2)[4], gbk("-15542648.13元"));
}

// The report shows stored infinity and NaN as the day view does, and counts them as 0.
TEST_P(RangeReportTest, StoredInfinityAndNanShowAsInvalidAndCountAsZero) {
    const Date d{2024, 3, 5};
    useEntries({income(d, "a", INFINITY), income(d, "b", 10.0f), expense(d, "c", NAN),
                expense(d, "d", 4.0f)},
               {});
    runReport(d, d);
    // Rows 0 and 1 pair the incomes a and b with the expenses c and d. The balance 10 − 4 = 6
    // leaves out both invalid amounts.
    const std::vector<Cells> all = cells();
    EXPECT_EQ(all[0][4], gbk("金额无效"));
    EXPECT_EQ(all[1][4], gbk("10.00元"));
    EXPECT_EQ(all[0][6], gbk("金额无效"));
    EXPECT_EQ(all[1][6], gbk("4.00元"));
    EXPECT_EQ(summary(0)[4], gbk("10.00元"));
    EXPECT_EQ(summary(1)[4], gbk("4.00元"));
    EXPECT_EQ(summary(2)[4], gbk("6.00元"));
}

TEST_P(RangeReportTest, EntriesOfADayKeepTheirStoreOrder) {
    std::vector<Entry> entries;
    // Even i goes to 2 March and odd i to 1 March, so the report must regroup by day. The 1 March
    // block lists 1, 3, …, 59, then the 2 March block lists 0, 2, …, 58, each in store order.
    for (int i = 0; i < 60; ++i) {
        const std::string item = std::to_string(i);
        entries.push_back(income({2024, 3, 2 - i % 2}, item.c_str(), static_cast<float>(i)));
    }
    useEntries(entries);
    runReport({2024, 3, 1}, {2024, 3, 2});
    std::vector<std::string> items;
    for (int r = 0; r < list_.rowCount(); ++r) {
        // Entry items, not the labels of balance and summary rows (which begin with spaces).
        if (!list_.text(r, 3).empty() && list_.text(r, 3)[0] != ' ') {
            items.push_back(list_.text(r, 3));
        }
    }
    std::vector<std::string> expected;
    for (int i = 1; i < 60; i += 2) expected.push_back(std::to_string(i));
    for (int i = 0; i < 60; i += 2) expected.push_back(std::to_string(i));
    EXPECT_EQ(items, expected);
}

TEST_P(RangeReportTest, UnreadableStoreReportsNoEntries) {
    useEntries({income({2024, 3, 1}, "工资", 10)});
    // With the store closed, the report finds no entries. It still lists the zero balance row and
    // the summary, and it counts both days as without entries.
    store_.close();
    runReport({2024, 3, 1}, {2024, 3, 2});
    EXPECT_TRUE(blockDates().empty());
    EXPECT_EQ(list_.rowCount(), 5);
    EXPECT_EQ(summary(2)[2], gbk("2天"));
}

TEST_P(RangeReportTest, SecondRunAskedForDuringTheWalkIsQueuedAndRunsOnce) {
    useEntries({income({2024, 3, 1}, "工资", 10), income({2024, 3, 2}, "奖金", 5)});
    // With a zero interval, the report hands control to the window during its walk; that is where
    // onEvents asks for a new run.
    report_.setEventInterval(std::chrono::nanoseconds(0));
    bool asked = false;
    // Only the first call acts. It moves the end date and asks for two runs while the queue is
    // still busy with the first run.
    window_.onEvents = [&] {
        if (asked) return;
        asked = true;
        window_.end = {2024, 3, 2};
        report_.run();
        report_.run();  // asked twice: still one run afterwards
        EXPECT_TRUE(queue_.busy());
    };
    runReport({2024, 3, 1}, {2024, 3, 1});
    // Two starts in all: the first run and one queued run. The second request made while busy adds
    // no third.
    EXPECT_EQ(window_.runsStarted, 2);
    // The list holds the second report only, built once.
    EXPECT_EQ(blockDates(), (std::vector<std::string>{gbk("2024年3月1日"), gbk("2024年3月2日")}));
    EXPECT_EQ(summary(0)[2], gbk("2天"));
    // Eleven rows: two blocks of four (entry, blank, balance, blank) plus three summary rows.
    EXPECT_EQ(list_.rowCount(), 11);
}

TEST_P(RangeReportTest, WindowSeesOnlyFinishedRowsInBatches) {
    std::vector<Entry> entries;
    for (int day = 1; day <= 20; ++day) {
        entries.push_back(income({2024, 3, day}, "收", static_cast<float>(day)));
        entries.push_back(expense({2024, 3, day}, "支", 1));
    }
    // A day long enough for the window to run while its block is being filled: the block's rows
    // must not reach the list half written.
    for (int i = 0; i < 2500; ++i) {
        entries.push_back(i % 2 ? expense({2024, 3, 21}, "支", 2) : income({2024, 3, 21}, "收", 3));
    }
    useEntries(entries);
    CountingObserver observer;
    list_.setObserver(&observer);
    report_.setEventInterval(std::chrono::nanoseconds(0));
    // Each call copies the list as it stands, so every snapshot can later be checked as a prefix
    // of the final rows.
    std::vector<std::vector<ledger::ReportRow>> seen;
    window_.onEvents = [&] { seen.push_back(list_.rows()); };
    runReport({2024, 3, 1}, {2024, 3, 21});

    // One call after the store pass, one after each day but the last, and two inside day 21.
    ASSERT_EQ(seen.size(), 1u + 20u + 2u);
    // seen[20] follows day 20 and seen[21] is the first call inside day 21. Equal sizes show that
    // none of day 21's rows was appended while the block was being filled.
    EXPECT_EQ(seen[21].size(), seen[20].size());
    const std::vector<ledger::ReportRow>& final = list_.rows();
    for (const auto& snapshot : seen) {
        ASSERT_LE(snapshot.size(), final.size());
        for (size_t r = 0; r < snapshot.size(); ++r) EXPECT_EQ(snapshot[r], final[r]) << r;
    }
    // One reset at the start of the run, rows only ever appended in order, and no cell rewritten
    // after its row went in; the last insertion ends at the final row.
    EXPECT_EQ(observer.resets, 1);
    EXPECT_EQ(observer.cellChanges, 0);
    EXPECT_TRUE(observer.contiguous);
    EXPECT_EQ(observer.nextRow, list_.rowCount());
    list_.setObserver(nullptr);
}

TEST(ReportListTest, CellsOutsideTheListAreIgnoredAndChangesAreTold) {
    ledger::ReportList list;
    CountingObserver observer;
    list.setObserver(&observer);
    // appendRow returns the new row's index.
    EXPECT_EQ(list.appendRow(), 0);
    EXPECT_EQ(list.appendRow(), 1);
    list.setText(1, 6, "x");
    list.setImage(0, 0, 0);
    // Row 2, column 8 and row −1 lie outside the two rows and eight columns, so they are ignored.
    // Only the two sets inside the list count as cell changes.
    list.setText(2, 0, "outside");
    list.setText(0, 8, "outside");
    list.setImage(-1, 0, 0);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.text(1, 6), "x");
    EXPECT_EQ(list.text(5, 0), "");
    EXPECT_EQ(list.image(0, 0), 0);
    EXPECT_EQ(list.image(0, 1), ledger::kNoImage);
    EXPECT_EQ(observer.inserts, 2);
    EXPECT_EQ(observer.cellChanges, 2);
    std::vector<ledger::ReportRow> more(3);
    // The three rows arrive in one insertion, bringing the count of inserts to three.
    list.appendRows(std::move(more));
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_EQ(observer.inserts, 3);
    EXPECT_TRUE(observer.contiguous);
    // removeAll is told to the observer as a single reset.
    list.removeAll();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(observer.resets, 1);
}

// Kept to one account, the report shows that account's income and expenses and their totals; an
// entry without an account is 现金's, and the transfer between the two accounts is in no column.
TEST_P(RangeReportTest, OneAccountsEntriesAndTotals) {
    const Date a{2024, 3, 2};
    const Date b{2024, 3, 3};
    Entry salary = income(a, "工资", 100);
    salary.account = gbk("银行卡");
    Entry breakfast = expense(a, "早饭", 5);
    Entry transfer = expense(b, "转账", 60);
    transfer.account = gbk("银行卡");
    transfer.toAccount = gbk("微信");
    Entry lunch = expense(b, "午饭", 12);
    lunch.account = gbk("微信");
    useEntries({salary, breakfast, transfer, lunch});
    // An empty account shows every entry but the transfer, so expense is 5 + 12 = 17. 现金 gets only
    // the breakfast, which names no account. The 银行卡 case shows no 3 March block, since the
    // transfer is its only entry that day.
    const struct {
        const char* account;
        std::vector<std::string> days;
        const char* income;
        const char* expense;
    } cases[] = {
        {"", {"2024年3月2日", "2024年3月3日"}, "100.00元", "17.00元"},
        {"银行卡", {"2024年3月2日"}, "100.00元", "0.00元"},
        {"微信", {"2024年3月3日"}, "0.00元", "12.00元"},
        {"现金", {"2024年3月2日"}, "0.00元", "5.00元"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        // The account stays set on the report from one run to the next, so each case sets it
        // again.
        report_.setAccount(gbk(c.account));
        runReport(a, b);
        std::vector<std::string> days;
        for (const std::string& d : blockDates()) days.push_back(ledger::gbkToUtf8(d));
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(summary(0)[4], gbk(c.income));
        EXPECT_EQ(summary(1)[4], gbk(c.expense));
    }
}

}  // namespace

TEST(ReportListTest, LinesShowTheirEntriesOverTheirRowAndKeepThemWhenACellIsSet) {
    ledger::ReportList list;
    ledger::ReportEntries entries;
    entries.items = {"a", "b"};
    entries.amounts = {"1.00", "2.00"};
    // Traced from the expectations below: each entry's pair picks an item and an amount, so entry
    // 0 shows a with 2.00 and entry 1 shows b with 1.00. Each line names a row of whole (−1 for
    // none), then the entry for the income columns 3 and 4, then the entry for the expense columns
    // 5 and 6.
    entries.cells = {{0, 1}, {1, 0}};
    list.setEntries(std::move(entries));
    std::vector<ledger::ReportRow> whole(1);
    whole[0].texts[0] = "1";
    whole[0].images[0] = ledger::kReportImage;
    list.appendLines({{0, 0, 1}, {-1, ledger::kNoEntry, 0}}, std::move(whole));

    const std::vector<std::string> first{"1", "", "", "a", "2.00", "b", "1.00", ""};
    const std::vector<std::string> second{"", "", "", "", "", "a", "2.00", ""};
    auto texts = [&](int r) {
        std::vector<std::string> out;
        for (int c = 0; c < ledger::kReportColumnCount; ++c) out.push_back(list.text(r, c));
        return out;
    };
    EXPECT_EQ(texts(0), first);
    EXPECT_EQ(texts(1), second);
    EXPECT_EQ(list.image(0, 0), ledger::kReportImage);
    EXPECT_EQ(list.image(1, 0), ledger::kNoImage);

    // A cell set on a line keeps every other cell its entries showed.
    list.setText(1, 7, "x");
    std::vector<std::string> changed = second;
    changed[7] = "x";
    EXPECT_EQ(texts(1), changed);
    EXPECT_EQ(texts(0), first);
    // The stored row itself still carries the entry's text after the set, not only what text()
    // reports.
    EXPECT_EQ(list.rows()[1].texts[5], "a");
}
