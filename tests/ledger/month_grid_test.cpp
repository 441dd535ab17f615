#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/insight/statistics.h"
#include "tests/ledger/entry_list_source.h"
#include "tests/ledger/statistics_fixture.h"

namespace ledger {
namespace {

// The fixture's texts and entries, and the list source they are walked from.
using namespace ledger::testing;

// November to February across the new year, December without an entry; two fares of 1.015,
// each shown as 1.01, whose floats add up to 2.03 when summed as floats; an entry on either
// side of the range, and one whose month was edited to 13.
EntryListSource fixture() {
    EntryListSource s;
    s.entries = {
        entry(false, {2026, 10, 31}, 99, kLiving, 1),
        entry(true, {2026, 11, 3}, 5000, kWages, 2),
        entry(false, {2026, 11, 10}, 300, kLiving, 3),
        entry(false, {2026, 11, 11}, 1.015f, kFares, 4),
        entry(false, {2026, 11, 12}, 1.015f, kFares, 5),
        entry(false, {2026, 13, 1}, 444, kLiving, 6),
        entry(false, {2027, 1, 5}, 50, kLiving, 7),
        entry(true, {2027, 1, 15}, 200.5f, "", 8),
        entry(false, {2027, 2, 1}, 800, kHousehold, 9),
        entry(false, {2027, 2, 2}, 30, "", 10),
        entry(false, {2027, 3, 1}, 7, kLiving, 11),
    };
    return s;
}

const DayRange kAcrossNewYear{Date{2026, 11, 1}, Date{2027, 2, 28}};

std::vector<std::vector<std::string>> texts(const MonthGrid& grid) {
    std::vector<std::vector<std::string>> out;
    for (const MonthGridRow& row : grid.rows) out.push_back(monthGridRowTexts(row));
    return out;
}

TEST(MonthGridTest, EveryCellOfAHandWorkedRangeAcrossTheNewYear) {
    EntryListSource source = fixture();
    const MonthGrid grid = computeMonthGrid(source, kAcrossNewYear);
    ASSERT_TRUE(grid.complete);
    ASSERT_EQ(grid.months.size(), 4u);
    EXPECT_EQ(grid.months[0].year, 2026);
    EXPECT_EQ(grid.months[0].month, 11);
    EXPECT_EQ(grid.months[1].month, 12);  // no entries, still a column
    EXPECT_EQ(grid.months[2].year, 2027);
    EXPECT_EQ(grid.months[2].month, 1);
    EXPECT_EQ(grid.months[3].month, 2);
    const std::vector<std::vector<std::string>> expected = {
        {kExpense, kHousehold, "0.00", "0.00", "0.00", "800.00", "800.00"},
        {kExpense, kLiving, "300.00", "0.00", "50.00", "0.00", "350.00"},
        {kExpense, kUnsorted, "0.00", "0.00", "0.00", "30.00", "30.00"},
        // 1.01 + 1.01, not the floats' 2.03.
        {kExpense, kFares, "2.02", "0.00", "0.00", "0.00", "2.02"},
        {kExpense, kTotal, "302.02", "0.00", "50.00", "830.00", "1182.02"},
        {kIncome, kWages, "5000.00", "0.00", "0.00", "0.00", "5000.00"},
        {kIncome, kUnsorted, "0.00", "0.00", "200.50", "0.00", "200.50"},
        {kIncome, kTotal, "5000.00", "0.00", "200.50", "0.00", "5200.50"},
        {kNet, "", "4697.98", "0.00", "150.50", "-830.00", "4018.48"},
    };
    EXPECT_EQ(texts(grid), expected);
    // The month-13 entry is in the range but in no cell.
    EXPECT_EQ(grid.withoutMonth, 1);
}

// An open range spans the months that hold entries; an empty ledger has no months and only the
// total and net rows; a broken walk says so.
TEST(MonthGridTest, OpenRangeEmptyLedgerAndBrokenWalk) {
    EntryListSource source = fixture();
    MonthGrid grid = computeMonthGrid(source, {});
    ASSERT_FALSE(grid.months.empty());
    EXPECT_EQ(grid.months.front().year, 2026);
    EXPECT_EQ(grid.months.front().month, 10);
    EXPECT_EQ(grid.months.back().year, 2027);
    EXPECT_EQ(grid.months.back().month, 3);
    EXPECT_EQ(grid.months.size(), 6u);

    EntryListSource empty;
    grid = computeMonthGrid(empty, {});
    EXPECT_TRUE(grid.months.empty());
    EXPECT_EQ(texts(grid),
              (std::vector<std::vector<std::string>>{
                  {kExpense, kTotal, "0.00"}, {kIncome, kTotal, "0.00"}, {kNet, "", "0.00"}}));

    source.breakAfter = 3;
    grid = computeMonthGrid(source, kAcrossNewYear);
    EXPECT_FALSE(grid.complete);
}

// A click on a cell lists exactly the entries the cell adds up.
TEST(MonthGridTest, ACellPicksTheEntriesItAdds) {
    EntryListSource source = fixture();
    const MonthGrid grid = computeMonthGrid(source, kAcrossNewYear);
    auto serialsOf = [&](size_t row, size_t column) {
        std::vector<int32_t> serials;
        const std::optional<EntryPick> pick = monthGridPick(grid, row, column);
        if (!pick) return std::vector<int32_t>{-1};
        std::vector<Entry> picked;
        EXPECT_TRUE(pickEntries(source, kAcrossNewYear, *pick, picked));
        for (const Entry& e : picked) serials.push_back(e.serial);
        return serials;
    };
    const struct {
        size_t row;
        size_t column;
        std::vector<int32_t> serials;
    } cases[] = {
        {1, 0, {3}},           // 生活开支, November
        {1, 4, {3, 6, 7}},     // 生活开支 over the range, the month-13 one too, to be mended
        {1, 1, {}},            // 生活开支, the empty December
        {3, 0, {4, 5}},        // the two fares
        {4, 3, {9, 10}},       // the expense total of February
        {7, 2, {8}},           // the income total of January
        {8, 0, {2, 3, 4, 5}},  // the net income of November: both kinds
        {8, 4, {-1}},          // the net total lists nothing
        {4, 4, {-1}},          // nor does a total's total
        {9, 0, {-1}},          // outside the grid
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serialsOf(c.row, c.column), c.serials) << c.row << "," << c.column;
    }
}

}  // namespace
}  // namespace ledger
