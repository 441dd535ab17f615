// Putting a backup back: the files it replaces are kept first, the ledger file is replaced whole
// and the session reads the restored one; refused while another program has the ledger open;
// and a kill at any step leaves the old ledger or the restored one, never a part of either.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/session/session.h"
#include "ledger/session/session_restore.h"
#include "tests/ledger/ledger_process_helpers.h"
#include "tests/ledger/session_parts.h"
#include "tests/portable.h"
#include "testsupport/fault_file_access.h"

namespace {

namespace fs = std::filesystem;
using ledger::RestoreOutcome;
using Result = RestoreOutcome::Result;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

const ledger::Date kToday{2026, 12, 11};
const ledger::DateTime kNow{kToday, 14, 35, 7};

// A ledger whose backup of today holds two entries and the first settings file; since then a
// third entry was added and the settings file changed.
class Restore : public ::testing::Test {
  protected:
    Restore() {
        std::string tmpl = (fs::temp_directory_path() / "restore_XXXXXX").string();
        dir = test_portable::mkdtemp(tmpl.data());
        writeAll(dir / "Database.edb", ledger::emptyLedgerDatabase());
        writeAll(dir / "pz.ini", oldSettings);
        {
            ledger::Session s(dir.string());
            EXPECT_EQ(s.openLedger(), 0);
            ledger::appendEntry(ledger::SessionParts::store(s), ledger_test::entryOf(1, "a"));
            ledger::appendEntry(ledger::SessionParts::store(s), ledger_test::entryOf(2, "b"));
            EXPECT_EQ(s.backUpToday(kToday), store::Status::Ok);
            ledger::appendEntry(ledger::SessionParts::store(s), ledger_test::entryOf(3, "c"));
        }
        writeAll(dir / "pz.ini", newSettings);
        backedUp = readAll(dir / "backup" / "Database-20261211.edb");
        current = readAll(dir / "Database.edb");
    }
    ~Restore() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    ledger::BackupInfo todays(ledger::Session& s) {
        std::vector<ledger::BackupInfo> list;
        EXPECT_EQ(ledger::listBackups(s.files(), s.backupFolder(), list), store::Status::Ok);
        for (const auto& b : list) {
            if (b.databaseName == "Database-20261211.edb") return b;
        }
        ADD_FAILURE() << "no backup of today";
        return {};
    }
    void expectUnchanged() {
        EXPECT_EQ(readAll(dir / "Database.edb"), current);
        EXPECT_EQ(readAll(dir / "pz.ini"), newSettings);
    }

    fs::path dir;
    std::string backedUp, current;
    const std::string oldSettings = "[\xd7\xdc]\r\n1=1\r\n[\xc0\xe0]\r\n1=old\r\n";
    const std::string newSettings = "[\xd7\xdc]\r\n1=1\r\n[\xc0\xe0]\r\n1=new\r\n";
};

TEST_F(Restore, PutsTheBackupInPlaceKeepsTheReplacedFilesAndReopensTheStore) {
    if (test_portable::underWine()) {
        GTEST_SKIP() << "Wine cannot replace a file that is open (no FileRenameInfoEx); "
                        "docs/windows.md says how to check it on Windows";
    }
    ledger::Session s(dir.string());
    ASSERT_EQ(s.openLedger(), 0);
    ASSERT_EQ(ledger::SessionParts::store(s).recordCount(), 3);
    RestoreOutcome out = ledger::restoreBackup(s, todays(s), kNow);
    ASSERT_EQ(out.result, Result::Restored);
    EXPECT_EQ(out.status, store::Status::Ok);
    EXPECT_EQ(out.settingsStatus, store::Status::Ok);
    EXPECT_EQ(readAll(dir / "Database.edb"), backedUp);
    EXPECT_EQ(readAll(dir / "pz.ini"), oldSettings);
    const fs::path kept = dir / "backup" / "Database-20261211-143507-before-restore.edb";
    EXPECT_EQ(out.keptDatabase, kept.string());
    EXPECT_EQ(readAll(kept), current);
    EXPECT_EQ(readAll(dir / "backup" / "pz-20261211-143507-before-restore.ini"), newSettings);
    // The session reads the restored file, and writes into it, not into the replaced one.
    EXPECT_EQ(ledger::SessionParts::store(s).recordCount(), 2);
    ASSERT_GT(ledger::appendEntry(ledger::SessionParts::store(s), ledger_test::entryOf(4, "d")), 0);
    store::RecordStore other;
    ASSERT_TRUE(other.open((dir / "Database.edb").string()));
    EXPECT_EQ(other.recordCount(), 3);
    other.close();

    // A second restore in the same second keeps the first restore's result under a name of its
    // own, and the restore of the before-restore copy brings the replaced ledger back.
    std::vector<ledger::BackupInfo> list;
    ASSERT_EQ(ledger::listBackups(s.files(), s.backupFolder(), list), store::Status::Ok);
    ASSERT_TRUE(list[0].beforeRestore);
    out = ledger::restoreBackup(s, list[0], kNow);
    ASSERT_EQ(out.result, Result::Restored);
    EXPECT_EQ(fs::path(out.keptDatabase).filename(),
              "Database-20261211-143507-2-before-restore.edb");
    EXPECT_EQ(readAll(dir / "Database.edb"), current);
    EXPECT_EQ(readAll(dir / "pz.ini"), newSettings);
    EXPECT_EQ(ledger::SessionParts::store(s).recordCount(), 3);
}

// What the session derived from the replaced ledger goes with it: the entries in memory, the
// learned items and the undo steps all describe the restored one afterwards.
TEST_F(Restore, TheSessionForgetsWhatItDerivedFromTheReplacedLedger) {
    if (test_portable::underWine()) {
        GTEST_SKIP() << "Wine cannot replace a file that is open (no FileRenameInfoEx); "
                        "docs/windows.md says how to check it on Windows";
    }
    ledger::Session s(dir.string());
    ASSERT_EQ(s.openLedger(), 0);
    ASSERT_TRUE(s.learnedItems().rebuild(s.entrySource()));
    const ledger::Entry third = ledger_test::entryOf(3, "c");
    ASSERT_TRUE(s.learnedItems().lastUse(third.income, third.item).has_value());
    ledger::SessionParts::feed(s).added(third);  // as the day page tells an add
    ASSERT_TRUE(s.undoHistory().canUndo());

    ASSERT_EQ(ledger::restoreBackup(s, todays(s), kNow).result, Result::Restored);
    int entries = 0;
    ASSERT_TRUE(s.entrySource().forEachEntry({}, [&](const ledger::EntryRef&) {
        ++entries;
        return true;
    }));
    EXPECT_EQ(entries, 2);
    EXPECT_FALSE(s.learnedItems().lastUse(third.income, third.item).has_value());
    EXPECT_FALSE(s.undoHistory().canUndo());
}

TEST_F(Restore, IsRefusedWhileAnotherProgramHasTheLedgerOpen) {
#ifdef _WIN32
    // Without fork the other program is a second session in this process, on opens of its own.
    auto other = std::make_unique<ledger::Session>(dir.string());
    ASSERT_EQ(other->openLedger(), 0);
#else
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(30);
        ledger::Session other(dir.string());
        bool opened = other.openLedger() == 0;
        char c = opened ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);  // holds the ledger open until told
        ::_exit(opened ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
#endif

    ledger::Session s(dir.string());
    ASSERT_EQ(s.openLedger(), 0);
    RestoreOutcome out = ledger::restoreBackup(s, todays(s), kNow);
    EXPECT_EQ(out.result, Result::OtherInstance);
    expectUnchanged();
    EXPECT_FALSE(fs::exists(dir / "backup" / "Database-20261211-143507-before-restore.edb"));
    // The refusal left this program's own hold shared: the other one still runs beside it.
    EXPECT_TRUE(s.holdsLedger());
    EXPECT_EQ(ledger::SessionParts::store(s).recordCount(), 3);

#ifdef _WIN32
    other.reset();
#else
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
    if (test_portable::underWine()) {
        GTEST_SKIP() << "Wine cannot replace a file that is open (no FileRenameInfoEx); "
                        "docs/windows.md says how to check it on Windows";
    }
    // Once the other program has ended, the same restore goes through.
    out = ledger::restoreBackup(s, todays(s), kNow);
    EXPECT_EQ(out.result, Result::Restored);
    EXPECT_EQ(readAll(dir / "Database.edb"), backedUp);
}

TEST_F(Restore, ABackupThatIsNoWholeLedgerIsRefusedAndNothingChanges) {
    ledger::Session s(dir.string());
    ASSERT_EQ(s.openLedger(), 0);
    ledger::BackupInfo b = todays(s);
    for (const std::string& bad : {backedUp.substr(0, backedUp.size() - 1),
                                   std::string("not a ledger"), "WEDB" + backedUp.substr(4, 100)}) {
        writeAll(dir / "backup" / b.databaseName, bad);
        EXPECT_EQ(ledger::restoreBackup(s, b, kNow).result, Result::NotALedger);
        expectUnchanged();
    }
    EXPECT_EQ(ledger::SessionParts::store(s).recordCount(), 3);
}

TEST_F(Restore, AKillAtEveryStepLeavesTheOldLedgerOrTheRestoredOneWithTheOldKept) {
    if (test_portable::underWine()) {
        GTEST_SKIP() << "Wine cannot replace a file that is open (no FileRenameInfoEx); "
                        "docs/windows.md says how to check it on Windows";
    }
    const fs::path kept = dir / "backup" / "Database-20261211-143507-before-restore.edb";
    const fs::path keptSettings = dir / "backup" / "pz-20261211-143507-before-restore.ini";
    int cuts = 0;
    for (int k = 0;; ++k) {
        SCOPED_TRACE("killed after " + std::to_string(k) + " mutations");
        writeAll(dir / "Database.edb", current);
        writeAll(dir / "pz.ini", newSettings);
        fs::remove(kept);
        fs::remove(keptSettings);
        bool cut;
        {
            auto faults = std::make_shared<testsupport::FaultFileAccess>();
            ledger::Session s(dir.string(), faults);
            ASSERT_EQ(s.openLedger(), 0);
            testsupport::FaultPlan kill;
            kill.stopMutationsAfter = k;
            faults->setPlan(kill);
            ledger::restoreBackup(s, todays(s), kNow);
            cut = faults->counts().faults > 0;
        }
        const std::string now = readAll(dir / "Database.edb");
        ASSERT_TRUE(now == current || now == backedUp);
        if (now == backedUp) {
            EXPECT_EQ(readAll(kept), current);
        }
        if (fs::exists(kept)) {
            EXPECT_EQ(readAll(kept), current);
        }
        if (fs::exists(keptSettings)) {
            EXPECT_EQ(readAll(keptSettings), newSettings);
        }
        const std::string settings = readAll(dir / "pz.ini");
        EXPECT_TRUE(settings == newSettings || settings == oldSettings);
        if (settings == oldSettings) {
            EXPECT_EQ(now, backedUp);
        }
        if (!cut) {
            EXPECT_EQ(now, backedUp);
            EXPECT_EQ(settings, oldSettings);
            break;
        }
        ++cuts;
    }
    EXPECT_GE(cuts, 4 * 5);  // four whole-file writes of five steps each
}

}  // namespace
