/*
 * Checks the empty ledger database that the ledger module produces and the first-start write that
 * puts it on disk. The first test compares it byte by byte with a copy built here by hand. The
 * second test opens it, appends one entry and reads the record back at its stored offsets. The
 * third test drives the write through a fault-injecting file access, cutting it after each number
 * of mutations in turn, to show that a file is either absent or complete.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../store/test_files.h"
#include "ledger/entries/entry.h"
#include "ledger/entries/ledger_schema.h"
#include "store/record_store.h"
#include "testsupport/fault_file_access.h"

namespace {

// The empty ledger, written out by hand: header, fieldCount, eleven descriptors.
std::string handWrittenEmptyLedger() {
    // 908 = 0x74 bytes of header and field count plus eleven descriptors of 72 bytes each (11 × 72
    // = 792).
    std::string s(908, '\0');
    // Writes each listed value as one byte from `at` onward, so the numbers below are stored
    // little-endian one byte at a time.
    auto bytes = [&](size_t at, std::initializer_list<int> b) {
        for (int v : b) s[at++] = static_cast<char>(v);
    };
    bytes(0x000, {0x57, 0x45, 0x44, 0x42});                          // WEDB
    bytes(0x004, {0x01, 0x00, 0x01, 0x00});                          // version
    bytes(0x008, {0x0C, 0xA0, 0xDE, 0xC7, 0xB9, 0xA4, 0xE3, 0x40});  // createdAt
    bytes(0x010, {0, 0, 0, 0});                                      // recordCount
    bytes(0x014, {0x31, 0, 0, 0});                                   // nextSerial 49
    bytes(0x018, {0x53, 0x01, 0, 0});                                // recordLength 339
    bytes(0x070, {11, 0, 0, 0});                                     // fieldCount
    struct D {
        size_t at;
        std::initializer_list<int> name;
        int type, offset, width;
    } d[] = {
        {0x074, {0xC0, 0xE0, 0xD0, 0xCD}, 7, 4, 0},                              // 类型
        {0x0BC, {0xC4, 0xEA}, 3, 5, 0},                                          // 年
        {0x104, {0xD4, 0xC2}, 3, 9, 0},                                          // 月
        {0x14C, {0xC8, 0xD5}, 3, 13, 0},                                         // 日
        {0x194, {0xCA, 0xB1}, 10, 17, 8},                                        // 时
        {0x1DC, {0xCF, 0xEE, 0xC4, 0xBF}, 10, 25, 200},                          // 项目
        {0x224, {0xBD, 0xF0, 0xB6, 0xEE}, 5, 225, 0},                            // 金额
        {0x26C, {0xB1, 0xB8, 0xD7, 0xA2}, 10, 229, 50},                          // 备注
        {0x2B4, {0xC0, 0xE0, 0xB1, 0xF0}, 10, 279, 20},                          // 类别
        {0x2FC, {0xD5, 0xCB, 0xBB, 0xA7}, 10, 299, 20},                          // 账户
        {0x344, {0xD7, 0xAA, 0xC8, 0xEB, 0xD5, 0xCB, 0xBB, 0xA7}, 10, 319, 20},  // 转入账户
    };
    for (const auto& x : d) {
        bytes(x.at, x.name);
        bytes(x.at + 20, {x.type, 0, 0, 0});
        // Offsets go past 255, so they are split into a low and a high byte. For example, 319 is
        // written as 0x3F, 0x01, 0, 0. The width is split the same way.
        bytes(x.at + 24, {x.offset & 0xFF, x.offset >> 8, 0, 0});
        bytes(x.at + 28, {x.width & 0xFF, x.width >> 8, 0, 0});
    }
    return s;
}

TEST(EmptyLedgerDatabase, IsTheFixedBytes) {
    std::string bytes = ledger::emptyLedgerDatabase();
    ASSERT_EQ(bytes.size(), 908u);
    std::string want = handWrittenEmptyLedger();
    for (size_t i = 0; i < want.size(); ++i) {
        // Both sides are cast to unsigned char so that a mismatch prints comparable byte values,
        // and the hex index shows where it is.
        ASSERT_EQ(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(want[i]))
            << "byte 0x" << std::hex << i;
    }
}

TEST(EmptyLedgerDatabase, OpensAndTakesTheFirstEntryAsSerial49) {
    store_test::ScratchDir dir;
    std::string path = dir.path("Database.edb");
    store_test::writeBytes(path, ledger::emptyLedgerDatabase());
    store::RecordStore db;
    ASSERT_TRUE(db.open(path)) << store::RecordStore::lastError();
    // The table before accounts is the first 764 bytes with the first version's numbers.
    std::string nine = ledger::emptyNineFieldDatabase();
    // 764 = 116 + 72 × 9, the header plus nine descriptors.
    ASSERT_EQ(nine.size(), 764u);
    EXPECT_EQ(nine.substr(0, 4), "WEDB");
    EXPECT_EQ(nine.substr(4, 4), std::string("\x00\x00\x01\x00", 4));
    // 0x2B + 0x01 × 256 = 299, the nine-field record length, where the eleven-field table has 339.
    EXPECT_EQ(nine.substr(0x18, 4), std::string("\x2B\x01\x00\x00", 4));
    // From 0x74 on, the nine-field table holds exactly the first nine descriptors of the
    // eleven-field table.
    EXPECT_EQ(nine.substr(0x74), handWrittenEmptyLedger().substr(0x74, 72 * 9));
    EXPECT_EQ(db.fieldCount(), ledger::kFieldCount);
    EXPECT_EQ(db.recordLength(), ledger::kLedgerRecordLength);
    EXPECT_EQ(db.recordCount(), 0);
    ledger::Entry e;
    e.income = true;
    e.date = {2024, 5, 1};
    e.time =
        "00\xca\xb1"
        "07\xb7\xd6";  // 00时07分
    e.item = "x";
    e.amount = 12.5f;
    e.account = "\xcf\xd6\xbd\xf0";            // 现金
    e.toAccount = "\xd6\xa7\xb8\xb6\xb1\xa6";  // 支付宝
    EXPECT_EQ(ledger::appendEntry(db, e), ledger::kFirstSerial);
    std::vector<ledger::Entry> read;
    ASSERT_TRUE(ledger::readEntries(db, [&](const ledger::EntryView& v) {
        read.push_back(v.entry());
        return true;
    }));
    e.serial = ledger::kFirstSerial;  // the time reads back as its 8 bytes, no terminator
    EXPECT_EQ(read, std::vector<ledger::Entry>{e});
    std::string after = store_test::readBytes(path);
    // After one append, the record count at offset 16 is 1 and the next serial at offset 20 has
    // moved from 49 to 50.
    EXPECT_EQ(store_test::get32(after, 16), 1);
    EXPECT_EQ(store_test::get32(after, 20), 50);
    // Records start right after the 908-byte header. The amount sits at record offset 225, and
    // 12.5f is 00 00 48 41 as a little-endian IEEE float.
    EXPECT_EQ(after.substr(908 + 225, 4), std::string("\x00\x00\x48\x41", 4));
    // The 4-byte account text in its 20-byte field is followed by zeros, so a terminator follows
    // it.
    EXPECT_EQ(after.substr(908 + 299, 5), std::string("\xcf\xd6\xbd\xf0\x00", 5));
    EXPECT_EQ(after.substr(908 + 319, 7), std::string("\xd6\xa7\xb8\xb6\xb1\xa6\x00", 7));
}

// The first start's write: the fixed bytes as a new file, never over one that is there, and at
// every cut either the whole file or none (a half-written database would be refused for good).
TEST(EmptyLedgerDatabase, FirstStartWritesTheWholeFileOrNone) {
    store_test::ScratchDir dir;
    const std::string path = dir.path("Database.edb");
    const std::string empty = ledger::emptyLedgerDatabase();
    auto names = [&] {
        std::vector<std::filesystem::path> out;
        store::systemFileAccess()->listFiles(std::filesystem::path(path).parent_path(), out);
        return out;
    };
    // The first call creates the file. The second call, on a file that already exists, must refuse
    // and leave the user's bytes alone.
    ASSERT_EQ(ledger::writeEmptyDatabase(*store::systemFileAccess(), path), store::Status::Ok);
    EXPECT_EQ(store_test::readBytes(path), empty);
    store_test::writeBytes(path, "a ledger of the user's");
    EXPECT_EQ(ledger::writeEmptyDatabase(*store::systemFileAccess(), path),
              store::Status::AccessDenied);
    EXPECT_EQ(store_test::readBytes(path), "a ledger of the user's");
    // A refused write leaves no side files behind in the directory.
    EXPECT_EQ(names(), std::vector<std::filesystem::path>{"Database.edb"});

    for (int k = 0;; ++k) {
        SCOPED_TRACE("killed after " + std::to_string(k) + " mutations");
        // Each round starts from an empty directory, so a file completed in an earlier round does
        // not turn the write into a refusal.
        for (const auto& n : names()) std::filesystem::remove(dir.path(n.string()));
        auto faults = std::make_shared<testsupport::FaultFileAccess>();
        testsupport::FaultPlan kill;
        kill.stopMutationsAfter = k;
        kill.tornBytes = 112;  // the header, without the descriptors
        faults->setPlan(kill);
        ledger::writeEmptyDatabase(*faults, path);
        // A round without any fault means the write ran to the end uncut, so larger values of k
        // cannot cut it either and the loop stops.
        bool cut = faults->counts().faults > 0;
        if (std::filesystem::exists(path)) {
            EXPECT_EQ(store_test::readBytes(path), empty);
            store::RecordStore db;
            EXPECT_TRUE(db.open(path)) << store::RecordStore::lastError();
        }
        if (!cut) break;
    }
    for (const auto& n : names()) std::filesystem::remove(dir.path(n.string()));
    auto faults = std::make_shared<testsupport::FaultFileAccess>();
    testsupport::FaultPlan full;
    // Failing the very first write must report DiskFull and leave the directory empty, with
    // neither a database nor a partial file.
    full.failWriteAt = 0;
    faults->setPlan(full);
    EXPECT_EQ(ledger::writeEmptyDatabase(*faults, path), store::Status::DiskFull);
    EXPECT_TRUE(names().empty());
}

}  // namespace
