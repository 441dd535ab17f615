// The daily backup: a whole copy of the ledger and its settings in the folder `backup`, the
// rotation of the copies over the days and months, and what a kill or a failing disk leaves.

#include "ledger/safety/backups.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/session/session.h"
#include "store/record_store.h"
#include "tests/ledger/entry_file.h"
#include "tests/ledger/ledger_process_helpers.h"
#include "tests/portable.h"
#include "testsupport/fault_file_access.h"
#include "testsupport/forwarding_file_access.h"
#include "testsupport/memory_file_access.h"

namespace {

namespace fs = std::filesystem;
using ledger::Date;
using store::Status;

Date addDays(const Date& d, int n) {
    namespace c = std::chrono;
    c::sys_days at =
        c::sys_days(c::year_month_day(c::year(d.year), c::month(static_cast<unsigned>(d.month)),
                                      c::day(static_cast<unsigned>(d.day)))) +
        c::days(n);
    c::year_month_day ymd(at);
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The dates of the daily database copies, and of the settings copies, in a list of names.
std::set<std::string> namesWith(const std::vector<std::string>& names, const std::string& prefix) {
    std::set<std::string> out;
    for (const std::string& n : names) {
        if (n.starts_with(prefix) && n.find("before-restore") == std::string::npos) {
            out.insert(n.substr(prefix.size(), 8));
        }
    }
    return out;
}

std::string stampOf(const Date& d) {
    return ledger::dailyDatabaseName(d).substr(std::string("Database-").size(), 8);
}

// `n` days in a row from `first`, newest first.
std::vector<Date> daysFrom(const Date& first, int n) {
    std::vector<Date> out;
    for (int i = n - 1; i >= 0; --i) out.push_back(addDays(first, i));
    return out;
}
std::vector<Date> joined(std::vector<Date> a, const std::vector<Date>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BackupRotation, KeepsTheNewestThirtyAndTheFirstOfEachOfTheLastTwelveMonths) {
    struct Case {
        const char* what;
        std::vector<Date> dates;
        Date today;
        std::vector<Date> kept;
    };
    const std::vector<Case> cases = {
        {"a month ago and over a year ago, across the turn of the year",
         {{2025, 1, 31}, {2025, 2, 1}, {2025, 2, 2}, {2026, 1, 5}},
         {2026, 1, 5},
         {{2026, 1, 5}, {2025, 2, 2}, {2025, 2, 1}, {2025, 1, 31}}},
        {"the same date twice counts once",
         {{2026, 3, 1}, {2026, 3, 1}},
         {2026, 3, 1},
         {{2026, 3, 1}}},
        // A clock that once ran ahead: thirty dates after today would fill the newest thirty and
        // push out today's and every recent backup if they were counted.
        {"thirty dates after today count for neither rule and are all kept",
         joined(daysFrom({2026, 12, 12}, 30), daysFrom({2026, 11, 7}, 35)),
         {2026, 12, 11},
         joined(joined(daysFrom({2026, 12, 12}, 30), daysFrom({2026, 11, 12}, 30)),
                {{2026, 11, 7}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ledger::keptBackupDates(c.dates, c.today), c.kept);
    }
    // Forty days in a row: the newest thirty, plus the first of the month the others began in.
    std::vector<Date> days;
    for (int i = 0; i < 40; ++i) days.push_back(addDays({2026, 4, 10}, i));
    std::vector<Date> kept = ledger::keptBackupDates(days, days.back());
    ASSERT_EQ(kept.size(), 31u);
    EXPECT_EQ(kept.back(), (Date{2026, 4, 10}));
    EXPECT_EQ(kept[29], addDays({2026, 4, 10}, 10));
}

// A ledger in memory with its settings file, the way a start finds it.
struct MemoryLedger {
    MemoryLedger() {
        files->put(database, ledger::emptyLedgerDatabase());
        files->put(settings, "[\xd7\xdc]\r\n1=0\r\n");
        EXPECT_TRUE(ledger::openLedger(store, database));
    }
    void addEntry(int id) {
        ASSERT_GT(ledger::appendEntry(store, ledger_test::entryOf(id, "n")), 0);
    }
    std::vector<std::string> backupNames() {
        std::vector<fs::path> names;
        files->listFiles(folder, names);
        std::vector<std::string> out;
        for (const fs::path& n : names) out.push_back(n.string());
        return out;
    }

    std::shared_ptr<testsupport::MemoryFileAccess> files =
        std::make_shared<testsupport::MemoryFileAccess>();
    std::string database = "/run/Database.edb", settings = "/run/pz.ini", folder = "/run/backup";
    store::RecordStore store{files};
};

TEST(DailyBackup, AYearOfStartsKeepsWhatRotationPromisesAndEveryCopyIsWhole) {
    MemoryLedger l;
    // Started on workdays, with three weeks away in the summer: some months begin late.
    std::vector<Date> started;
    const Date first{2025, 11, 20};
    for (int i = 0; i < 400; ++i) {
        const Date today = addDays(first, i);
        if (i % 7 >= 5 || (today.year == 2026 && today.month == 7 && today.day <= 21)) continue;
        started.push_back(today);
        l.addEntry(i);
        l.files->put(l.settings, "[\xd7\xdc]\r\n1=" + std::to_string(i) + "\r\n");
        ASSERT_EQ(ledger::makeDailyBackup(*l.files, l.store, l.folder, l.settings, today),
                  Status::Ok);
        const std::string stamp = stampOf(today);
        ASSERT_EQ(l.files->bytes(l.folder + "/Database-" + stamp + ".edb"),
                  l.files->bytes(l.database));
        ASSERT_EQ(l.files->bytes(l.folder + "/pz-" + stamp + ".ini"), l.files->bytes(l.settings));

        // What should be there: the thirty newest starts, and the first start of each of the
        // twelve months ending with this one.
        std::set<std::string> expected;
        for (size_t k = started.size() > 30 ? started.size() - 30 : 0; k < started.size(); ++k) {
            expected.insert(stampOf(started[k]));
        }
        std::map<int, Date> firstOfMonth;
        for (const Date& d : started) firstOfMonth.emplace(d.year * 12 + d.month, d);
        for (const auto& [month, d] : firstOfMonth) {
            if (month > today.year * 12 + today.month - 12) expected.insert(stampOf(d));
        }
        const std::vector<std::string> names = l.backupNames();
        ASSERT_EQ(namesWith(names, "Database-"), expected) << stamp;
        ASSERT_EQ(namesWith(names, "pz-"), expected) << stamp;
        ASSERT_EQ(names.size(), 2 * expected.size()) << stamp;
    }
    EXPECT_EQ(namesWith(l.backupNames(), "Database-").size(), 30u + 11u);
}

TEST(DailyBackup, ALaterStartOnTheSameDayKeepsTheFirstCopy) {
    MemoryLedger l;
    const Date today{2026, 12, 11};
    l.addEntry(1);
    ASSERT_EQ(ledger::makeDailyBackup(*l.files, l.store, l.folder, l.settings, today), Status::Ok);
    const std::string morning = l.files->bytes(l.database);
    l.addEntry(2);
    ASSERT_EQ(ledger::makeDailyBackup(*l.files, l.store, l.folder, l.settings, today), Status::Ok);
    EXPECT_EQ(l.files->bytes(l.folder + "/Database-20261211.edb"), morning);
    EXPECT_NE(l.files->bytes(l.database), morning);
}

// A ledger folder on the disk with a month of earlier backups, one of which today's rotation
// removes. The ledger is larger than the piece a backup copies at a time (1 MB), so that a copy
// is written in several.
class BackupOnDisk : public ::testing::Test {
  protected:
    BackupOnDisk() {
        std::string tmpl = (fs::temp_directory_path() / "backup_XXXXXX").string();
        dir = test_portable::mkdtemp(tmpl.data());
        std::vector<ledger::Entry> entries;
        for (int id = 0; id < 4000; ++id) entries.push_back(ledger_test::entryOf(id, "n"));
        writeAll(dir / "Database.edb", ledgertest::ledgerFileBytes(entries));
        ledger = readAll(dir / "Database.edb");
        EXPECT_GT(ledger.size(), size_t{1} << 20);
        writeAll(dir / "pz.ini", settings);
    }
    ~BackupOnDisk() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Thirty daily backups up to yesterday, and one of two months ago that is no month's first.
    void earlierBackups() {
        fs::remove_all(dir / "backup");
        fs::create_directory(dir / "backup");
        for (int i = 1; i <= 30; ++i) {
            const std::string stamp = stampOf(addDays(today, -i));
            writeAll(dir / "backup" / ("Database-" + stamp + ".edb"), "old " + stamp);
            writeAll(dir / "backup" / ("pz-" + stamp + ".ini"), "old " + stamp);
        }
        writeAll(dir / "backup" / "Database-20261001.edb", "first of October");
        writeAll(dir / "backup" / "Database-20261005.edb", "rotated out");
        writeAll(dir / "backup" / "pz-20261005.ini", "rotated out");
    }
    std::vector<std::string> backupNames() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir / "backup")) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> backupFiles() const {
        std::map<std::string, std::string> out;
        for (const std::string& n : backupNames()) out[n] = readAll(dir / "backup" / n);
        return out;
    }
    std::string folder() const { return (dir / "backup").string(); }
    std::string settingsPath() const { return (dir / "pz.ini").string(); }

    fs::path dir;
    std::string ledger;
    const std::string settings = "[\xd7\xdc]\r\n1=1\r\n[\xc0\xe0]\r\n1=a\r\n";
    const Date today{2026, 12, 11};
};

TEST_F(BackupOnDisk, AKillAtEveryStepLeavesTheWholeBackupOrNoneAndTheNextStartFinishesIt) {
    const fs::path copy = dir / "backup" / "Database-20261211.edb";
    const fs::path settingsCopy = dir / "backup" / "pz-20261211.ini";
    for (int64_t torn : {0, 100}) {
        int cuts = 0;
        for (int k = 0;; ++k) {
            SCOPED_TRACE("killed after " + std::to_string(k) + " mutations, torn " +
                         std::to_string(torn));
            earlierBackups();
            bool cut;
            {
                store::RecordStore s;
                ASSERT_TRUE(ledger::openLedger(s, (dir / "Database.edb").string()));
                testsupport::FaultFileAccess faults;
                testsupport::FaultPlan kill;
                kill.stopMutationsAfter = k;
                kill.tornBytes = torn;
                faults.setPlan(kill);
                EXPECT_EQ(ledger::makeDailyBackup(faults, s, folder(), settingsPath(), today),
                          Status::Ok);  // a killed process hears nothing of its kill
                cut = faults.counts().faults > 0;
            }
            // The day's copy is there whole or not at all, and nothing was rotated out before.
            if (fs::exists(copy)) {
                EXPECT_EQ(readAll(copy), ledger);
                EXPECT_EQ(readAll(settingsCopy), settings);
            } else {
                EXPECT_TRUE(fs::exists(dir / "backup" / "Database-20261005.edb"));
            }
            EXPECT_EQ(readAll(dir / "backup" / "Database-20261001.edb"), "first of October");
            // The next start removes what the kill left and makes the backup whole.
            {
                store::RecordStore s;
                ASSERT_TRUE(ledger::openLedger(s, (dir / "Database.edb").string()));
                auto files = store::systemFileAccess();
                ASSERT_EQ(ledger::makeDailyBackup(*files, s, folder(), settingsPath(), today),
                          Status::Ok);
            }
            EXPECT_EQ(readAll(copy), ledger);
            EXPECT_EQ(readAll(settingsCopy), settings);
            for (const std::string& n : backupNames()) {
                EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
            }
            if (!cut) {
                // Rotation removed the copy no rule keeps, after the new backup was whole.
                EXPECT_FALSE(fs::exists(dir / "backup" / "Database-20261005.edb"));
                EXPECT_FALSE(fs::exists(dir / "backup" / "pz-20261005.ini"));
                EXPECT_EQ(backupNames().size(), 2u * 31 + 1);
                break;
            }
            ++cuts;
        }
        EXPECT_GE(cuts, 10);  // two whole-file writes of five steps each, the folder, the removals
    }
    EXPECT_EQ(readAll(dir / "Database.edb"), ledger);
}

TEST_F(BackupOnDisk, AFailingDiskMakesNoBackupRemovesNothingAndSaysWhy) {
    struct Case {
        const char* what;
        int testsupport::FaultPlan::*step;
        Status error;
    };
    const std::vector<Case> cases = {
        {"the folder cannot be made", &testsupport::FaultPlan::failCreateAt, Status::AccessDenied},
        {"the disk is full", &testsupport::FaultPlan::failWriteAt, Status::DiskFull},
        {"a flush fails", &testsupport::FaultPlan::failSyncAt, Status::HardwareFault},
        {"a rename fails", &testsupport::FaultPlan::failRenameAt, Status::HardwareFault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        earlierBackups();
        const std::vector<std::string> before = backupNames();
        store::RecordStore s;
        ASSERT_TRUE(ledger::openLedger(s, (dir / "Database.edb").string()));
        testsupport::FaultFileAccess faults;
        testsupport::FaultPlan plan;
        plan.*c.step = 0;
        plan.persist = true;
        if (c.step == &testsupport::FaultPlan::failCreateAt) plan.createError = c.error;
        faults.setPlan(plan);
        EXPECT_EQ(ledger::makeDailyBackup(faults, s, folder(), settingsPath(), today), c.error);
        EXPECT_EQ(backupNames(), before);
    }
    EXPECT_EQ(readAll(dir / "Database.edb"), ledger);
    EXPECT_FALSE(ledger::backupFailureReason(Status::DiskFull).empty());
}

// Calls `onPiece` before each piece written into a daily database copy's temporary file.
class WatchedCopy : public testsupport::ForwardingFileAccess {
  public:
    std::function<void()> onPiece;
    store::Status createTemporary(const store::FilePath& beside, fs::path& name,
                                  std::unique_ptr<store::File>& out) override {
        std::unique_ptr<store::File> inner;
        const Status s = ForwardingFileAccess::createTemporary(beside, name, inner);
        if (s == Status::Ok && beside.filename().string().starts_with("Database-")) {
            out = std::make_unique<Watched>(std::move(inner), *this);
        } else {
            out = std::move(inner);
        }
        return s;
    }

  private:
    class Watched : public testsupport::ForwardingFile {
      public:
        Watched(std::unique_ptr<store::File> inner, WatchedCopy& owner)
            : ForwardingFile(std::move(inner)), owner_(owner) {}
        store::IoResult writeAt(int64_t offset, const void* buffer, size_t n) override {
            if (owner_.onPiece) owner_.onPiece();
            return inner_->writeAt(offset, buffer, n);
        }

      private:
        WatchedCopy& owner_;
    };
};

// The backup made while the window goes on writing: the ledger is free between the copy's
// pieces, and an add that got in makes the copy start again, so the backup is the ledger of one
// moment; a stop between pieces leaves no part of the day's backup.
TEST_F(BackupOnDisk, AWriteBetweenPiecesIsCopiedAgainAndAStopLeavesNoPartOfTheBackup) {
    earlierBackups();
    const std::string path = (dir / "Database.edb").string();
    store::RecordStore reader;
    ASSERT_TRUE(ledger::openLedgerToRead(reader, path));
    store::RecordStore writer;
    ASSERT_TRUE(ledger::openLedger(writer, path));
    WatchedCopy files;
    int pieces = 0;
    files.onPiece = [&] {
        // The window's add, while the first piece of the first copy is written.
        if (++pieces == 1) {
            ledger::Entry e;
            e.income = false;
            e.date = today;
            e.item = "x";
            e.amount = 1;
            EXPECT_GT(ledger::appendEntry(writer, e), 0);
        }
    };
    EXPECT_EQ(ledger::makeDailyBackup(files, reader, folder(), settingsPath(), today), Status::Ok);
    EXPECT_NE(readAll(path), ledger);
    EXPECT_EQ(readAll(dir / "backup" / ledger::dailyDatabaseName(today)), readAll(path));

    fs::remove(dir / "backup" / ledger::dailyDatabaseName(today));
    fs::remove(dir / "backup" / ledger::dailySettingsName(today));
    const std::map<std::string, std::string> before = backupFiles();
    std::atomic<bool> stop = false;
    files.onPiece = [&] { stop = true; };
    EXPECT_EQ(
        ledger::makeDailyBackup(files, reader, folder(), settingsPath(), today, nullptr, &stop),
        Status::Unknown);
    EXPECT_EQ(backupFiles(), before);
}

// Backups dated after today come from a clock that once ran ahead. Rotation cannot tell where
// they belong, so it leaves them, keeps by the backups of today and before only, and names them.
TEST_F(BackupOnDisk, BackupsDatedAfterTodayAreNeitherRemovedNorCountedAndAreNamed) {
    struct Case {
        const char* what;
        std::vector<Date> ahead;         // daily backups dated after today, database and settings
        std::vector<Date> before;        // daily backups dated before today, database and settings
        std::vector<std::string> extra;  // other files of the folder, with their names as bytes
        std::vector<std::string> removed;  // what rotation removes
    };
    const std::vector<Case> cases = {
        {"thirty after today and four recent ones, as the clock left them",
         daysFrom(addDays(today, 1), 30),
         daysFrom(addDays(today, -4), 4),
         {},
         {}},
        {"after today, some far ahead, among a month and more of real ones",
         {{2031, 1, 1}, {2027, 3, 4}, addDays(today, 1)},
         daysFrom(addDays(today, -35), 35),
         // a settings copy after today without its database copy, and a restore's copy
         {"pz-20270105.ini", "Database-20270105-101500-before-restore.edb"},
         // the newest thirty are today's and the twenty-nine before it; the first of November
         // (the sixth) stays for its month
         {"Database-20261107.edb", "pz-20261107.ini", "Database-20261108.edb", "pz-20261108.ini",
          "Database-20261109.edb", "pz-20261109.ini", "Database-20261110.edb", "pz-20261110.ini",
          "Database-20261111.edb", "pz-20261111.ini"}},
        {"only real ones, as every day before",
         {},
         daysFrom(addDays(today, -30), 30),
         {"Database-20261001.edb", "Database-20261005.edb", "pz-20261005.ini"},
         {"Database-20261005.edb", "pz-20261005.ini"}},
    };
    auto files = store::systemFileAccess();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "backup");
        fs::create_directory(dir / "backup");
        for (const Date& d : joined(c.ahead, c.before)) {
            writeAll(dir / "backup" / ("Database-" + stampOf(d) + ".edb"), "copy of " + stampOf(d));
            writeAll(dir / "backup" / ("pz-" + stampOf(d) + ".ini"), "settings of " + stampOf(d));
        }
        for (const std::string& n : c.extra) writeAll(dir / "backup" / n, n);
        const std::map<std::string, std::string> before = backupFiles();

        std::vector<Date> reported = {{1999, 1, 1}};  // cleared by the call
        {
            store::RecordStore s;
            ASSERT_TRUE(ledger::openLedger(s, (dir / "Database.edb").string()));
            ASSERT_EQ(
                ledger::makeDailyBackup(*files, s, folder(), settingsPath(), today, &reported),
                Status::Ok);
        }
        // Today's copy is whole; every file before it is there byte for byte but those removed.
        std::map<std::string, std::string> expected = before;
        for (const std::string& n : c.removed) ASSERT_EQ(expected.erase(n), 1u) << n;
        expected["Database-20261211.edb"] = ledger;
        expected["pz-20261211.ini"] = settings;
        EXPECT_EQ(backupFiles(), expected);
        // The ones after today are named, newest first; a lone settings copy is no backup.
        std::vector<Date> ahead = c.ahead;
        std::sort(ahead.begin(), ahead.end(),
                  [](const Date& a, const Date& b) { return stampOf(a) > stampOf(b); });
        EXPECT_EQ(reported, ahead);

        // A later start of the same day makes no backup, removes nothing and names nothing.
        {
            store::RecordStore s;
            ASSERT_TRUE(ledger::openLedger(s, (dir / "Database.edb").string()));
            ASSERT_EQ(
                ledger::makeDailyBackup(*files, s, folder(), settingsPath(), today, &reported),
                Status::Ok);
        }
        EXPECT_EQ(backupFiles(), expected);
        EXPECT_TRUE(reported.empty());
    }
}

TEST_F(BackupOnDisk, TheListShowsEachBackupWithItsEntriesAndSettings) {
    earlierBackups();
    auto files = store::systemFileAccess();
    {
        store::RecordStore s;
        ASSERT_TRUE(ledger::openLedger(s, (dir / "Database.edb").string()));
        ASSERT_EQ(ledger::makeDailyBackup(*files, s, folder(), settingsPath(), today), Status::Ok);
    }
    writeAll(dir / "backup" / "Database-20261211-093000-before-restore.edb", ledger);
    writeAll(dir / "backup" / "notes.txt", "not a backup");
    std::vector<ledger::BackupInfo> list;
    ASSERT_EQ(ledger::listBackups(*files, folder(), list), Status::Ok);
    ASSERT_EQ(list.size(), 2u + 31);
    EXPECT_TRUE(list[0].beforeRestore);
    EXPECT_EQ(list[0].hour, 9);
    EXPECT_EQ(list[0].settingsName, "");
    EXPECT_EQ(list[1].databaseName, "Database-20261211.edb");
    EXPECT_EQ(list[1].settingsName, "pz-20261211.ini");
    EXPECT_EQ(list[1].entries, 4000);
    EXPECT_EQ(list[1].size, static_cast<int64_t>(ledger.size()));
    EXPECT_EQ(list[2].date, addDays(today, -1));
    EXPECT_EQ(list[2].entries, -1);  // "old ...": no ledger database
    EXPECT_EQ(list.back().databaseName, "Database-20261001.edb");
}

TEST(BackupNames, OnlyTheBackupsOwnNamesAreRead) {
    struct Case {
        const char* name;
        bool backup;
        bool beforeRestore;
        bool beforeRepair;
        bool restorable;  // a copy of the ledger's database
    };
    for (const Case& c : std::vector<Case>{
             {"Database-20261211.edb", true, false, false, true},
             {"pz-20261211.ini", true, false, false, false},
             {"Database-20261211-143500-before-restore.edb", true, true, false, true},
             {"Database-20261211-143500-2-before-restore.edb", true, true, false, true},
             {"Database-20261211-143500-before-repair.edb", true, false, true, true},
             {"Database-20261211-143500-3-before-repair.edb", true, false, true, true},
             {"Recycle-20261211-143500-before-repair.edb", true, false, true, false},
             {"Recycle-20261211.edb", false, false, false, false},
             {"Recycle-20261211-143500-before-restore.edb", false, false, false, false},
             {"pz-20261211-143500-before-repair.ini", false, false, false, false},
             {"Database-20261211-143500-before-repair-2.edb", false, false, false, false},
             {"Database-20261311.edb", false, false, false, false},
             {"Database-2026121.edb", false, false, false, false},
             {"Database-20261211.edb.tmp12.3", false, false, false, false},
         }) {
        SCOPED_TRACE(c.name);
        auto parsed = ledger::parseBackupName(c.name);
        EXPECT_EQ(parsed.has_value(), c.backup);
        if (parsed) {
            EXPECT_EQ(parsed->beforeRestore, c.beforeRestore);
            EXPECT_EQ(parsed->beforeRepair, c.beforeRepair);
            EXPECT_EQ(parsed->database, c.restorable);
        }
    }
}

// What a killed write or a repair left beside the ledger: a start alone on the ledger removes the
// temporary files of its own three files, moves the repair copies into the backup folder (a name
// taken there gets a number), and leaves every other file; a start beside another running
// program touches nothing. The daily backup then rotates the repair copies by their dates.
TEST_F(BackupOnDisk, AStartAloneTidiesWhatKilledWritesAndRepairsLeftBesideTheLedger) {
    const std::string big(10 << 20, 'r');
    const std::map<std::string, std::string> leftovers = {
        {"Database.edb.tmp4242.7", big},  // a restore killed midway
        {"pz.ini.tmp4242.8", "half"},
        {"Recycle.edb.tmp1.0", "half"},
    };
    const std::map<std::string, std::string> repairCopies = {
        {"Database-20261210-101010-before-repair.edb", "copy 1"},
        {"Recycle-20261210-101011-before-repair.edb", "copy 2"},
        {"Database-20250101-080000-before-repair.edb", "copy 3"},
    };
    const std::map<std::string, std::string> others = {
        {"notes.txt.tmp1.2", "the user's"},
        {"Database.edb.tmpx", "not ours"},
        {"Database-20261210.edb", "a copy the user made"},
    };
    auto lay = [&] {
        for (const auto* files : {&leftovers, &repairCopies, &others}) {
            for (const auto& [name, bytes] : *files) writeAll(dir / name, bytes);
        }
        fs::create_directories(dir / "backup");
        writeAll(dir / "backup" / "Database-20261210-101010-before-repair.edb", "older copy");
    };
    auto besideLedger = [&] {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.is_regular_file()) out.insert(e.path().filename().string());
        }
        return out;
    };

    {
        SCOPED_TRACE("another program has the ledger open");
        ledger::Session other(dir.string());
        ASSERT_EQ(other.openLedger(), 0);
        lay();
        ledger::Session s(dir.string());
        ASSERT_EQ(s.openLedger(), 0);
        for (const auto* files : {&leftovers, &repairCopies, &others}) {
            for (const auto& [name, bytes] : *files)
                EXPECT_TRUE(readAll(dir / name) == bytes) << name;
        }
    }
    {
        SCOPED_TRACE("alone");
        ledger::Session s(dir.string());
        ASSERT_EQ(s.openLedger(), 0);
        const std::set<std::string> left = besideLedger();
        for (const auto& [name, bytes] : leftovers) EXPECT_EQ(left.count(name), 0u) << name;
        for (const auto& [name, bytes] : repairCopies) EXPECT_EQ(left.count(name), 0u) << name;
        for (const auto& [name, bytes] : others) EXPECT_TRUE(readAll(dir / name) == bytes) << name;
        const std::map<std::string, std::string> inBackup = backupFiles();
        EXPECT_EQ(inBackup.at("Database-20261210-101010-before-repair.edb"), "older copy");
        EXPECT_EQ(inBackup.at("Database-20261210-101010-2-before-repair.edb"), "copy 1");
        EXPECT_EQ(inBackup.at("Recycle-20261210-101011-before-repair.edb"), "copy 2");
        EXPECT_EQ(inBackup.at("Database-20250101-080000-before-repair.edb"), "copy 3");
        // Restorable from the list like any backup; the bin's copy is not a ledger.
        std::vector<ledger::BackupInfo> list;
        ASSERT_EQ(ledger::listBackups(s.files(), folder(), list), Status::Ok);
        EXPECT_EQ(std::count_if(list.begin(), list.end(),
                                [](const ledger::BackupInfo& b) { return b.beforeRepair; }),
                  3);

        // Rotation by their own dates: with thirty newer ones, last year's copy is neither among
        // the newest nor a month's first of the last twelve.
        for (int i = 2; i <= 31; ++i) {
            writeAll(dir / "backup" /
                         ("Database-" + stampOf(addDays(today, -i)) + "-120000-before-repair.edb"),
                     "copy");
        }
        ASSERT_EQ(s.backUpToday(today), Status::Ok);
        const std::map<std::string, std::string> rotated = backupFiles();
        EXPECT_EQ(rotated.count("Database-20250101-080000-before-repair.edb"), 0u);
        EXPECT_EQ(rotated.count("Database-20261210-101010-2-before-repair.edb"), 1u);
        EXPECT_EQ(rotated.count("Recycle-20261210-101011-before-repair.edb"), 1u);
    }
}

}  // namespace
