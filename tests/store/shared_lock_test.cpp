// Shared byte-range locks between opens of one file, the instance byte past every lock of the
// store, and the copy of the whole file under the whole-file lock.

#include <gtest/gtest.h>

#include "store/format.h"
#include "store/record_store.h"
#include "test_files.h"
#include "testsupport/fault_file_access.h"

using namespace store;
using namespace testsupport;
using namespace store_test;

namespace {

class SharedLocks : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.path("t.edb");
        writeBytes(path, databaseHeader(smallFields(), kSmallLength, 0, 1));
        for (auto* f : {&a, &b, &c})
            ASSERT_EQ(systemFileAccess()->open(path, true, *f), Status::Ok);
    }
    static constexpr int64_t kAt = format::kInstanceLockOffset;
    static constexpr int64_t kLen = format::kInstanceLockLength;
    ScratchDir dir;
    std::string path;
    std::unique_ptr<File> a, b, c;  // three opens, as three programs hold the file
};

TEST_F(SharedLocks, ManyOpensShareTheRangeAndNoneTakesItWhileOthersShare) {
    ASSERT_EQ(a->lockShared(kAt, kLen), Status::Ok);
    ASSERT_EQ(b->lockShared(kAt, kLen), Status::Ok);
    EXPECT_EQ(c->lock(kAt, kLen), Status::LockViolation);
    // Turning a shared lock exclusive fails while another open shares it, and keeps it shared.
    EXPECT_EQ(a->lock(kAt, kLen), Status::LockViolation);
    EXPECT_EQ(c->lock(kAt, kLen), Status::LockViolation);
    ASSERT_EQ(b->unlock(kAt, kLen), Status::Ok);
    EXPECT_EQ(c->lock(kAt, kLen), Status::LockViolation);  // a still shares it
    ASSERT_EQ(a->lock(kAt, kLen), Status::Ok);             // the last sharer turns it exclusive
    EXPECT_EQ(b->lockShared(kAt, kLen), Status::LockViolation);
    ASSERT_EQ(a->lockShared(kAt, kLen), Status::Ok);  // and back
    EXPECT_EQ(b->lockShared(kAt, kLen), Status::Ok);
    // A closed open lets go of its share.
    b.reset();
    a.reset();
    EXPECT_EQ(c->lock(kAt, kLen), Status::Ok);
}

TEST_F(SharedLocks, TheInstanceByteIsOutsideEveryLockOfTheStore) {
    ASSERT_EQ(a->lock(kAt, kLen), Status::Ok);  // held exclusively, as a restore holds it
    RecordStore db;
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(db.appendRecord({StoreValue::ofInt(5), StoreValue::ofText("x")}));
    db.goToFirst();
    ASSERT_TRUE(db.markDeleted());
    EXPECT_TRUE(db.purgeDeleted());
    std::string copy;
    EXPECT_TRUE(db.copyWholeFile(copy, 1 << 20));
    // And the other way round: the whole-file range leaves the instance byte alone.
    EXPECT_EQ(b->lock(format::kWholeFileLockOffset, format::kWholeFileLockLength), Status::Ok);
    EXPECT_EQ(b->lock(kAt, kLen), Status::LockViolation);
}

TEST_F(SharedLocks, AWholeFileCopyIsTheFileAsItIsAndWaitsForNoWriterForGood) {
    auto faults = std::make_shared<FaultFileAccess>();
    faults->setVirtualClock(true);
    RecordStore db(faults);
    ASSERT_TRUE(db.open(path));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(db.appendRecord({StoreValue::ofInt(i), StoreValue::ofText("x")}));
    }
    std::string copy = "stale";
    ASSERT_TRUE(db.copyWholeFile(copy, 1 << 20));
    EXPECT_EQ(copy, readBytes(path));
    EXPECT_FALSE(db.copyWholeFile(copy, 100));
    EXPECT_EQ(RecordStore::lastError(), code(Status::NoMemory));
    EXPECT_TRUE(copy.empty());
    // Another instance in the middle of a purge: no copy of a half-moved file is taken.
    ASSERT_EQ(a->lock(format::kWholeFileLockOffset, format::kWholeFileLockLength), Status::Ok);
    copy = "stale";
    EXPECT_FALSE(db.copyWholeFile(copy, 1 << 20));
    EXPECT_EQ(RecordStore::lastError(), code(Status::LockViolation));
    EXPECT_TRUE(copy.empty());
    ASSERT_EQ(a->unlock(format::kWholeFileLockOffset, format::kWholeFileLockLength), Status::Ok);
    EXPECT_TRUE(db.copyWholeFile(copy, 1 << 20));
}

// A copy handed out piece by piece, as a backup writes it, is the file byte for byte; a piece
// that cannot be written ends the copy with its reason and lets go of the file.
TEST_F(SharedLocks, APieceByPieceCopyIsTheFileAndStopsAtTheFirstFailedPiece) {
    RecordStore db;
    ASSERT_TRUE(db.open(path));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(db.appendRecord({StoreValue::ofInt(i), StoreValue::ofText("x")}));
    }
    const std::string file = readBytes(path);
    for (size_t piece : {size_t{1}, size_t{7}, file.size(), file.size() + 1}) {
        SCOPED_TRACE(piece);
        std::string copy;
        size_t pieces = 0;
        ASSERT_TRUE(db.copyWholeFile(
            [&](std::string_view chunk) {
                EXPECT_LE(chunk.size(), piece);
                copy.append(chunk);
                ++pieces;
                return Status::Ok;
            },
            piece));
        EXPECT_EQ(copy, file);
        EXPECT_EQ(pieces, (file.size() + piece - 1) / piece);
    }
    size_t written = 0;
    EXPECT_FALSE(db.copyWholeFile(
        [&](std::string_view chunk) {
            written += chunk.size();
            return written > 20 ? Status::DiskFull : Status::Ok;
        },
        10));
    EXPECT_EQ(RecordStore::lastError(), code(Status::DiskFull));
    EXPECT_EQ(written, 30u);
    EXPECT_EQ(b->lock(format::kWholeFileLockOffset, format::kWholeFileLockLength), Status::Ok);
}

// The copy a backup makes while the ledger stays in use: the file is free between its pieces,
// and a write that got in between makes it no copy (changed), never a mix of two moments.
TEST_F(SharedLocks, ACopyBetweenWritesLetsWritersInAndRefusesAFileThatChanged) {
    RecordStore db;
    ASSERT_TRUE(db.open(path));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(db.appendRecord({StoreValue::ofInt(i), StoreValue::ofText("x")}));
    }
    const std::string file = readBytes(path);
    std::string copy;
    bool changed = true;
    ASSERT_TRUE(db.copyWholeFileBetweenWrites(
        [&](std::string_view chunk) {
            copy.append(chunk);
            // Between pieces another program takes the whole file, and lets it go.
            EXPECT_EQ(b->lock(format::kWholeFileLockOffset, format::kWholeFileLockLength),
                      Status::Ok);
            EXPECT_EQ(b->unlock(format::kWholeFileLockOffset, format::kWholeFileLockLength),
                      Status::Ok);
            return Status::Ok;
        },
        changed, 16));
    EXPECT_FALSE(changed);
    EXPECT_EQ(copy, file);

    // Another instance appends while the first piece is being written.
    RecordStore other;
    ASSERT_TRUE(other.open(path));
    int pieces = 0;
    EXPECT_FALSE(db.copyWholeFileBetweenWrites(
        [&](std::string_view) {
            if (++pieces == 1) {
                EXPECT_TRUE(other.appendRecord({StoreValue::ofInt(9), StoreValue::ofText("y")}));
            }
            return Status::Ok;
        },
        changed, 16));
    EXPECT_TRUE(changed);
    EXPECT_EQ(RecordStore::lastError(), 0);
    EXPECT_EQ(pieces, 1);
    // A piece that cannot be written ends it with its reason, not as a change.
    EXPECT_FALSE(db.copyWholeFileBetweenWrites([](std::string_view) { return Status::DiskFull; },
                                               changed, 16));
    EXPECT_FALSE(changed);
    EXPECT_EQ(RecordStore::lastError(), code(Status::DiskFull));
    other.close();
    EXPECT_EQ(b->lock(format::kWholeFileLockOffset, format::kWholeFileLockLength), Status::Ok);
}

}  // namespace
