// An account's rename is one whole change of the settings file's list and every entry in the
// account (a transfer's either side, 现金's entries without an account): an undo and a redo take
// all of it back and forth, and a rename cut short at any write puts back what it had changed,
// so the ledger shows the old name everywhere or the new one everywhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/transfer.h"
#include "ledger/session/session.h"
#include "tests/ledger/account_fixtures.h"
#include "tests/ledger/session_parts.h"
#include "tests/portable.h"
#include "testsupport/fault_file_access.h"

namespace {

namespace fs = std::filesystem;
using ledger::Account;
using ledger::AccountKind;
using ledger::Entry;
using store::Status;

using account_test::g;
using account_test::kDeletedAt;
using account_test::kTime;

// The file's list and every entry, as one state to compare.
struct State {
    std::vector<std::string> names;
    std::vector<Entry> entries;
    bool operator==(const State&) const = default;
};

void PrintTo(const State& s, std::ostream* os) {
    for (const std::string& n : s.names) *os << ledger::gbkToUtf8(n) << ",";
    for (const Entry& e : s.entries) {
        *os << " [" << e.serial << " " << e.item << " " << ledger::gbkToUtf8(e.account) << ">"
            << ledger::gbkToUtf8(e.toAccount) << "]";
    }
}

class AccountRename : public ::testing::Test {
  protected:
    AccountRename() {
        std::string tmpl = (fs::temp_directory_path() / "account_rename_XXXXXX").string();
        dir = test_portable::mkdtemp(tmpl.data());
        faults = std::make_shared<testsupport::FaultFileAccess>();
        session = std::make_unique<ledger::Session>(dir.string(), faults);
        EXPECT_EQ(session->openLedger(), 0);
        list = {{g("现金"), AccountKind::Asset, 10000, false},
                {g("银行卡"), AccountKind::Asset, 0, false},
                {g("微信"), AccountKind::Asset, 0, false}};
        EXPECT_TRUE(session->setAccounts(list));
        std::vector<Entry> entries = {entry("lunch", g("现金")), entry("tea", ""),
                                      entry("rent", g("银行卡"))};
        EXPECT_EQ(session->addEntries(entries, "x"), Status::Ok);
        EXPECT_EQ(session->addTransfer(transfer(g("银行卡"), g("现金"))), Status::Ok);
        EXPECT_EQ(session->addTransfer(transfer(g("现金"), g("微信"))), Status::Ok);

        before = state();
        after = before;
        after.names[0] = g("零钱");
        for (Entry& e : after.entries) {
            if (e.account.empty() || e.account == g("现金")) e.account = g("零钱");
            if (e.toAccount == g("现金")) e.toAccount = g("零钱");
        }
        renamed = list;
        renamed[0].name = g("零钱");
    }
    ~AccountRename() override {
        session.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static Entry entry(const std::string& item, const std::string& account) {
        Entry e;
        e.date = {2026, 12, 1};
        e.time = kTime;
        e.item = item;
        e.amount = 12.5f;
        e.account = account;
        return e;
    }
    static ledger::Transfer transfer(const std::string& from, const std::string& to) {
        ledger::Transfer t;
        t.date = {2026, 12, 2};
        t.time = kTime;
        t.from = from;
        t.to = to;
        t.amount = 100.f;
        return t;
    }
    State state() {
        State s;
        for (const Account& a : session->accounts().accounts) s.names.push_back(a.name);
        EXPECT_TRUE(ledger::readEntries(ledger::SessionParts::store(*session),
                                        [&](const ledger::EntryView& v) {
                                            s.entries.push_back(v.entry());
                                            return true;
                                        }));
        return s;
    }
    ledger::Session::RenameOutcome rename() {
        return session->renameAccount(renamed, g("现金"), g("零钱"));
    }
    ledger::UndoHistory& history() { return ledger::SessionParts::history(*session); }

    fs::path dir;
    std::shared_ptr<testsupport::FaultFileAccess> faults;
    std::unique_ptr<ledger::Session> session;
    std::vector<Account> list, renamed;
    State before, after;
};

TEST_F(AccountRename, IsUndoneAndRedoneWholeWithTheListsName) {
    ASSERT_EQ(before.entries.size(), 5u);
    EXPECT_TRUE(before.entries[1].account.empty());    // 现金's without an account
    EXPECT_EQ(after.entries[3].toAccount, g("零钱"));  // the transfer into it

    ASSERT_EQ(rename().status, Status::Ok);
    EXPECT_EQ(state(), after);
    EXPECT_EQ(ledger::gbkToUtf8(history().undoText()), "撤销账户改名");

    // Changed meanwhile outside the history: the undo renames the account in the list as it is
    // now, keeping what else changed there.
    std::vector<Account> hidden = renamed;
    hidden[1].hidden = true;
    ASSERT_TRUE(session->setAccounts(hidden));

    ASSERT_TRUE(history().undoNow(kDeletedAt).done);
    EXPECT_EQ(state(), before);  // the entry without an account has none again
    EXPECT_TRUE(session->accounts().accounts[1].hidden);

    ASSERT_TRUE(history().redoNow(kDeletedAt).done);
    EXPECT_EQ(state(), after);
    ASSERT_TRUE(history().undoNow(kDeletedAt).done);
    EXPECT_EQ(state(), before);
}

TEST_F(AccountRename, AnUndoIsRefusedWhileTheListNoLongerHoldsTheNewName) {
    ASSERT_EQ(rename().status, Status::Ok);
    std::vector<Account> edited = renamed;
    edited[0].name = g("钱包");  // renamed by hand in the file
    ASSERT_TRUE(session->setAccounts(edited));
    const ledger::UndoHistory::Outcome o = history().undoNow(kDeletedAt);
    EXPECT_FALSE(o.done);
    EXPECT_FALSE(o.message.empty());
    State s = after;
    s.names[0] = g("钱包");
    EXPECT_EQ(state(), s);  // not one entry put back
}

// Every cut point of the rename, one kind of call failing once: the rename is done whole, or
// what it had done is put back and no step is left of it.
TEST_F(AccountRename, FailingAtAnyCutPointLeavesTheWholeOldOrTheWholeNewState) {
    const std::string stepBefore = history().undoText();
    struct Cut {
        const char* what;
        int testsupport::FaultPlan::*at;
    };
    const Cut cuts[] = {{"write", &testsupport::FaultPlan::failWriteAt},
                        {"flush", &testsupport::FaultPlan::failSyncAt},
                        {"create", &testsupport::FaultPlan::failCreateAt},
                        {"rename", &testsupport::FaultPlan::failRenameAt}};
    for (const Cut& cut : cuts) {
        for (int k = 0; k < 200; ++k) {
            SCOPED_TRACE(std::string(cut.what) + " " + std::to_string(k));
            testsupport::FaultPlan plan;
            plan.*cut.at = k;
            faults->setPlan(plan);
            const ledger::Session::RenameOutcome o = rename();
            const bool hit = faults->counts().faults > 0;
            faults->setPlan({});
            if (o.status == Status::Ok) {
                EXPECT_EQ(state(), after);
                ASSERT_TRUE(history().undoNow(kDeletedAt).done);
                ASSERT_EQ(state(), before);
            } else {
                EXPECT_TRUE(o.putBack);
                ASSERT_EQ(state(), before);
                EXPECT_EQ(history().undoText(), stepBefore);
            }
            if (!hit) break;
        }
    }
}

// A failure that lasts: what was renamed cannot be put back either. The outcome says so, and
// what the history knows of the rename stays as its newest step, for an undo once the disk takes
// writes again.
TEST_F(AccountRename, APutBackThatFailsTooSaysSo) {
    bool sawMix = false;
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        testsupport::FaultPlan plan;
        plan.failWriteAt = k;
        plan.persist = true;
        faults->setPlan(plan);
        const ledger::Session::RenameOutcome o = rename();
        const bool hit = faults->counts().faults > 0;
        faults->setPlan({});
        if (o.status == Status::Ok || !hit) break;
        if (o.putBack) {
            ASSERT_EQ(state(), before);
            continue;
        }
        sawMix = true;
        EXPECT_NE(state(), before);
        EXPECT_EQ(ledger::gbkToUtf8(history().undoText()), "撤销账户改名");
        break;  // what a dead disk left half written is not the rename's to mend
    }
    EXPECT_TRUE(sawMix);
}

}  // namespace
