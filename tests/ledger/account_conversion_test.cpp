// A ledger and a bin of the nine-field table, written before entries had accounts, converted at
// the first start: every entry kept with its serial and its nine fields byte for byte and given
// the account 现金; a kill or a failure at any step of the writes leaving the old file or the new
// one; refused, untouched, while another program has the ledger open; and a converted file
// refused untouched by a program that reads only the first version.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/safety/backups.h"
#include "ledger/safety/instance_lock.h"
#include "ledger/safety/recycle_bin.h"
#include "ledger/session/session.h"
#include "ledger/session/session_restore.h"
#include "store/record_store.h"
#include "tests/ledger/entry_file.h"
#include "tests/ledger/ledger_process_helpers.h"
#include "tests/ledger/session_parts.h"
#include "tests/portable.h"
#include "testsupport/fault_file_access.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}
std::string u8(const std::string& gbk) { return ledger::gbkToUtf8(gbk); }

const std::string kCash = "\xcf\xd6\xbd\xf0";  // 现金
const std::string kDeletedAt =
    "2026\xc4\xea"
    "12\xd4\xc2"
    "01\xc8\xd5";  // 2026年12月01日

std::vector<ledger::Entry> ledgerEntries() {
    std::vector<ledger::Entry> out;
    for (int i = 1; i <= 40; ++i) out.push_back(ledger_test::entryOf(i, "n" + std::to_string(i)));
    out[3].item = std::string(ledger::kItemWidth, 'x');  // a text that fills its field, no NUL
    return out;
}

// A bin of the nine-field table: the ledger's nine fields, then 删除时间 at offset 299.
std::string nineFieldBin(const std::vector<ledger::Entry>& entries) {
    std::string ledgerBytes = ledgertest::ledgerFileBytes(entries, {}, true);
    std::string bytes = ledgerBytes.substr(0, 764);
    std::string d(72, '\0');
    const std::string name = "\xc9\xbe\xb3\xfd\xca\xb1\xbc\xe4";  // 删除时间
    std::memcpy(&d[0], name.data(), name.size());
    ledgertest::putInt(d, 20, 10);
    ledgertest::putInt(d, 24, 299);
    ledgertest::putInt(d, 28, 20);
    bytes += d;
    ledgertest::putInt(bytes, 24, 319);
    ledgertest::putInt(bytes, 112, 10);
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string r = ledgerBytes.substr(764 + i * 299, 299) + kDeletedAt;
        r.resize(319, '\0');
        bytes += r;
    }
    return bytes;
}

// The converted bin as the format describes it: the eleven fields, then 删除时间 at 339.
std::string convertedBin(const std::vector<ledger::Entry>& entries) {
    const std::string old = nineFieldBin(entries);
    std::string bytes = old.substr(0, 116);
    ledgertest::putInt(bytes, 4, 0x00010001);
    ledgertest::putInt(bytes, 24, 359);
    ledgertest::putInt(bytes, 112, 12);
    bytes += ledger::emptyLedgerDatabase().substr(116, 72 * 11);
    std::string d = old.substr(116 + 72 * 9, 72);
    ledgertest::putInt(d, 24, 339);
    bytes += d;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string r = old.substr(836 + i * 319, 319);
        std::string accounts = kCash;
        accounts.resize(40, '\0');
        bytes += r.substr(0, 299) + accounts + r.substr(299);
    }
    return bytes;
}

class AccountConversion : public ::testing::Test {
  protected:
    AccountConversion() {
        std::string tmpl = (fs::temp_directory_path() / "convert_XXXXXX").string();
        dir = test_portable::mkdtemp(tmpl.data());
        entries = ledgerEntries();
        binEntries = {ledger_test::entryOf(901, "gone"), ledger_test::entryOf(902, "gone too")};
        oldLedger = ledgertest::ledgerFileBytes(entries, {}, true);
        oldBin = nineFieldBin(binEntries);
        std::vector<ledger::Entry> withCash = entries;
        for (auto& e : withCash) e.account = kCash;
        newLedger = ledgertest::ledgerFileBytes(withCash);
        newBin = convertedBin(binEntries);
        putOldFiles();
    }
    ~AccountConversion() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void putOldFiles() {
        writeAll(dir / "Database.edb", oldLedger);
        writeAll(dir / "Recycle.edb", oldBin);
    }
    std::string ledgerBytes() const { return readAll(dir / "Database.edb"); }
    std::string binBytes() const { return readAll(dir / "Recycle.edb"); }
    // Each file is the old one or the new one, whole.
    void expectOldOrNew(const std::string& when) {
        const std::string l = ledgerBytes(), b = binBytes();
        EXPECT_TRUE(l == oldLedger || l == newLedger) << when << ": ledger " << l.size();
        EXPECT_TRUE(b == oldBin || b == newBin) << when << ": bin " << b.size();
    }
    // A start with nothing in its way converts both and opens the ledger.
    void expectCleanStartConverts(const std::string& when) {
        ledger::Session s(dir.string());
        ASSERT_EQ(s.openLedger(), 0) << when;
        EXPECT_EQ(ledgerBytes(), newLedger) << when;
        EXPECT_EQ(binBytes(), newBin) << when;
    }

    fs::path dir;
    std::vector<ledger::Entry> entries, binEntries;
    std::string oldLedger, oldBin, newLedger, newBin;
};

// The conversion puts the wider table in place over the ledger it holds open, as the restore
// does; Wine cannot replace a file that is open (no FileRenameInfoEx).
constexpr const char* kNoReplaceOverAnOpenFile =
    "Wine cannot replace a file that is open (no FileRenameInfoEx); "
    "docs/windows.md says how to check it on Windows";

TEST_F(AccountConversion, KeepsEveryEntryByteForByteAndGivesItCash) {
    if (test_portable::underWine()) GTEST_SKIP() << kNoReplaceOverAnOpenFile;
    {
        ledger::Session s(dir.string());
        ASSERT_EQ(s.openLedger(), 0);
        const ledger::Conversion& c = s.conversion();
        EXPECT_TRUE(c.done());
        EXPECT_EQ(c.ledger.records, 40);
        EXPECT_EQ(c.bin.records, 2);
        // The whole old files were kept beside before their first change.
        EXPECT_EQ(readAll(c.ledger.copyPath), oldLedger);
        EXPECT_EQ(readAll(c.bin.copyPath), oldBin);
        EXPECT_NE(u8(ledger::conversionMessage(c)).find("40 条记录都归入账户“现金”"),
                  std::string::npos);

        std::vector<ledger::Entry> read;
        ASSERT_TRUE(
            ledger::readEntries(ledger::SessionParts::store(s), [&](const ledger::EntryView& v) {
                read.push_back(v.entry());
                return true;
            }));
        ASSERT_EQ(read.size(), entries.size());
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].serial, ledger::kFirstSerial + static_cast<int32_t>(i));
            EXPECT_EQ(read[i].item, entries[i].item);
            EXPECT_EQ(read[i].account, kCash);
            EXPECT_FALSE(read[i].isTransfer());
        }
        std::vector<ledger::BinEntry> bin;
        ASSERT_EQ(s.recycleBin().list(bin), store::Status::Ok);
        ASSERT_EQ(bin.size(), 2u);
        for (const ledger::BinEntry& b : bin) {
            EXPECT_TRUE(b.entry.note == "gone" || b.entry.note == "gone too") << b.entry.note;
            EXPECT_EQ(b.entry.account, kCash);
            EXPECT_EQ(b.deletedAt, kDeletedAt);
        }
    }
    EXPECT_EQ(ledgerBytes(), newLedger);
    EXPECT_EQ(binBytes(), newBin);
    // Once only: the next start finds the new table and writes nothing.
    ledger::Session again(dir.string());
    ASSERT_EQ(again.openLedger(), 0);
    EXPECT_FALSE(again.conversion().needed);
    EXPECT_EQ(ledgerBytes(), newLedger);
}

TEST_F(AccountConversion, AKillAtAnyWriteLeavesTheOldFileOrTheNewOne) {
    if (test_portable::underWine()) GTEST_SKIP() << kNoReplaceOverAnOpenFile;
    for (int k = 0;; ++k) {
        SCOPED_TRACE("killed after " + std::to_string(k) + " mutations");
        putOldFiles();
        auto faults = std::make_shared<testsupport::FaultFileAccess>();
        testsupport::FaultPlan plan;
        plan.stopMutationsAfter = k;
        faults->setPlan(plan);
        {
            ledger::Session s(dir.string(), faults);
            s.openLedger();
        }
        const bool ranThrough = faults->counts().faults == 0;
        expectOldOrNew("after the kill");
        // Torn into the middle of a write, too.
        expectCleanStartConverts("the start after");
        if (ranThrough) break;
        ASSERT_LT(k, 200);
    }
    // The temporary files the kills left were tidied by the starts after them.
    for (const auto& f : fs::directory_iterator(dir)) {
        EXPECT_EQ(f.path().filename().string().find(".tmp"), std::string::npos) << f.path();
    }
}

TEST_F(AccountConversion, AFailedWriteLeavesTheOldFileAndSaysWhy) {
    if (test_portable::underWine()) GTEST_SKIP() << kNoReplaceOverAnOpenFile;
    struct Case {
        const char* what;
        int testsupport::FaultPlan::*at;
        const char* reason;  // in the message when the old ledger stayed
    };
    const Case cases[] = {
        {"write", &testsupport::FaultPlan::failWriteAt, "磁盘已满"},
        {"create", &testsupport::FaultPlan::failCreateAt, "磁盘已满"},
        {"flush", &testsupport::FaultPlan::failSyncAt, "磁盘读写故障"},
        {"rename", &testsupport::FaultPlan::failRenameAt, "磁盘读写故障"},
    };
    for (const Case& c : cases) {
        for (int k = 0;; ++k) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(k) + " fails");
            putOldFiles();
            auto faults = std::make_shared<testsupport::FaultFileAccess>();
            testsupport::FaultPlan plan;
            plan.*c.at = k;
            faults->setPlan(plan);
            int32_t opened = 0;
            std::string message;
            {
                ledger::Session s(dir.string(), faults);
                opened = s.openLedger();
                message = u8(ledger::conversionMessage(s.conversion()));
                if (s.conversion().failed() && ledgerBytes() == oldLedger) {
                    EXPECT_NE(opened, 0);
                    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
                    EXPECT_NE(message.find("账本保持原样"), std::string::npos);
                }
            }
            expectOldOrNew("after the failure");
            const bool ranThrough = faults->counts().faults == 0;
            expectCleanStartConverts("the start after");
            if (ranThrough) break;
            ASSERT_LT(k, 100);
        }
    }
}

// A read-only file by its mode bits: a POSIX test.
#ifndef _WIN32
TEST_F(AccountConversion, AReadOnlyLedgerIsLeftAsItWasAndNamed) {
    ::chmod((dir / "Database.edb").c_str(), 0444);
    ::chmod((dir / "Recycle.edb").c_str(), 0444);
    ledger::Session s(dir.string());
    EXPECT_NE(s.openLedger(), 0);
    EXPECT_TRUE(s.conversion().failed());
    EXPECT_FALSE(s.conversion().otherProgram);
    EXPECT_NE(u8(ledger::conversionMessage(s.conversion())).find("文件只读"), std::string::npos);
    EXPECT_EQ(ledgerBytes(), oldLedger);
    EXPECT_EQ(binBytes(), oldBin);
}
#endif

TEST_F(AccountConversion, WaitsForAStartThatFindsNoOtherProgram) {
    if (test_portable::underWine()) GTEST_SKIP() << kNoReplaceOverAnOpenFile;
    auto files = store::systemFileAccess();
    ledger::InstanceLock older(*files);  // a program that has the ledger open
    ASSERT_EQ(older.acquire((dir / "Database.edb").string()), store::Status::Ok);
    {
        ledger::Session s(dir.string());
        EXPECT_NE(s.openLedger(), 0);
        EXPECT_TRUE(s.conversion().otherProgram);
        EXPECT_NE(u8(ledger::conversionMessage(s.conversion())).find("另一个程序正打开着它"),
                  std::string::npos);
        // Meanwhile the old file is there to read, as it is, and refuses every change.
        ASSERT_TRUE(s.ledgerOpen());
        std::vector<ledger::Entry> read;
        ASSERT_TRUE(
            ledger::readEntries(ledger::SessionParts::store(s), [&](const ledger::EntryView& v) {
                read.push_back(v.entry());
                return true;
            }));
        ASSERT_EQ(read.size(), entries.size());
        EXPECT_EQ(read[3].item, entries[3].item);
        EXPECT_TRUE(read[3].account.empty());
        EXPECT_EQ(ledger::appendEntry(ledger::SessionParts::store(s), entries[0]), 0);
    }
    EXPECT_EQ(ledgerBytes(), oldLedger);
    EXPECT_EQ(binBytes(), oldBin);
    older.release();
    expectCleanStartConverts("once the other program is gone");
}

TEST_F(AccountConversion, TwoStartsAtOnceNeverLeaveAHalfConvertedLedger) {
    if (test_portable::underWine()) GTEST_SKIP() << kNoReplaceOverAnOpenFile;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        putOldFiles();
        int32_t results[2] = {0, 0};
        bool refused[2] = {false, false};
        auto start = [&](int i) {
            ledger::Session s(dir.string());
            results[i] = s.openLedger();
            refused[i] = s.conversion().otherProgram;
        };
        std::thread a(start, 0), b(start, 1);
        a.join();
        b.join();
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(results[i] == 0 || refused[i]) << results[i];
        expectOldOrNew("after both");
        expectCleanStartConverts("the start after");
    }
}

TEST_F(AccountConversion, AProgramThatReadsOnlyTheFirstVersionRefusesTheConvertedFile) {
    if (test_portable::underWine()) GTEST_SKIP() << kNoReplaceOverAnOpenFile;
    expectCleanStartConverts("the conversion");
    for (bool readOnly : {false, true}) {
        store::OpenPolicy older = ledger::nineFieldOpenPolicy();
        older.highestVersion = store::format::kFirstVersion;
        older.readOnly = readOnly;
        store::RecordStore s;
        EXPECT_FALSE(s.open((dir / "Database.edb").string(), older));
        EXPECT_EQ(store::RecordStore::lastError(), store::code(store::Status::VersionTooHigh));
        // The words such a program shows: the file is of a newer version than it reads.
        EXPECT_EQ(u8(store::errorText(store::Status::VersionTooHigh)),
                  "指定数据库文件版本太高，无法读入，请升级系统软件");
        EXPECT_EQ(ledgerBytes(), newLedger);
        EXPECT_EQ(readAll(dir / "Database.edb"), newLedger);
    }
    // And the old table's file is not taken for this program's.
    store::RecordStore s;
    writeAll(dir / "Old.edb", oldLedger);
    EXPECT_FALSE(ledger::openLedger(s, (dir / "Old.edb").string()));
    EXPECT_EQ(readAll(dir / "Old.edb"), oldLedger);
}

TEST_F(AccountConversion, ABackupOfTheNineFieldTableIsALedgerToRestore) {
    EXPECT_TRUE(ledger::isLedgerDatabase(oldLedger));
    EXPECT_TRUE(ledger::isLedgerDatabase(newLedger));
    EXPECT_FALSE(ledger::isLedgerDatabase(oldBin));
}

// A backup made before the conversion, restored into the converted ledger: the session that
// restored it converts it again as it reopens, so its entries come back under 现金 and the
// session writes eleven fields into it at once, without a restart.
TEST_F(AccountConversion, ANineFieldBackupRestoredIsConvertedAtItsReopen) {
    if (test_portable::underWine()) GTEST_SKIP() << kNoReplaceOverAnOpenFile;
    ledger::Session s(dir.string());
    ASSERT_EQ(s.openLedger(), 0);
    ASSERT_EQ(ledgerBytes(), newLedger);
    fs::create_directories(dir / "backup");
    writeAll(dir / "backup" / "Database-20261101.edb", oldLedger);
    std::vector<ledger::BackupInfo> list;
    ASSERT_EQ(ledger::listBackups(s.files(), s.backupFolder(), list), store::Status::Ok);
    const auto backup = std::find_if(list.begin(), list.end(), [](const ledger::BackupInfo& b) {
        return b.databaseName == "Database-20261101.edb";
    });
    ASSERT_NE(backup, list.end());

    const ledger::RestoreOutcome out =
        ledger::restoreBackup(s, *backup, {{2026, 12, 11}, 14, 35, 7});
    ASSERT_EQ(out.result, ledger::RestoreOutcome::Result::Restored);
    EXPECT_EQ(ledgerBytes(), newLedger);
    ledger::Entry more = ledger_test::entryOf(41, "after the restore");
    more.account = "\xd2\xf8\xd0\xd0\xbf\xa8";  // 银行卡
    ASSERT_GT(ledger::appendEntry(ledger::SessionParts::store(s), more), 0);
    std::vector<ledger::Entry> read;
    ASSERT_TRUE(
        ledger::readEntries(ledger::SessionParts::store(s), [&](const ledger::EntryView& v) {
            read.push_back(v.entry());
            return true;
        }));
    ASSERT_EQ(read.size(), entries.size() + 1);
    EXPECT_EQ(read.front().account, kCash);
    EXPECT_EQ(read.back().account, more.account);
}

}  // namespace
