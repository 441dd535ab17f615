// Many records appended as one change: byte for byte what appending them one by one writes, two
// flushes whatever their number, and counted all or none at every cut point.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "test_files.h"
#include "testsupport/fault_file_access.h"
#include "testsupport/memory_file_access.h"
#include "testsupport/ticking_file_access.h"

using namespace store;
using namespace store_test;

namespace {

std::vector<StoreValue> row(int i) { return ledgerValues(i); }

std::vector<std::vector<StoreValue>> rows(int from, int n) {
    std::vector<std::vector<StoreValue>> out;
    for (int i = from; i < from + n; ++i) out.push_back(row(i));
    return out;
}

// Past one write piece (a megabyte holds 3506 ledger records), so a batch takes several writes.
constexpr int kMany = 4000;

class BatchAppend : public ::testing::Test {
  protected:
    // A ledger of `existing` records appended one by one.
    std::string fixture(int existing) {
        writeBytes(path, databaseHeader(ledgerFields(), kLedgerLength, 0, 49));
        RecordStore db;
        EXPECT_TRUE(db.open(path));
        for (const auto& r : rows(0, existing)) EXPECT_TRUE(db.appendRecord(r));
        return readBytes(path);
    }

    ScratchDir dir;
    std::string path = dir.path("batch.edb");
};

TEST_F(BatchAppend, WritesWhatAppendsOneByOneWriteWithOneFlushForTheRecordsAndOneForTheCount) {
    struct Case {
        int existing;
        int n;
    };
    for (const Case c : {Case{0, 1}, Case{3, 2}, Case{3, kMany}}) {
        SCOPED_TRACE(std::to_string(c.existing) + " + " + std::to_string(c.n));
        const std::string start = fixture(c.existing);
        {
            RecordStore db;
            ASSERT_TRUE(db.open(path));
            for (const auto& r : rows(100, c.n)) ASSERT_TRUE(db.appendRecord(r));
        }
        const std::string oneByOne = readBytes(path);

        writeBytes(path, start);
        auto faults = std::make_shared<testsupport::FaultFileAccess>();
        RecordStore db(faults);
        ASSERT_TRUE(db.open(path));
        faults->setPlan({});
        std::vector<int32_t> serials;
        ASSERT_TRUE(db.appendRecords(rows(100, c.n), &serials));
        EXPECT_EQ(faults->counts().syncs, 2);
        db.close();
        EXPECT_EQ(readBytes(path), oneByOne);
        ASSERT_EQ(serials.size(), static_cast<size_t>(c.n));
        for (int i = 0; i < c.n; ++i) EXPECT_EQ(serials[i], 49 + c.existing + i);
    }
}

TEST_F(BatchAppend, NothingToAppendWritesNothingAndARowThatDoesNotFitWritesNoneOfThem) {
    const std::string start = fixture(2);
    RecordStore db;
    ASSERT_TRUE(db.open(path));
    std::vector<int32_t> serials = {7};
    EXPECT_TRUE(db.appendRecords({}, &serials));
    EXPECT_TRUE(serials.empty());
    auto batch = rows(10, 3);
    batch[2][1] = StoreValue::ofText("not a year");  // a text for an integer field
    EXPECT_FALSE(db.appendRecords(batch, &serials));
    EXPECT_NE(RecordStore::lastError(), 0);
    db.close();
    EXPECT_EQ(readBytes(path), start);
}

TEST_F(BatchAppend, ABatchThatWouldRunPastTheLastSerialIsRefusedWhole) {
    std::string bytes = fixture(1);
    put32(bytes, 20, INT32_MAX - 2);  // nextSerial: room for two more serials only
    writeBytes(path, bytes);
    RecordStore db;
    ASSERT_TRUE(db.open(path));
    EXPECT_FALSE(db.appendRecords(rows(5, 3)));
    EXPECT_EQ(db.recordCount(), 1);
    EXPECT_TRUE(db.appendRecords(rows(5, 2)));
    EXPECT_EQ(db.recordCount(), 3);
}

// A kill after each mutation (torn inside a write, too), a failed write and a failed flush at each
// step: a fresh open counts every old record as it was and either all of the batch or none.
TEST_F(BatchAppend, EveryCutLeavesAllOrNoneOfTheBatch) {
    const std::string start = fixture(3);
    {
        RecordStore db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(db.appendRecords(rows(100, kMany)));
    }
    const std::string whole = readBytes(path);
    auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        RecordStore db;
        ASSERT_TRUE(db.open(path));
        const int32_t count = db.recordCount();
        db.close();
        const std::string after = readBytes(path);
        ASSERT_TRUE(count == 3 || count == 3 + kMany) << count;
        const std::string& expected = count == 3 ? start : whole;
        // Serials, counts and every counted record as the complete batch or the start left them.
        EXPECT_EQ(after.substr(16, 8), expected.substr(16, 8));
        EXPECT_EQ(after.size(), expected.size());
        EXPECT_TRUE(after == expected) << "records differ";
    };
    auto cut = [&](const testsupport::FaultPlan& plan) {
        writeBytes(path, start);
        auto faults = std::make_shared<testsupport::FaultFileAccess>();
        RecordStore db(faults);
        EXPECT_TRUE(db.open(path));
        faults->setPlan(plan);
        db.appendRecords(rows(100, kMany));
        return faults->counts().faults > 0;
    };
    for (int k = 0;; ++k) {
        testsupport::FaultPlan kill;
        kill.stopMutationsAfter = k;
        if (!cut(kill)) break;
        check("killed after " + std::to_string(k) + " mutations");
        kill.tornBytes = 299 * 100 + 17;
        cut(kill);
        check("killed inside mutation " + std::to_string(k));
        testsupport::FaultPlan fail;
        fail.failWriteAt = k;
        cut(fail);
        check("write " + std::to_string(k) + " failed");
        testsupport::FaultPlan failSync;
        failSync.failSyncAt = k;
        cut(failSync);
        check("flush " + std::to_string(k) + " failed");
    }
}

// For a carried mark, a batch is one write: one wait for the clock's tick, one count.
TEST(BatchAppendMark, ABatchIsOneCarriedWrite) {
    constexpr int kTickMs = 10;
    const std::string path = "/m/Database.edb";
    auto memory = std::make_shared<testsupport::MemoryFileAccess>();
    memory->put(path, databaseHeader(ledgerFields(), kLedgerLength, 0, 49));
    RecordStore db{std::make_shared<testsupport::TickingFileAccess>(memory, kTickMs)};
    ASSERT_TRUE(db.open(path));
    memory->sleepMs(kTickMs);
    ReadMark mark;
    const int fields[] = {1};
    ASSERT_TRUE(db.readRecords(
        fields, [](const RecordView&) { return true; }, mark));
    db.carryAcrossWrites(mark);
    const int64_t start = memory->nowMs();
    ASSERT_TRUE(db.appendRecords(rows(0, 50)));
    EXPECT_LT(memory->nowMs() - start, 2 * kTickMs);
    EXPECT_EQ(db.carriedMark().writes, 1u);
    EXPECT_TRUE(db.unchangedSince(db.carriedMark()));
    db.stopCarrying();
}

}  // namespace
