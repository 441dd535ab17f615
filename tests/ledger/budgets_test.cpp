/*
 * Tests how budgets are stored in the settings file, how a month's spending is summed against each
 * budget, and how the watch reports a budget being crossed. Writes go through a FaultFileAccess
 * that wraps an in-memory file store, so the tests can compare exact bytes and make the create,
 * write, sync or rename of the temporary file fail. budgetLines sums one month's expenses from an
 * EntryListSource for each budget. BudgetWatch is told of adds and changes only after the source
 * already holds them, and it keeps one notice that takeNotice hands out once.
 */
#include "ledger/insight/budgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ledger/insight/budget_watch.h"
#include "ledger/settings/categories.h"
#include "tests/ledger/entry_list_source.h"
#include "testsupport/fault_file_access.h"
#include "testsupport/memory_file_access.h"

namespace ledger {
namespace {

using testing::EntryListSource;

const std::string kLiving = "\xc9\xfa\xbb\xee\xbf\xaa\xd6\xa7";     // 生活开支
const std::string kHousehold = "\xbc\xd2\xcd\xa5\xcc\xed\xd6\xc3";  // 家庭添置
const std::string kWages = "\xb9\xa4\xd7\xca\xca\xd5\xc8\xeb";      // 工资收入
const std::string kBudgetHeader = "[\xd4\xa4\xcb\xe3]\r\n";         // [预算]
// The total budget is stored like any category key, but it sums every expense of the month,
// including expenses with no category.
const std::string kTotalKey(kTotalBudgetKey);
const std::string kPath = "/ledger/pz.ini";

// A category list as the settings page writes it, with a hand-written comment and a line
// without CR, whose bytes a budget write must keep.
const std::string kCategoryFile = "[\xd7\xdc]\r\n1=2\r\n[\xc0\xe0]\r\n1=" + kLiving + "\r\n;" +
                                  kHousehold + "\n2=" + kWages + "\r\n";

// Each test starts from kCategoryFile held in memory. Writes go through files_, so a plan set with
// setPlan applies to them, while bytes() reads memory_ directly and sees what was really kept.
class BudgetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        memory_ = std::make_shared<testsupport::MemoryFileAccess>();
        memory_->put(kPath, kCategoryFile);
        files_ = std::make_shared<testsupport::FaultFileAccess>(memory_);
    }
    std::string bytes() const { return memory_->bytes(kPath); }

    std::shared_ptr<testsupport::MemoryFileAccess> memory_;
    std::shared_ptr<testsupport::FaultFileAccess> files_;
};

TEST_F(BudgetsTest, WritesKeepTheCategorySectionsByteForByte) {
    ASSERT_TRUE(writeBudget(*files_, kPath, kLiving, 800));
    // The budget section is added after the category sections with CRLF line ends, and each amount
    // is written with two decimals.
    EXPECT_EQ(bytes(), kCategoryFile + kBudgetHeader + kLiving + "=800.00\r\n");
    ASSERT_TRUE(writeBudget(*files_, kPath, kTotalKey, 2500.5));
    EXPECT_EQ(bytes(),
              kCategoryFile + kBudgetHeader + kLiving + "=800.00\r\n" + kTotalKey + "=2500.50\r\n");
    // A change is made in place, a removal takes its line alone.
    ASSERT_TRUE(writeBudget(*files_, kPath, kLiving, 950.125));
    // 950.125 is written as 950.13, and the key keeps its place ahead of the total key.
    EXPECT_EQ(bytes(),
              kCategoryFile + kBudgetHeader + kLiving + "=950.13\r\n" + kTotalKey + "=2500.50\r\n");
    ASSERT_TRUE(writeBudget(*files_, kPath, kLiving, std::nullopt));
    EXPECT_EQ(bytes(), kCategoryFile + kBudgetHeader + kTotalKey + "=2500.50\r\n");

    const std::vector<Budget> read = readBudgets(*files_, kPath);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].key, kTotalKey);
    EXPECT_DOUBLE_EQ(read[0].amount, 2500.5);
    // The categories read as they did.
    Categories c{kPath, 0, files_};
    // The count section says 2, and key 2 follows a comment line that ends with a bare LF, so that
    // line end must still separate the keys.
    EXPECT_EQ(readCategories(c, readCategoryCount(c)), (std::vector<std::string>{kLiving, kWages}));
}

TEST_F(BudgetsTest, HandEditedValuesThatAreNoBudgetAreSkippedAndKept) {
    // Only "b" gives a budget. A value that is not a number, a negative value, 1e99 and zero are
    // all skipped; spaces around 12.5 are accepted; and of the two "b" lines, the first one wins.
    const std::string section = kBudgetHeader + kLiving + "=\xba\xdc\xb6\xe0\r\n" +  // 很多
                                kHousehold + "=-5\r\n" + kWages + "=1e99\r\n" + "a=0\r\n" +
                                "b= 12.5 \r\n" + "b=99\r\n";
    memory_->put(kPath, kCategoryFile + section);
    const std::vector<Budget> read = readBudgets(*files_, kPath);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].key, "b");
    EXPECT_DOUBLE_EQ(read[0].amount, 12.5);
    // Setting another budget leaves those lines as they are.
    ASSERT_TRUE(writeBudget(*files_, kPath, "c", 1));
    // The new key goes at the end of the section, after every skipped line, whose bytes stay as
    // they were.
    EXPECT_EQ(bytes(), kCategoryFile + section + "c=1.00\r\n");
}

TEST_F(BudgetsTest, RefusedAndFailedWritesChangeNothing) {
    struct Case {
        const char* what;
        std::string key;
        std::optional<double> amount;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The refused keys are those that could end or split a line or be read as a comment or
    // section; the refused amounts are those that are not positive and finite. Every refusal
    // reports BadPath.
    const std::vector<Case> refused = {
        {"empty key", "", 5},     {"key with =", "a=b", 5},      {"key with CR", "a\rb", 5},
        {"comment key", ";a", 5}, {"section-like key", "[a", 5}, {"spaced key", " a", 5},
        {"zero", kLiving, 0},     {"negative", kLiving, -1},     {"infinite", kLiving, inf},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        store::Status why = store::Status::Ok;
        EXPECT_FALSE(writeBudget(*files_, kPath, c.key, c.amount, &why));
        EXPECT_EQ(why, store::Status::BadPath);
        EXPECT_EQ(bytes(), kCategoryFile);
    }
    // A write that fails creating, writing, flushing or renaming its temporary file leaves the
    // old file.
    std::vector<testsupport::FaultPlan> plans(4);
    // Index 0 makes each plan fail the first call of its step, so exactly one step of the
    // temporary-file write fails each time.
    plans[0].failCreateAt = 0;
    plans[1].failWriteAt = 0;
    plans[2].failSyncAt = 0;
    plans[3].failRenameAt = 0;
    for (const testsupport::FaultPlan& plan : plans) {
        files_->setPlan(plan);
        store::Status why = store::Status::Ok;
        EXPECT_FALSE(writeBudget(*files_, kPath, kLiving, 10, &why));
        EXPECT_NE(why, store::Status::Ok);
        EXPECT_EQ(bytes(), kCategoryFile);
    }
    // An empty plan clears the faults, which proves the same write succeeds once nothing fails.
    files_->setPlan({});
    ASSERT_TRUE(writeBudget(*files_, kPath, kLiving, 10));
    EXPECT_EQ(bytes(), kCategoryFile + kBudgetHeader + kLiving + "=10.00\r\n");
}

TEST(BudgetLinesTest, ThisMonthsExpenseAgainstEachBudget) {
    EntryListSource source;
    // The entries on 1 and 31 December count (300 + 250 = 550). The income and the November entry
    // do not count. The entry with no category counts only toward the total: 550 + 40 = 590.
    source.entries = {
        {false, {2026, 12, 1}, "", "x", 300, kLiving, "", 1},
        {false, {2026, 12, 31}, "", "x", 250, kLiving, "", 2},
        {false, {2026, 12, 5}, "", "x", 40, "", "", 3},
        {true, {2026, 12, 5}, "", "x", 9000, kWages, "", 4},
        {false, {2026, 11, 30}, "", "x", 700, kLiving, "", 5},
    };
    const std::vector<Budget> budgets = {{kLiving, 500}, {kHousehold, 100}, {kTotalKey, 1000}};
    std::vector<BudgetLine> lines;
    ASSERT_TRUE(budgetLines(source, budgets, {2026, 12, 12}, lines));
    // The lines follow the order of the budgets. The budget with no entries still gets a line,
    // with 0 spent.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lines[0].spent, 550);
    EXPECT_DOUBLE_EQ(lines[0].left(), -50);
    EXPECT_TRUE(lines[0].over());
    EXPECT_DOUBLE_EQ(lines[1].spent, 0);
    EXPECT_FALSE(lines[1].over());
    EXPECT_DOUBLE_EQ(lines[2].spent, 590);
    EXPECT_DOUBLE_EQ(lines[2].left(), 410);
    // February of a leap year has its 29th.
    EXPECT_EQ(monthRange({2028, 2, 10}).last, (Date{2028, 2, 29}));
    EXPECT_EQ(monthRange({2026, 2, 10}).last, (Date{2026, 2, 28}));
}

// The watch told of adds and saves as the day page tells them: after the write, the ledger
// already holding the change.
class BudgetWatchTest : public BudgetsTest {
  protected:
    void SetUp() override {
        BudgetsTest::SetUp();
        // With 450 spent on kLiving and 400 on kHousehold, the month starts at 850 of the 1000
        // total.
        ASSERT_TRUE(writeBudget(*files_, kPath, kLiving, 500));
        ASSERT_TRUE(writeBudget(*files_, kPath, kTotalKey, 1000));
        source_.entries = {{false, {2026, 12, 1}, "", "x", 450, kLiving, "", 1},
                           {false, {2026, 12, 2}, "", "x", 400, kHousehold, "", 2}};
        // The watch reads today's date through the lambda, so a test can move today_.
        watch_ = std::make_unique<BudgetWatch>(source_, *files_, kPath, [this] { return today_; });
    }
    Entry add(Date d, float amount, const std::string& category, bool income = false) {
        Entry e{income, d, "", "x", amount, category, "", next_++};
        // The entry is pushed into the source before the watch is told, as it would be after the
        // write.
        source_.entries.push_back(e);
        watch_->entryAdded(e);
        return e;
    }
    void save(Entry before, float amount, const std::string& category) {
        Entry after = before;
        after.amount = amount;
        after.category = category;
        // The entry is replaced by serial in the source before entryChanged is called, so the
        // month walk already sees the new amount.
        for (Entry& e : source_.entries) {
            if (e.serial == before.serial) e = after;
        }
        watch_->entryChanged(before, after);
    }

    EntryListSource source_;
    Date today_{2026, 12, 12};
    // Serials start at 10 so they never clash with 1, 2 and 99, the serials used by the fixture
    // and the other-instance test.
    int32_t next_ = 10;
    std::unique_ptr<BudgetWatch> watch_;
};

const std::string kLivingOver =
    "\xb1\xbe\xd4\xc2" + kLiving +
    "\xd2\xd1\xb3\xac\xb3\xf6\xd4\xa4\xcb\xe3 ";  // 本月生活开支已超出预算
const std::string kTotalOver =
    "\xb1\xbe\xd4\xc2\xd7\xdc\xbf\xaa\xd6\xa7\xd2\xd1\xb3\xac\xb3\xf6\xd4\xa4\xcb\xe3"
    " ";                               // 本月总开支已超出预算
const std::string kYuan = "\xd4\xaa";  // 元

TEST_F(BudgetWatchTest, TheCrossingIsToldOnce) {
    // 450 + 50 is exactly 500, and the total reaches 900 of 1000; equal to a budget is not past
    // it.
    add({2026, 12, 3}, 50, kLiving);  // 500 of 500: not past it
    EXPECT_EQ(watch_->takeNotice(), "");
    // 523.45 is over 500 by 23.45, while the total of 923.45 stays under 1000.
    add({2026, 12, 4}, 23.45f, kLiving);
    EXPECT_EQ(watch_->takeNotice(), kLivingOver + "23.45" + kYuan);
    EXPECT_EQ(watch_->takeNotice(), "");  // taken
    add({2026, 12, 5}, 10, kLiving);      // already over: nothing new to say
    EXPECT_EQ(watch_->takeNotice(), "");
}

// An import's many entries are one batch: none of them walks the month or raises a notice.
TEST_F(BudgetWatchTest, AnImportRaisesNoNoticeAndWalksNothing) {
    EntryChanges feed;
    feed.subscribe(watch_.get());
    {
        EntryChanges::Batch batch(&feed, "import");
        for (int i = 0; i < 3; ++i) {
            Entry e{false, {2026, 12, 8}, "", "x", 100, kLiving, "", next_++};
            source_.entries.push_back(e);
            feed.added(e);
        }
    }
    EXPECT_EQ(source_.walks, 0);
    EXPECT_EQ(watch_->takeNotice(), "");
    add({2026, 12, 9}, 1, kLiving);  // the next add on the day page is looked at again
    EXPECT_EQ(source_.walks, 1);
    feed.unsubscribe(watch_.get());
}

// Another instance's entries are never told to this one; they count all the same, since the
// month is walked at each change.
TEST_F(BudgetWatchTest, AnotherInstancesEntriesCount) {
    source_.entries.push_back({false, {2026, 12, 6}, "", "x", 45, kLiving, "", 99});
    // The entry with serial 99 is never told to the watch, yet the walk counts it: 505 is over 500
    // by 5.
    add({2026, 12, 7}, 10, kLiving);  // 450 + 45 + 10
    EXPECT_EQ(watch_->takeNotice(), kLivingOver + "5.00" + kYuan);
}

TEST_F(BudgetWatchTest, WhatIsAndIsNotACrossing) {
    struct Case {
        const char* what;
        Date day;
        float amount;
        std::string category;
        bool income;
        std::string notice;
    };
    // In the third case, kLiving stays at 450 while the total becomes 850 + 200 = 1050, over by
    // 50. In the fourth case, kLiving becomes 650, over by 150, and the total is over by 50; the
    // two notices are joined with the category first.
    const std::vector<Case> cases = {
        {"another month", {2026, 11, 30}, 900, kLiving, false, ""},
        {"income", {2026, 12, 3}, 900, kLiving, true, ""},
        {"a category without a budget takes the total past",
         {2026, 12, 3},
         200,
         kHousehold,
         false,
         kTotalOver + "50.00" + kYuan},
        {"both at once, the category first",
         {2026, 12, 3},
         200,
         kLiving,
         false,
         kLivingOver + "150.00" + kYuan + "\xa3\xac" + kTotalOver + "50.00" + kYuan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calling SetUp again rebuilds the store, the budgets, the source and the watch for each
        // case; next_ keeps counting up.
        SetUp();
        add(c.day, c.amount, c.category, c.income);
        EXPECT_EQ(watch_->takeNotice(), c.notice);
    }
}

TEST_F(BudgetWatchTest, ASaveCountsOnlyWhatItChanged) {
    // Raising 450 to 480 stays within 500; to 520 crosses, by 20.
    Entry first = source_.entries[0];
    // A save counts only the change, so 450 to 480 adds 30 and stays within 500.
    save(first, 480, kLiving);
    EXPECT_EQ(watch_->takeNotice(), "");
    // The before entry must match the stored one: 480 to 520 crosses 500 by 20, and the total of
    // 920 stays under 1000.
    first.amount = 480;
    save(first, 520, kLiving);
    EXPECT_EQ(watch_->takeNotice(), kLivingOver + "20.00" + kYuan);
    // Moving 400 of 家庭添置 into 生活开支 crosses the category but not the total.
    SetUp();
    // Moving the 400 from kHousehold raises kLiving to 850, over by 350, but leaves the month
    // total at 850.
    save(source_.entries[1], 400, kLiving);
    EXPECT_EQ(watch_->takeNotice(), kLivingOver + "350.00" + kYuan);
}

}  // namespace
}  // namespace ledger
