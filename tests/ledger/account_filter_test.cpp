/*
 * Checks that an account filter picks the same entries in searching, statistics, the month grid
 * and month picking, with transfers listed under both sides but never summed. Each test builds a
 * fresh in-memory source of five December entries from GBK-encoded texts. It then walks a shared
 * case table giving, per filter account, the listed items, the income and expense totals and the
 * count of entries.
 */
#include "ledger/entries/account_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/entries/gbk.h"
#include "ledger/insight/search.h"
#include "ledger/insight/statistics.h"
#include "tests/ledger/entry_file.h"
#include "tests/ledger/entry_list_source.h"

namespace {

using ledger::Date;
using ledger::Entry;

// Converts fixture text from UTF-8 to GBK and unwraps the result, since entries store GBK.
std::string gbk(const std::string& utf8) { return ledger::utf8ToGbk(utf8).value(); }

Entry entry(int serial, bool income, int day, const char* item, float amount, const char* account,
            const char* toAccount = "") {
    Entry e;
    e.serial = serial;
    e.income = income;
    // Every entry falls in December 2026, so the one month pick later covers all five entries.
    e.date = {2026, 12, day};
    e.time = ledgertest::kFixtureTime;
    e.item = gbk(item);
    e.amount = amount;
    // A non-empty toAccount makes the entry a transfer: entry 51 (银行卡 to 微信) gets 转账, while 49
    // gets 收入类 and 52 gets 开支类.
    e.category = gbk(toAccount[0] ? "转账" : income ? "收入类" : "开支类");
    e.account = gbk(account);
    e.toAccount = gbk(toAccount);
    return e;
}

// 银行卡 and 微信 with a transfer between them, and one entry stored without an account (现金's).
ledger::testing::EntryListSource twoAccounts() {
    ledger::testing::EntryListSource s;
    // Entry 50 has an empty account, which a 现金 filter must still match.
    s.entries = {entry(49, true, 1, "工资", 1000, "银行卡"), entry(50, false, 1, "早饭", 10, ""),
                 entry(51, false, 2, "转账", 200, "银行卡", "微信"),
                 entry(52, false, 3, "午饭", 30, "微信"), entry(53, true, 3, "红包", 50, "微信")};
    return s;
}

// One row per filter account; its totals are multiplied by 100 before being compared with fen
// values.
struct AccountCase {
    const char* account;              // empty: every account
    std::vector<std::string> listed;  // what a listing shows, in source order
    double income, expense;           // the totals, transfers left out
    int64_t counted;                  // entries the statistics count
};

// A transfer is listed under both its accounts and counted under neither.
const std::vector<AccountCase> kCases = {
    {"", {"工资", "早饭", "转账", "午饭", "红包"}, 1050, 40, 4},
    {"银行卡", {"工资", "转账"}, 1000, 0, 1},
    {"微信", {"转账", "午饭", "红包"}, 50, 30, 2},
    {"现金", {"早饭"}, 0, 10, 1},
    {"支付宝", {}, 0, 0, 0},
};

TEST(AccountFilter, AnEntryWithoutAnAccountIs现金s) {
    const ledger::AccountFilter cash(gbk("现金"));
    // passes takes the entry's account, then its transfer target; an empty account counts as 现金's.
    EXPECT_TRUE(cash.passes("", ""));
    EXPECT_TRUE(cash.passes(gbk("现金"), ""));
    EXPECT_FALSE(cash.passes(gbk("微信"), ""));
    EXPECT_TRUE(cash.passes(gbk("微信"), gbk("现金")));  // a transfer into it
    // A default-constructed filter names no account and passes every entry.
    EXPECT_TRUE(ledger::AccountFilter().passes(gbk("微信"), ""));
}

TEST(AccountFilter, SearchListsTransfersOfTheAccountAndSumsNone) {
    auto source = twoAccounts();
    for (const AccountCase& c : kCases) {
        SCOPED_TRACE(c.account);
        ledger::SearchQuery q;
        q.account = ledger::AccountFilter(gbk(c.account));
        const ledger::SearchResult r = ledger::searchEntries(source, q);
        std::vector<std::string> listed;
        // The first page is newest first; the cases list in source order.
        for (auto it = r.firstPage.rbegin(); it != r.firstPage.rend(); ++it) {
            listed.push_back(ledger::gbkToUtf8(it->item));
        }
        // Sorting both sides makes the comparison independent of the page's order.
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected = c.listed;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected);
        // With equal counts, every hit also fit on the first page.
        EXPECT_EQ(r.hits.size(), c.listed.size());
        // For 微信 this expects 5000 fen: 红包's 50 counts, the 200 transferred in does not.
        EXPECT_EQ(r.incomeFen, static_cast<int64_t>(c.income * 100));
        EXPECT_EQ(r.expenseFen, static_cast<int64_t>(c.expense * 100));
    }
}

TEST(AccountFilter, StatisticsAndTheMonthGridCountTheAccountsEntriesOnly) {
    auto source = twoAccounts();
    for (const AccountCase& c : kCases) {
        SCOPED_TRACE(c.account);
        const ledger::AccountFilter filter(gbk(c.account));
        const ledger::Statistics s = ledger::computeStatistics(source, {}, filter);
        EXPECT_EQ(s.income, c.income);
        EXPECT_EQ(s.expense, c.expense);
        // For 微信 the count is 2 (午饭 and 红包), because the transfer is left out.
        EXPECT_EQ(s.entries, c.counted);
        for (const ledger::CategoryTotal& row : s.byCategory) {
            EXPECT_NE(ledger::gbkToUtf8(row.category), "转账");
        }
        const ledger::MonthGrid grid = ledger::computeMonthGrid(source, {}, filter);
        int64_t net = 0;
        for (const ledger::MonthGridRow& row : grid.rows) {
            // If no Net row appears, net stays 0, which matches only the empty 支付宝 case.
            if (row.kind == ledger::MonthGridRow::Kind::Net) net = row.totalFen;
        }
        // For 银行卡 this is (1000 - 0) * 100 = 100000 fen.
        EXPECT_EQ(net, static_cast<int64_t>((c.income - c.expense) * 100));
        // A click on the month lists what the month's figures add up.
        std::vector<Entry> picked;
        ledger::EntryPick month;
        month.kind = ledger::EntryPick::Kind::Month;
        month.year = 2026;
        month.month = 12;
        // The month pick must return exactly the entries the statistics counted, so it also leaves
        // out transfers.
        ASSERT_TRUE(ledger::pickEntries(source, {}, month, picked, filter));
        EXPECT_EQ(static_cast<int64_t>(picked.size()), c.counted);
    }
}

}  // namespace
