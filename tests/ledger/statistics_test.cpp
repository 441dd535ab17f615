#include "ledger/insight/statistics.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/ledger/entry_list_source.h"
#include "tests/ledger/statistics_fixture.h"

namespace ledger {
namespace {

using testing::entry;
// The fixture's texts and entries, and the list source they are walked from.
using namespace ledger::testing;

// Two months of a household, with an entry on either side of the range, one without a
// category in each mode and one whose amount was stored as infinity.
EntryListSource fixture() {
    EntryListSource s;
    s.entries = {
        entry(false, {2026, 10, 31}, 99, kLiving, 1),  // the day before the range
        entry(true, {2026, 11, 3}, 5000, kWages, 2),
        entry(false, {2026, 11, 10}, 300, kLiving, 3),
        entry(true, {2026, 12, 1}, 5000, kWages, 4),
        entry(false, {2026, 12, 2}, 120.25f, kLiving, 5),
        entry(true, {2026, 12, 15}, 200.5f, "", 6),
        entry(false, {2026, 12, 20}, 800, kHousehold, 7),
        entry(false, {2026, 12, 21}, 30, "", 8),
        entry(false, {2026, 12, 22}, std::numeric_limits<float>::infinity(), kLiving, 9),
        entry(false, {2027, 1, 5}, 50, kLiving, 10),  // the day after
    };
    return s;
}

const DayRange kNovDec{Date{2026, 11, 1}, Date{2026, 12, 31}};

TEST(StatisticsTest, ByCategoryEveryCell) {
    EntryListSource source = fixture();
    const Statistics s = computeStatistics(source, kNovDec);
    ASSERT_TRUE(s.complete);
    const std::vector<std::vector<std::string>> expected = {
        {kIncome, kWages, "2", "10000.00", "98.0%"},
        {kIncome, kUnsorted, "1", "200.50", "2.0%"},
        // The infinity is counted as an entry of 生活开支 but adds nothing.
        {kExpense, kHousehold, "1", "800.00", "64.0%"},
        {kExpense, kLiving, "3", "420.25", "33.6%"},
        {kExpense, kUnsorted, "1", "30.00", "2.4%"},
    };
    std::vector<std::vector<std::string>> got;
    for (const CategoryTotal& row : s.byCategory) got.push_back(categoryRowTexts(row));
    EXPECT_EQ(got, expected);
    EXPECT_DOUBLE_EQ(s.income, 10200.5);
    EXPECT_DOUBLE_EQ(s.expense, 1250.25);
    EXPECT_EQ(s.entries, 8);
}

TEST(StatisticsTest, ByMonthEveryCell) {
    EntryListSource source = fixture();
    const Statistics s = computeStatistics(source, kNovDec);
    const std::vector<std::vector<std::string>> expected = {
        {"2026\xc4\xea"
         "11\xd4\xc2",
         "5000.00", "300.00", "4700.00", "4700.00"},
        {"2026\xc4\xea"
         "12\xd4\xc2",
         "5200.50", "950.25", "4250.25", "8950.25"},
    };
    std::vector<std::vector<std::string>> got;
    for (const MonthTotal& row : s.byMonth) got.push_back(monthRowTexts(row));
    EXPECT_EQ(got, expected);
}

TEST(StatisticsTest, MonthsSpanTheRangeAndTheEntries) {
    EntryListSource source;
    source.entries = {entry(false, {2025, 11, 2}, 10, kLiving, 1),
                      entry(true, {2026, 2, 28}, 40, kWages, 2)};
    struct Case {
        const char* what;
        DayRange days;
        std::vector<std::pair<int, int>> months;
        std::vector<double> balances;
    };
    const std::vector<Case> cases = {
        // An open range runs from the first entry's month to the last's, empty months listed.
        {"open", {}, {{2025, 11}, {2025, 12}, {2026, 1}, {2026, 2}}, {-10, -10, -10, 30}},
        // A closed range lists its own months, before and after the entries too.
        {"year",
         {Date{2026, 1, 1}, Date{2026, 4, 30}},
         {{2026, 1}, {2026, 2}, {2026, 3}, {2026, 4}},
         {0, 40, 40, 40}},
        {"open end",
         {Date{2025, 12, 1}, std::nullopt},
         {{2025, 12}, {2026, 1}, {2026, 2}},
         {0, 0, 40}},
        {"nothing in it", {Date{2030, 1, 1}, Date{2030, 1, 31}}, {{2030, 1}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Statistics s = computeStatistics(source, c.days);
        std::vector<std::pair<int, int>> months;
        std::vector<double> balances;
        for (const MonthTotal& m : s.byMonth) {
            months.emplace_back(m.year, m.month);
            balances.push_back(m.balance);
        }
        EXPECT_EQ(months, c.months);
        EXPECT_EQ(balances, c.balances);
    }
}

TEST(StatisticsTest, HandEditedDatesAreCountedWithoutBreakingTheMonths) {
    EntryListSource source;
    source.entries = {
        entry(false, {2026, 13, 1}, 7, kLiving, 1), entry(false, {2026, 5, 0}, 3, kLiving, 2),
        entry(false, {9999, 1, 1}, 1, kLiving, 3), entry(false, {2026, 5, 9}, 2, kLiving, 4)};
    const Statistics s = computeStatistics(source, {});
    ASSERT_EQ(s.byCategory.size(), 1u);
    EXPECT_EQ(s.byCategory[0].count, 4);
    EXPECT_DOUBLE_EQ(s.byCategory[0].amount, 13);
    EXPECT_EQ(s.withoutMonth, 1);
    // Eight thousand years of empty months are not listed; the months with entries are.
    ASSERT_EQ(s.byMonth.size(), 2u);
    EXPECT_EQ(s.byMonth[0].month, 5);
    EXPECT_DOUBLE_EQ(s.byMonth[0].expense, 5);
    EXPECT_EQ(s.byMonth[1].year, 9999);
}

TEST(StatisticsTest, ABrokenWalkIsReported) {
    EntryListSource source = fixture();
    source.breakAfter = 2;
    const Statistics s = computeStatistics(source, kNovDec);
    EXPECT_FALSE(s.complete);
    EXPECT_EQ(s.entries, 2);
}

TEST(StatisticsTest, PickListsACategoryOrAMonthInDateOrder) {
    EntryListSource source = fixture();
    // Store order is not date order: a late entry for an early day.
    source.entries.push_back(entry(false, {2026, 11, 1}, 5, "", 11));
    struct Case {
        const char* what;
        EntryPick pick;
        std::vector<int32_t> serials;
    };
    const std::vector<Case> cases = {
        {"category", {EntryPick::Kind::Category, false, kLiving}, {3, 5, 9}},
        {"uncategorized expense", {EntryPick::Kind::Category, false, kUnsorted}, {11, 8}},
        {"uncategorized income", {EntryPick::Kind::Category, true, kUnsorted}, {6}},
        {"month", {EntryPick::Kind::Month, false, "", 2026, 11}, {11, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Entry> got;
        ASSERT_TRUE(pickEntries(source, kNovDec, c.pick, got));
        std::vector<int32_t> serials;
        for (const Entry& e : got) serials.push_back(e.serial);
        EXPECT_EQ(serials, c.serials);
    }
}

}  // namespace
}  // namespace ledger
