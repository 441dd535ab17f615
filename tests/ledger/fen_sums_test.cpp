#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ledger/entries/fen.h"
#include "ledger/entries/value_texts.h"
#include "ledger/insight/budgets.h"
#include "ledger/insight/search.h"
#include "ledger/insight/statistics.h"
#include "tests/ledger/entry_list_source.h"

namespace ledger {
namespace {

using testing::EntryListSource;

const std::string kLiving = "\xc9\xfa\xbb\xee\xbf\xaa\xd6\xa7";  // 生活开支
const std::string kWages = "\xb9\xa4\xd7\xca\xca\xd5\xc8\xeb";   // 工资收入

// An amount's fen are what the day list shows for it, digit for digit.
TEST(FenTest, AnAmountsFenAreWhatTheListShows) {
    const float amounts[] = {0.0f,        -0.0f,       0.01f,   0.005f,  0.015f,  1.015f,
                             12.345f,     -12.345f,    126.7f,  2.675f,  -0.995f, 99999.99f,
                             1234567.89f, 16777216.0f, 3.4e10f, -7.125f, 0.125f};
    for (const float f : amounts) {
        SCOPED_TRACE(realText(f));
        std::string shown = formatNumber(static_cast<double>(f), 2);
        if (shown == "-0.00") shown = "0.00";  // a sum has no negative zero
        EXPECT_EQ(fenText(toFen(f)), shown);
    }
}

TEST(FenTest, UnusableAndHugeAmountsStayWithinBounds) {
    EXPECT_EQ(toFen(std::nanf("")), 0);
    EXPECT_EQ(toFen(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(toFen(1e30f), kMaxFen);
    EXPECT_EQ(toFen(-1e30f), -kMaxFen);
    // A hand-edited huge amount holds the sum at the bound instead of wrapping it negative.
    EXPECT_EQ(addFen(toFen(1e30f), toFen(1e30f)), kMaxFen);
    EXPECT_EQ(addFen(kMaxFen, -1), kMaxFen - 1);
    EXPECT_EQ(fenText(-5), "-0.05");
    EXPECT_EQ(fenText(123456789), "1234567.89");
}

// Ledgers whose entries, each taken as shown, add up to another figure than their stored floats
// do. Each case is one category of expense and one of income, all in December 2026.
struct SumCase {
    const char* name;
    std::vector<float> amounts;
    int64_t expectedFen;  // the sum of the amounts as the list shows them
};

std::vector<SumCase> sumCases() {
    // 100,000 amounts of 126.70: the stored 126.699997 drifts the float sum 31 fen low.
    SumCase drift{"100,000 amounts of 126.70", std::vector<float>(100000, 126.7f), 1267000000};
    // Two amounts of 1.015 are shown as 1.01 each (the float lies under the half), but their
    // float sum 2.0299999 is shown as 2.03: one fen apart.
    SumCase oneFen{"two amounts shown as 1.01", {1.015f, 1.015f}, 202};
    // Amounts of every size, built from whole fen, so that each is shown as the fen it came from.
    SumCase mixed{"100,000 mixed amounts", {}, 0};
    uint32_t seed = 12345;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int64_t fen = 1 + static_cast<int64_t>((seed >> 8) % 999999);
        mixed.amounts.push_back(static_cast<float>(static_cast<double>(fen) / 100.0));
        mixed.expectedFen += fen;
    }
    return {drift, oneFen, mixed};
}

EntryListSource ledgerOf(const std::vector<float>& amounts, bool income) {
    EntryListSource source;
    int32_t serial = 0;
    for (const float a : amounts) {
        source.entries.push_back({income,
                                  {2026, 12, 1 + serial % 28},
                                  "",
                                  "x",
                                  a,
                                  income ? kWages : kLiving,
                                  "",
                                  ++serial});
    }
    return source;
}

// The float sum a list would have shown before: it must differ, else the case proves nothing.
std::string floatSumText(const std::vector<float>& amounts) {
    double sum = 0;
    for (const float a : amounts) sum += static_cast<double>(a);
    return formatNumber(sum, 2);
}

TEST(FenSumsTest, StatisticsBudgetsAndSearchAddTheShownAmounts) {
    for (const SumCase& c : sumCases()) {
        SCOPED_TRACE(c.name);
        const std::string expected = fenText(c.expectedFen);
        ASSERT_NE(floatSumText(c.amounts), expected);

        for (const bool income : {false, true}) {
            EntryListSource source = ledgerOf(c.amounts, income);
            const Statistics s = computeStatistics(source, {});
            EXPECT_EQ(formatNumber(income ? s.income : s.expense, 2), expected);
            ASSERT_EQ(s.byCategory.size(), 1u);
            EXPECT_EQ(categoryRowTexts(s.byCategory[0])[3], expected);
            ASSERT_EQ(s.byMonth.size(), 1u);
            const std::vector<std::string> month = monthRowTexts(s.byMonth[0]);
            EXPECT_EQ(month[income ? 1 : 2], expected);
            EXPECT_EQ(month[3], income ? expected : "-" + expected);  // 净收入
            EXPECT_EQ(month[4], month[3]);                            // 结余

            SearchQuery q;
            q.text = "x";
            const SearchResult found = searchEntries(source, q);
            EXPECT_EQ(income ? found.incomeFen : found.expenseFen, c.expectedFen);
            EXPECT_EQ(income ? found.expenseFen : found.incomeFen, 0);
        }

        // A budget of exactly the shown sum is met, not passed; one fen less is passed by a fen.
        EntryListSource source = ledgerOf(c.amounts, false);
        const std::vector<Budget> budgets = {
            {kLiving, fenYuan(c.expectedFen)},
            {std::string(kTotalBudgetKey), fenYuan(c.expectedFen - 1)}};
        std::vector<BudgetLine> lines;
        ASSERT_TRUE(budgetLines(source, budgets, {2026, 12, 12}, lines));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].spentFen, c.expectedFen);
        EXPECT_EQ(formatNumber(lines[0].spent, 2), expected);
        EXPECT_FALSE(lines[0].over());
        EXPECT_EQ(lines[0].leftFen(), 0);
        EXPECT_TRUE(lines[1].over());
        EXPECT_EQ(lines[1].leftFen(), -1);
    }
}

}  // namespace
}  // namespace ledger
