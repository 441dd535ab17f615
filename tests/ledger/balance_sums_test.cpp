// The balances the session keeps per day answer as the walk of every entry does (balances.h),
// step after step: adds, changes of an amount and of an account, deletes, transfers, undo and
// redo, a rename, and another instance's writes, which only the file tells of. Run with the
// entries in memory following this instance's writes and with them reading the file again after
// each, so that both the sums kept from the feed and the sums built again are checked.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/entries/fen.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/transfer.h"
#include "ledger/index/entry_index.h"
#include "ledger/insight/balances.h"
#include "ledger/session/session.h"
#include "tests/ledger/account_fixtures.h"
#include "tests/ledger/session_parts.h"
#include "tests/portable.h"

namespace ledger {

void PrintTo(const Balances& b, std::ostream* os) {
    *os << (b.complete ? "" : "(incomplete) ");
    for (const AccountBalance& a : b.accounts) {
        *os << gbkToUtf8(a.account.name) << (a.listed ? "" : "?") << " " << fenText(a.balanceFen)
            << "; ";
    }
    *os << "net " << fenText(b.netWorthFen);
}

}  // namespace ledger

namespace {

namespace fs = std::filesystem;
using ledger::Account;
using ledger::AccountKind;
using ledger::Date;
using ledger::Entry;
using store::Status;

using account_test::entry;
using account_test::g;
using account_test::kDeletedAt;
using account_test::kTime;

struct Same {
    bool operator()(const ledger::Balances& a, const ledger::Balances& b) const {
        return a.accounts == b.accounts && a.netWorthFen == b.netWorthFen &&
               a.complete == b.complete;
    }
};

class BalanceSums : public ::testing::TestWithParam<bool> {
  protected:
    BalanceSums() {
        std::string tmpl = (fs::temp_directory_path() / "balance_sums_XXXXXX").string();
        dir = test_portable::mkdtemp(tmpl.data());
        session = std::make_unique<ledger::Session>(dir.string());
        EXPECT_EQ(session->openLedger(), 0);
        // Following own writes from the first entry: each add, change and delete reaches the
        // sums through the feed alone.
        if (GetParam()) {
            index().followOwnWrites(true, 0);
        }
        accounts = {{g("现金"), AccountKind::Asset, 10000, false},
                    {g("银行卡"), AccountKind::Asset, 500000, false},
                    {g("花呗"), AccountKind::Debt, 30000, false}};
    }
    ~BalanceSums() override {
        session.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    ledger::EntryIndex& index() {
        return dynamic_cast<ledger::EntryIndex&>(session->entrySource());
    }
    // Refreshes until the index's read is one the store vouches for: a read taken within the time
    // stamps' granularity of the last write is read again at the next refresh, and a write after
    // it is not followed.
    void refreshUntilTrusted() {
        for (int i = 0; i < 400; ++i) {
            index().refresh();
            const int64_t reads = index().reads();
            index().refresh();
            if (index().reads() == reads) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "every refresh read the unchanged file again";
    }
    ledger::EntryWriter& writer() { return ledger::SessionParts::writer(*session); }
    ledger::UndoHistory& history() { return ledger::SessionParts::history(*session); }
    Entry stored(const std::string& item) {
        Entry found;
        ledger::readEntries(ledger::SessionParts::store(*session), [&](const ledger::EntryView& v) {
            if (v.item() == item) found = v.entry();
            return found.serial == 0;
        });
        EXPECT_NE(found.serial, 0) << item;
        return found;
    }
    // The kept answer against the walk's, on every day around the fixture's.
    void expectSameAsTheWalk() {
        for (const Date& day : {Date{2026, 11, 30}, Date{2026, 12, 1}, Date{2026, 12, 2},
                                Date{2026, 12, 3}, Date{2026, 12, 5}, Date{2026, 12, 31}}) {
            SCOPED_TRACE(day.day);
            const ledger::Balances walked =
                ledger::balancesOn(session->entrySource(), accounts, day);
            const ledger::Balances kept = session->balancesOn(accounts, day);
            EXPECT_TRUE(walked.complete);
            EXPECT_PRED2(Same(), kept, walked);
        }
    }

    fs::path dir;
    std::unique_ptr<ledger::Session> session;
    std::vector<Account> accounts;
};

TEST_P(BalanceSums, AnswerAsTheWalkOfEveryEntryAfterEachStep) {
    // `single`: one write of this instance, which the entries in memory follow without a read
    // (while they follow own writes), so the kept sums learn it from the feed alone.
    struct Step {
        const char* what;
        bool single;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"a batch, two names in no list taking turns on one day", false,
         [&] {
             std::vector<Entry> e = {entry(false, {2026, 12, 1}, "lunch", 20.5f, g("现金")),
                                     entry(true, {2026, 12, 1}, "wages", 8000.f, g("银行卡")),
                                     entry(true, {2026, 12, 1}, "found", 50.f, g("旧钱包")),
                                     entry(false, {2026, 12, 1}, "lost", 5.f, g("老卡")),
                                     entry(true, {2026, 12, 1}, "more", 1.f, g("旧钱包")),
                                     entry(false, {2026, 12, 2}, "tea", 10.f, ""),
                                     entry(false, {2026, 12, 3}, "shop", 120.f, g("花呗"))};
             ASSERT_EQ(session->addEntries(e, "x"), Status::Ok);
         }},
        {"an add", true,
         [&] {
             Entry e = entry(false, {2026, 12, 2}, "bus", 2.f, "");
             ASSERT_EQ(writer().add(e), Status::Ok);
         }},
        {"an amount changed", true,
         [&] {
             Entry after = stored("lunch");
             after.amount = 33.f;
             ASSERT_EQ(writer().change(stored("lunch"), after), Status::Ok);
         }},
        {"the first of a name's day moved to another account", true,
         [&] {
             Entry after = stored("found");
             after.account = g("银行卡");
             ASSERT_EQ(writer().change(stored("found"), after), Status::Ok);
         }},
        {"a delete", true,
         [&] { ASSERT_EQ(session->deleteEntryNow(stored("tea"), kDeletedAt).status, Status::Ok); }},
        {"a transfer with its fee", false,
         [&] {
             ledger::Transfer t;
             t.date = {2026, 12, 5};
             t.time = kTime;
             t.from = g("银行卡");
             t.to = g("花呗");
             t.amount = 420.f;
             t.fee = 2.f;
             ASSERT_EQ(session->addTransfer(t), Status::Ok);
         }},
        {"a transfer's accounts changed", true,
         [&] {
             Entry before;
             ledger::readEntries(ledger::SessionParts::store(*session),
                                 [&](const ledger::EntryView& v) {
                                     if (v.toAccount() == g("花呗")) before = v.entry();
                                     return before.serial == 0;
                                 });
             ledger::Transfer t = ledger::transferOf(before);
             t.to = g("微信");
             t.amount = 400.f;
             ASSERT_EQ(session->changeTransfer(before, t), Status::Ok);
         }},
        {"an undo", true, [&] { ASSERT_TRUE(history().undoNow(kDeletedAt).done); }},
        {"another undo", false, [&] { ASSERT_TRUE(history().undoNow(kDeletedAt).done); }},
        {"a redo", false, [&] { ASSERT_TRUE(history().redoNow(kDeletedAt).done); }},
        {"a rename", false,
         [&] {
             std::vector<Account> renamed = accounts;
             renamed[0].name = g("零钱");
             ASSERT_EQ(session->renameAccount(renamed, g("现金"), g("零钱")).status, Status::Ok);
             accounts = renamed;
         }},
        {"another instance's add", false,
         [&] {
             ledger::Session other(dir.string());
             ASSERT_EQ(other.openLedger(), 0);
             std::vector<Entry> e = {entry(true, {2026, 12, 2}, "gift", 88.f, g("花呗"))};
             ASSERT_EQ(other.addEntries(e, "x"), Status::Ok);
         }},
        {"another instance's change in place", false,
         [&] {
             ledger::Session another(dir.string());
             ASSERT_EQ(another.openLedger(), 0);
             Entry before;
             ledger::readEntries(ledger::SessionParts::store(another),
                                 [&](const ledger::EntryView& v) {
                                     if (v.item() == "wages") before = v.entry();
                                     return before.serial == 0;
                                 });
             Entry after = before;
             after.amount = 7000.f;
             ASSERT_EQ(ledger::SessionParts::writer(another).change(before, after), Status::Ok);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (GetParam()) refreshUntilTrusted();
        const int64_t reads = index().reads();
        step.run();
        expectSameAsTheWalk();
        if (GetParam() && step.single) {
            EXPECT_EQ(index().reads(), reads);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, BalanceSums, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? std::string("FollowingOwnWrites")
                                            : std::string("ReadingAgainAfterEach");
                         });

}  // namespace
