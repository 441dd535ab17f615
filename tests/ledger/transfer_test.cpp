// Transfers between accounts and the balances they move: a transfer is one record, added with its
// fee as one step, changed, deleted into the bin and undone as one; statistics, budgets, search
// and the range report leave it out; and each account's balance and the net worth as of a day,
// against a fixture worked out by hand.

#include "ledger/entries/transfer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/entries/fen.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/insight/balances.h"
#include "ledger/insight/budgets.h"
#include "ledger/insight/search.h"
#include "ledger/insight/statistics.h"
#include "ledger/session/session.h"
#include "tests/ledger/account_fixtures.h"
#include "tests/ledger/entry_list_source.h"
#include "tests/ledger/session_parts.h"
#include "tests/portable.h"

namespace {

namespace fs = std::filesystem;
using ledger::Account;
using ledger::AccountKind;
using ledger::Entry;

using account_test::entry;
using account_test::g;
using account_test::kDeletedAt;
using account_test::kTime;

std::string u8(const std::string& gbk) { return ledger::gbkToUtf8(gbk); }

ledger::Transfer transfer(ledger::Date d, const std::string& from, const std::string& to,
                          float amount, float fee = 0) {
    ledger::Transfer t;
    t.date = d;
    t.time = kTime;
    t.from = from;
    t.to = to;
    t.amount = amount;
    t.fee = fee;
    return t;
}

class TransferSession : public ::testing::Test {
  protected:
    TransferSession() {
        std::string tmpl = (fs::temp_directory_path() / "transfer_XXXXXX").string();
        dir = test_portable::mkdtemp(tmpl.data());
        session = std::make_unique<ledger::Session>(dir.string());
        EXPECT_EQ(session->openLedger(), 0);
    }
    ~TransferSession() override {
        session.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<Entry> ledgerEntries() {
        std::vector<Entry> out;
        EXPECT_TRUE(ledger::readEntries(ledger::SessionParts::store(*session),
                                        [&](const ledger::EntryView& v) {
                                            out.push_back(v.entry());
                                            return true;
                                        }));
        return out;
    }
    std::vector<std::string> balanceLines(ledger::Date day) {
        std::vector<std::string> out;
        for (const std::string& l : ledger::balanceLines(session->balancesNow(day))) {
            out.push_back(u8(l));
        }
        return out;
    }

    fs::path dir;
    std::unique_ptr<ledger::Session> session;
};

// The hand-worked fixture: opening balances 现金 100.00, 银行卡 5000.00, 花呗 owes 300.00.
//   12-01  现金 lunch −20.50; 银行卡 wages +8000.00
//   12-02  银行卡 → 现金 500.00 (cash drawn)
//   12-03  花呗 shopping 120.00 (owed)
//   12-05  银行卡 → 花呗 420.00, fee 2.00 (the repayment; the fee an expense of 银行卡)
//   12-06  an entry without account −10.00 (counts under 现金); 旧钱包 +50.00 (no such account)
//   12-10  现金 −1000.00 (after the days asked)
// On 12-06: 现金 100 − 20.50 + 500 − 10 = 569.50; 银行卡 5000 + 8000 − 500 − 420 − 2 = 12078.00;
// 花呗 300 + 120 − 420 = 0.00; 旧钱包 50.00; net 569.50 + 12078.00 − 0.00 + 50.00 = 12697.50.
// On 12-02: 现金 579.50, 银行卡 12500.00, 花呗 300.00, net 12779.50; 旧钱包 not yet seen.
TEST_F(TransferSession, BalancesAndNetWorthAsOfADay) {
    ASSERT_TRUE(session->setAccounts({{g("现金"), AccountKind::Asset, 10000, false},
                                      {g("银行卡"), AccountKind::Asset, 500000, false},
                                      {g("花呗"), AccountKind::Debt, 30000, false},
                                      {g("旧卡"), AccountKind::Asset, 0, true}}));
    std::vector<Entry> entries = {
        entry(false, {2026, 12, 1}, "lunch", 20.5f, g("现金")),
        entry(true, {2026, 12, 1}, "wages", 8000.f, g("银行卡")),
        entry(false, {2026, 12, 3}, "shop", 120.f, g("花呗")),
        entry(false, {2026, 12, 6}, "tea", 10.f, ""),
        entry(true, {2026, 12, 6}, "found", 50.f, g("旧钱包")),
        entry(false, {2026, 12, 10}, "later", 1000.f, g("现金")),
    };
    ASSERT_EQ(session->addEntries(entries, "x"), store::Status::Ok);
    ASSERT_EQ(session->addTransfer(transfer({2026, 12, 2}, g("银行卡"), g("现金"), 500.f)),
              store::Status::Ok);
    ASSERT_EQ(session->addTransfer(transfer({2026, 12, 5}, g("银行卡"), g("花呗"), 420.f, 2.f)),
              store::Status::Ok);

    EXPECT_EQ(balanceLines({2026, 12, 6}), (std::vector<std::string>{
                                               "账户\t类型\t余额",
                                               "现金\t资产\t569.50",
                                               "银行卡\t资产\t12078.00",
                                               "花呗\t负债\t0.00",
                                               "旧钱包\t资产\t50.00",
                                               "净资产\t资产减负债\t12697.50",
                                           }));
    EXPECT_EQ(balanceLines({2026, 12, 2}), (std::vector<std::string>{
                                               "账户\t类型\t余额",
                                               "现金\t资产\t579.50",
                                               "银行卡\t资产\t12500.00",
                                               "花呗\t负债\t300.00",
                                               "净资产\t资产减负债\t12779.50",
                                           }));
    const ledger::Balances b = session->balancesNow({2026, 12, 6});
    EXPECT_TRUE(b.complete);
    EXPECT_FALSE(b.accounts.back().listed);  // 旧钱包, shown under its stored name
}

TEST_F(TransferSession, WithoutAnAccountListTheStarterSetCountsFromZero) {
    std::vector<Entry> entries = {entry(true, {2026, 12, 1}, "wages", 10.f, "")};
    ASSERT_EQ(session->addEntries(entries, "x"), store::Status::Ok);
    EXPECT_EQ(balanceLines({2026, 12, 1}),
              (std::vector<std::string>{"账户\t类型\t余额", "现金\t资产\t10.00",
                                        "银行卡\t资产\t0.00", "微信\t资产\t0.00",
                                        "支付宝\t资产\t0.00", "净资产\t资产减负债\t10.00"}));
}

TEST_F(TransferSession, IsAddedChangedDeletedAndUndoneAsOne) {
    std::vector<Entry> added;
    ASSERT_EQ(
        session->addTransfer(transfer({2026, 12, 5}, g("银行卡"), g("花呗"), 420.f, 2.f), &added),
        store::Status::Ok);
    ASSERT_EQ(added.size(), 2u);
    std::vector<Entry> stored = ledgerEntries();
    ASSERT_EQ(stored, added);
    EXPECT_TRUE(stored[0].isTransfer());
    EXPECT_EQ(stored[0].category, g("转账"));
    EXPECT_FALSE(stored[1].isTransfer());  // the fee: an expense of the account it left
    EXPECT_EQ(stored[1].account, g("银行卡"));
    EXPECT_EQ(stored[1].amount, 2.f);

    // One step: the undo takes the transfer and its fee out together.
    auto& history = ledger::SessionParts::history(*session);
    ASSERT_TRUE(history.undoNow(kDeletedAt).done);
    EXPECT_TRUE(ledgerEntries().empty());
    ASSERT_TRUE(history.redoNow(kDeletedAt).done);
    stored = ledgerEntries();
    ASSERT_EQ(stored.size(), 2u);

    // Changed: both accounts and the amount in one change, undone in one step.
    ledger::Transfer t = ledger::transferOf(stored[0]);
    t.from = g("现金");
    t.to = g("微信");
    t.amount = 50.f;
    Entry changed;
    ASSERT_EQ(session->changeTransfer(stored[0], t, &changed), store::Status::Ok);
    EXPECT_EQ(ledgerEntries()[0], changed);
    EXPECT_EQ(changed.account, g("现金"));
    EXPECT_EQ(changed.toAccount, g("微信"));
    ASSERT_TRUE(history.undoNow(kDeletedAt).done);
    EXPECT_EQ(ledgerEntries()[0], stored[0]);

    // Deleted into the bin with both accounts, and back again by the undo.
    ASSERT_EQ(session->deleteEntryNow(stored[0], kDeletedAt).status, store::Status::Ok);
    ASSERT_EQ(ledgerEntries().size(), 1u);
    std::vector<ledger::BinEntry> bin;
    ASSERT_EQ(session->recycleBin().list(bin), store::Status::Ok);
    ASSERT_EQ(bin.size(), 1u);
    EXPECT_EQ(bin[0].entry.account, g("银行卡"));
    EXPECT_EQ(bin[0].entry.toAccount, g("花呗"));
    ASSERT_TRUE(history.undoNow(kDeletedAt).done);
    stored = ledgerEntries();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored[1].isTransfer());
    EXPECT_EQ(stored[1].toAccount, g("花呗"));
}

TEST_F(TransferSession, ATransferThatCannotBeStoredWritesNothing) {
    const ledger::Transfer bad[] = {
        transfer({2026, 12, 5}, g("现金"), g("现金"), 1.f),
        transfer({2026, 12, 5}, "", g("现金"), 1.f),
        transfer({2026, 12, 5}, g("现金"), g("微信"), 0.f),
        transfer({2026, 12, 5}, g("现金"), g("微信"), 1.f, -1.f),
        transfer({2026, 12, 5}, std::string(ledger::kAccountWidth + 1, 'a'), g("微信"), 1.f),
    };
    for (const ledger::Transfer& t : bad) {
        EXPECT_FALSE(ledger::transferProblem(t).empty());
        EXPECT_EQ(session->addTransfer(t), store::Status::BadPath);
    }
    EXPECT_TRUE(ledgerEntries().empty());
}

// Statistics, budgets and search over the same entries with and without a transfer: the figures
// are the same.
TEST(TransfersInFigures, AreLeftOutOfStatisticsBudgetsAndSearchSums) {
    ledger::testing::EntryListSource plain, withTransfer;
    plain.entries = {entry(true, {2026, 12, 1}, "wages", 100.f, "", "a收入"),
                     entry(false, {2026, 12, 2}, "rice", 30.f, "", "b开支")};
    withTransfer.entries = plain.entries;
    Entry t = ledger::transferEntry(transfer({2026, 12, 2}, g("银行卡"), g("现金"), 500.f));
    t.item = "rice";  // found by the search's text, summed as neither
    withTransfer.entries.push_back(t);

    const ledger::DayRange all;
    const ledger::Statistics a = ledger::computeStatistics(plain, all);
    const ledger::Statistics b = ledger::computeStatistics(withTransfer, all);
    EXPECT_EQ(b.income, a.income);
    EXPECT_EQ(b.expense, a.expense);
    EXPECT_EQ(b.entries, a.entries);
    EXPECT_EQ(b.byCategory.size(), a.byCategory.size());
    EXPECT_EQ(ledger::computeMonthGrid(withTransfer, all).rows.size(),
              ledger::computeMonthGrid(plain, all).rows.size());

    const std::vector<ledger::Budget> budgets = {{std::string(ledger::kTotalBudgetKey), 100.0}};
    std::vector<ledger::BudgetLine> la, lb;
    ASSERT_TRUE(ledger::budgetLines(plain, budgets, {2026, 12, 20}, la));
    ASSERT_TRUE(ledger::budgetLines(withTransfer, budgets, {2026, 12, 20}, lb));
    ASSERT_EQ(lb.size(), la.size());
    EXPECT_EQ(lb[0].spentFen, la[0].spentFen);

    ledger::SearchQuery q;
    q.text = "rice";
    const ledger::SearchResult sa = ledger::searchEntries(plain, q);
    const ledger::SearchResult sb = ledger::searchEntries(withTransfer, q);
    EXPECT_EQ(sb.hits.size(), sa.hits.size() + 1);
    EXPECT_EQ(sb.expenseFen, sa.expenseFen);
    EXPECT_EQ(sb.incomeFen, sa.incomeFen);

    // A transfer is stored with an expense's kind, yet the kinds income and expense leave it out.
    const std::pair<ledger::SearchKind, size_t> kinds[] = {
        {ledger::SearchKind::All, 2},
        {ledger::SearchKind::Income, 0},
        {ledger::SearchKind::Expense, 1},
        {ledger::SearchKind::Transfer, 1},
    };
    for (const auto& [kind, found] : kinds) {
        q.kind = kind;
        const ledger::SearchResult r = ledger::searchEntries(withTransfer, q);
        EXPECT_EQ(r.hits.size(), found) << static_cast<int>(kind);
        if (kind == ledger::SearchKind::Transfer) {
            ASSERT_EQ(r.firstPage.size(), 1u);
            EXPECT_TRUE(r.firstPage[0].isTransfer());
        }
    }
}

}  // namespace
