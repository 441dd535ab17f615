// The store's change check through the file seam's layers: a read's mark holds while nothing
// changes, and every kind of change, a failed read and a reopen break it; a mark carried across
// the store's own writes holds after them only when it held before and the write succeeded, and
// a group of them waits out the clock's tick once for all.
// (The real files and a second process are in the ledger's index tests.)

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "store/format.h"
#include "store/record_store.h"
#include "tests/store/test_files.h"
#include "testsupport/fault_file_access.h"
#include "testsupport/forwarding_file_access.h"
#include "testsupport/memory_file_access.h"
#include "testsupport/ticking_file_access.h"

using namespace store;
using namespace store_test;

namespace {

constexpr char kPath[] = "/m/Database.edb";

class ChangeCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        memory->put(kPath, databaseHeader(smallFields(), kSmallLength, 2, 3) +
                               smallRecord(1, 10, "a") + smallRecord(2, 20, "b"));
        ASSERT_TRUE(store.open(kPath));
        ASSERT_TRUE(other.open(kPath));
    }

    bool readAll(ReadMark& mark) {
        static constexpr std::array<int, 2> kFields{1, 2};
        return store.readRecords(
            kFields, [](const RecordView&) { return true; }, mark);
    }

    std::shared_ptr<testsupport::MemoryFileAccess> memory =
        std::make_shared<testsupport::MemoryFileAccess>();
    std::shared_ptr<testsupport::FaultFileAccess> faults =
        std::make_shared<testsupport::FaultFileAccess>(memory);
    RecordStore store{faults};
    RecordStore other{memory};  // another instance on the same bytes
};

TEST_F(ChangeCheck, EveryChangeBreaksTheMarkOfTheReadBeforeIt) {
    struct Case {
        const char* name;
        std::function<bool(RecordStore&)> change;
    };
    const Case cases[] = {
        {"a field rewritten in place",
         [](RecordStore& s) { return s.goTo(2) && s.writeField(1, StoreValue::ofInt(21)); }},
        {"a record appended",
         [](RecordStore& s) {
             return s.appendRecord({StoreValue::ofInt(30), StoreValue::ofText("c")});
         }},
        {"a record marked", [](RecordStore& s) { return s.goTo(1) && s.markDeleted(); }},
        {"the marked records purged", [](RecordStore& s) { return s.purgeDeleted(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadMark mark;
        ASSERT_TRUE(readAll(mark));
        EXPECT_TRUE(store.unchangedSince(mark));
        ASSERT_TRUE(c.change(other));
        EXPECT_FALSE(store.unchangedSince(mark));
    }
}

TEST_F(ChangeCheck, AReadThatFailsOrStopsEarlyVouchesForNothing) {
    ReadMark mark;
    testsupport::FaultPlan plan;
    plan.failReadAt = 0;
    faults->setPlan(plan);
    EXPECT_FALSE(readAll(mark));
    EXPECT_EQ(mark.open, 0u);
    EXPECT_FALSE(store.unchangedSince(mark));

    faults->setPlan({});
    static constexpr std::array<int, 1> kField{1};
    EXPECT_TRUE(store.readRecords(
        kField, [](const RecordView&) { return false; }, mark));
    EXPECT_FALSE(store.unchangedSince(mark));
}

TEST_F(ChangeCheck, AReopenIsAChangeEvenOfTheSameBytes) {
    ReadMark mark;
    ASSERT_TRUE(readAll(mark));
    ASSERT_TRUE(store.unchangedSince(mark));
    store.close();
    EXPECT_FALSE(store.unchangedSince(mark));
    ASSERT_TRUE(store.open(kPath));
    EXPECT_FALSE(store.unchangedSince(mark));
}

// The store's own mutating operations, each after what puts the cursor and the file ready.
struct OwnWrite {
    const char* name;
    std::function<bool(RecordStore&)> prepare;
    std::function<bool(RecordStore&)> write;
};

std::vector<OwnWrite> ownWrites() {
    auto onFirst = [](RecordStore& s) { return s.goTo(1); };
    auto onSecond = [](RecordStore& s) { return s.goTo(2); };
    return {
        {"writeField", onSecond,
         [](RecordStore& s) { return s.writeField(1, StoreValue::ofInt(21)); }},
        {"writeFieldIf", onSecond,
         [](RecordStore& s) { return s.writeFieldIf(1, StoreValue::ofInt(21), 2); }},
        {"appendRecord", onFirst,
         [](RecordStore& s) {
             return s.appendRecord({StoreValue::ofInt(30), StoreValue::ofText("c")});
         }},
        {"markDeleted", onFirst, [](RecordStore& s) { return s.markDeleted(); }},
        {"markDeletedIf", onFirst, [](RecordStore& s) { return s.markDeletedIf(1); }},
        {"purgeDeleted", [](RecordStore& s) { return s.goTo(1) && s.markDeleted(); },
         [](RecordStore& s) { return s.purgeDeleted(); }},
    };
}

class CarriedMark : public ChangeCheck {
  protected:
    // The two records again, both stores reopened, `w` prepared, and `mark` read after that.
    void startOver(const OwnWrite& w) {
        store.stopCarrying();
        store.close();
        other.close();
        faults->setPlan({});
        SetUp();
        ASSERT_TRUE(w.prepare(store));
        ASSERT_TRUE(readAll(mark));
        ASSERT_TRUE(store.unchangedSince(mark));
    }

    ReadMark mark;
};

TEST_F(CarriedMark, AnOwnWriteLeavesTheMarkVouchingForTheFileAsItIsNow) {
    for (const OwnWrite& w : ownWrites()) {
        SCOPED_TRACE(w.name);
        startOver(w);
        store.carryAcrossWrites(mark);
        ASSERT_TRUE(w.write(store));
        EXPECT_TRUE(store.unchangedSince(store.carriedMark()));
        // The carried stamp is the one a read of the file now takes.
        ReadMark fresh;
        ASSERT_TRUE(readAll(fresh));
        EXPECT_TRUE(fresh.stamp.sameVersion(store.carriedMark().stamp));
        // and another instance's write after it still breaks it.
        ASSERT_TRUE(other.goTo(1) && other.writeField(1, StoreValue::ofInt(11)));
        EXPECT_FALSE(store.unchangedSince(store.carriedMark()));
    }
}

TEST_F(CarriedMark, AnOwnWriteAfterAnotherInstancesDropsTheMark) {
    for (const OwnWrite& w : ownWrites()) {
        SCOPED_TRACE(w.name);
        startOver(w);
        store.carryAcrossWrites(mark);
        // The other instance's append is not this store's to vouch for, even after its own
        // write succeeds.
        ASSERT_TRUE(other.appendRecord({StoreValue::ofInt(40), StoreValue::ofText("d")}));
        ASSERT_TRUE(w.write(store));
        EXPECT_EQ(store.carriedMark().open, 0u);
        EXPECT_FALSE(store.unchangedSince(store.carriedMark()));
    }
}

TEST_F(CarriedMark, AFailedOwnWriteDropsTheMarkAndReportsAsWithoutOne) {
    testsupport::FaultPlan failWrite;
    failWrite.failWriteAt = 0;
    for (const OwnWrite& w : ownWrites()) {
        SCOPED_TRACE(w.name);
        startOver(w);
        faults->setPlan(failWrite);
        ASSERT_FALSE(w.write(store));
        const int32_t uncarried = RecordStore::lastError();

        startOver(w);
        store.carryAcrossWrites(mark);
        faults->setPlan(failWrite);
        EXPECT_FALSE(w.write(store));
        EXPECT_EQ(RecordStore::lastError(), uncarried);
        EXPECT_EQ(store.carriedMark().open, 0u);
        EXPECT_FALSE(store.unchangedSince(store.carriedMark()));
    }
}

TEST_F(CarriedMark, WithoutAMarkThatHoldsTheWritesTakeTheirLocksAsBefore) {
    for (const OwnWrite& w : ownWrites()) {
        SCOPED_TRACE(w.name);
        startOver(w);
        faults->setPlan({});
        ASSERT_TRUE(w.write(store));
        const int uncarried = faults->counts().locks;

        // A mark dropped already takes no whole-file lock: the record and header locks stay
        // those a fault plan numbers.
        startOver(w);
        store.carryAcrossWrites(mark);
        store.dropCarriedMark();
        faults->setPlan({});
        ASSERT_TRUE(w.write(store));
        EXPECT_EQ(faults->counts().locks, uncarried);

        // A held one takes the whole file once, and the write's own locks inside it touch no file.
        startOver(w);
        store.carryAcrossWrites(mark);
        faults->setPlan({});
        ASSERT_TRUE(w.write(store));
        EXPECT_EQ(faults->counts().locks, 1);
    }
}

// Files whose stamps say "racy" for the next `racyStamps` stamps.
class RacyFiles : public testsupport::ForwardingFileAccess {
  public:
    using ForwardingFileAccess::ForwardingFileAccess;
    int racyStamps = 0;

  protected:
    std::unique_ptr<store::File> wrap(std::unique_ptr<store::File> file) override {
        return std::make_unique<RacyFile>(std::move(file), *this);
    }

  private:
    class RacyFile : public testsupport::ForwardingFile {
      public:
        RacyFile(std::unique_ptr<store::File> inner, RacyFiles& files)
            : ForwardingFile(std::move(inner)), files_(files) {}
        store::Status stamp(FileStamp& out) override {
            store::Status s = inner_->stamp(out);
            if (files_.racyStamps > 0) {
                --files_.racyStamps;
                out.racy = true;
            }
            return s;
        }

      private:
        RacyFiles& files_;
    };
};

TEST(CarriedMarkClock, TheWriteWaitsOutARacyStampButNotForLong) {
    auto memory = std::make_shared<testsupport::MemoryFileAccess>();
    memory->put(kPath, databaseHeader(smallFields(), kSmallLength, 1, 2) + smallRecord(1, 10, "a"));
    auto racy = std::make_shared<RacyFiles>(memory);
    RecordStore store{racy};
    ASSERT_TRUE(store.open(kPath));
    static constexpr std::array<int, 1> kField{1};
    auto write = [&] { return store.goTo(1) && store.writeField(1, StoreValue::ofInt(12)); };

    struct Case {
        int racyStamps;  // after the check before the write
        bool kept;
    };
    // A stamp racy for a few ms is waited out; one racy for good (whole-second time stamps) is
    // given up on within the bound.
    for (const Case c : {Case{3, true}, Case{1000, false}}) {
        SCOPED_TRACE(c.racyStamps);
        ReadMark mark;
        ASSERT_TRUE(store.readRecords(
            kField, [](const RecordView&) { return true; }, mark));
        store.carryAcrossWrites(mark);
        const int64_t start = memory->nowMs();
        racy->racyStamps = c.racyStamps + 1;  // the check before the write sees one too
        ASSERT_TRUE(write());
        EXPECT_EQ(store.unchangedSince(store.carriedMark()), c.kept);
        EXPECT_LE(memory->nowMs() - start, kCarryWaitMs + 5);
        if (c.kept) {
            EXPECT_GT(memory->nowMs(), start);
        }
        racy->racyStamps = 0;
        store.stopCarrying();
    }
}

// A carried mark over files whose stamps stay racy for a tick after each write.
class WriteGroups : public ::testing::Test {
  protected:
    static constexpr int kTickMs = 10;

    void SetUp() override {
        memory->put(kPath, databaseHeader(smallFields(), kSmallLength, 2, 3) +
                               smallRecord(1, 10, "a") + smallRecord(2, 20, "b"));
        ASSERT_TRUE(store.open(kPath));
        ASSERT_TRUE(other.open(kPath));
        readMark();
        store.carryAcrossWrites(mark);
        ASSERT_TRUE(store.goTo(2));
        faults->setPlan({});
        start = memory->nowMs();
    }
    void TearDown() override { store.stopCarrying(); }

    // Reads the file into `mark` once the last write is a tick old.
    void readMark() {
        memory->sleepMs(kTickMs);
        static constexpr std::array<int, 2> kFields{1, 2};
        ASSERT_TRUE(store.readRecords(
            kFields, [](const RecordView&) { return true; }, mark));
        ASSERT_TRUE(store.unchangedSince(mark));
    }
    bool write(int value) { return store.writeField(1, StoreValue::ofInt(value)); }
    int64_t waited() const { return memory->nowMs() - start; }

    std::shared_ptr<testsupport::MemoryFileAccess> memory =
        std::make_shared<testsupport::MemoryFileAccess>();
    std::shared_ptr<testsupport::FaultFileAccess> faults =
        std::make_shared<testsupport::FaultFileAccess>(
            std::make_shared<testsupport::TickingFileAccess>(memory, kTickMs));
    RecordStore store{faults};
    RecordStore other{memory};  // another instance on the same bytes
    ReadMark mark;
    int64_t start = 0;
};

TEST_F(WriteGroups, WritesGroupedWaitOutTheTickOnceAndTheMarkVouchesForTheFileAfter) {
    struct Case {
        const char* name;
        std::function<bool(RecordStore&)> writes;  // four writes of the second record
        int ticks;                                 // waited out
        int locks;                                 // taken on the file
    };
    auto fourWrites = [](RecordStore& s) {
        bool ok = true;
        for (int v : {21, 22, 23, 24}) ok = ok && s.writeField(1, StoreValue::ofInt(v));
        return ok;
    };
    const Case cases[] = {
        {"one by one", fourWrites, 4, 4},
        {"in a group",
         [&](RecordStore& s) {
             RecordStore::WriteGroup group(s);
             return fourWrites(s);
         },
         1, 1},
        {"in a group inside a group, each with writes",
         [&](RecordStore& s) {
             RecordStore::WriteGroup outer(s);
             bool ok = s.writeField(2, StoreValue::ofText("x"));
             {
                 RecordStore::WriteGroup inner(s);
                 ok = ok && fourWrites(s);
             }
             return ok && s.writeField(2, StoreValue::ofText("y"));
         },
         1, 1},
        {"a mark and its purge in a group",
         [&](RecordStore& s) {
             RecordStore::WriteGroup group(s);
             return s.markDeletedIf(2) && s.purgeDeleted();
         },
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        store.close();
        other.close();
        SetUp();
        ASSERT_TRUE(c.writes(store));
        EXPECT_GE(waited(), c.ticks * kTickMs);
        EXPECT_LT(waited(), (c.ticks + 1) * kTickMs);
        EXPECT_EQ(faults->counts().locks, c.locks);
        EXPECT_EQ(RecordStore::lastError(), 0);
        // The carried stamp is the one a read of the file now takes, and another instance's
        // write after the group still breaks it.
        EXPECT_TRUE(store.unchangedSince(store.carriedMark()));
        ReadMark fresh;
        static constexpr std::array<int, 1> kField{1};
        ASSERT_TRUE(store.readRecords(
            kField, [](const RecordView&) { return true; }, fresh));
        EXPECT_TRUE(fresh.stamp.sameVersion(store.carriedMark().stamp));
        ASSERT_TRUE(other.goTo(1) && other.writeField(1, StoreValue::ofInt(11)));
        EXPECT_FALSE(store.unchangedSince(store.carriedMark()));
    }
}

TEST_F(WriteGroups, AFailedWriteDropsTheMarkAndTheGroupsLaterWritesAreMadeAsWithoutOne) {
    testsupport::FaultPlan plan;
    plan.failWriteAt = 1;
    faults->setPlan(plan);
    {
        RecordStore::WriteGroup group(store);
        ASSERT_TRUE(write(21));
        EXPECT_FALSE(write(22));
        EXPECT_EQ(RecordStore::lastError(), code(Status::DiskFull));
        EXPECT_EQ(store.carriedMark().open, 0u);
        EXPECT_TRUE(write(23));
    }
    EXPECT_EQ(store.carriedMark().open, 0u);
    EXPECT_FALSE(store.unchangedSince(store.carriedMark()));
    // The whole file for the group, then the last write's own record lock, and no wait.
    EXPECT_EQ(faults->counts().locks, 2);
    EXPECT_EQ(waited(), 0);
    EXPECT_EQ(store.readField(1).integer, 23);
}

TEST_F(WriteGroups, AGroupWithoutAMarkThatHoldsWritesAsWithoutOne) {
    struct Case {
        const char* name;
        std::function<void()> before;
        int locks;  // taken on the file
    };
    const Case cases[] = {
        // The whole file for the check that finds the mark stale, released at once.
        {"another instance wrote since the read",
         [this] { ASSERT_TRUE(other.goTo(1) && other.writeField(1, StoreValue::ofInt(11))); }, 3},
        {"the mark was dropped", [this] { store.dropCarriedMark(); }, 2},
        {"no mark is carried", [this] { store.stopCarrying(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        store.close();
        other.close();
        SetUp();
        c.before();
        faults->setPlan({});
        {
            RecordStore::WriteGroup group(store);
            ASSERT_TRUE(write(21));
            ASSERT_TRUE(write(22));
        }
        // Each write takes its record's lock, as without a group.
        EXPECT_EQ(faults->counts().locks, c.locks);
        EXPECT_EQ(waited(), 0);
        EXPECT_FALSE(store.unchangedSince(store.carriedMark()));
    }
}

TEST_F(WriteGroups, WhatEndsTheGroupsHoldInsideItLeavesTheLocksBalanced) {
    struct Case {
        const char* name;
        std::function<void()> inside;
    };
    ReadMark another;
    const Case cases[] = {
        {"the store closed and opened again",
         [this] {
             store.close();
             ASSERT_TRUE(store.open(kPath));
             ASSERT_TRUE(store.goTo(2));
         }},
        {"the mark dropped", [this] { store.dropCarriedMark(); }},
        {"another mark carried", [this, &another] { store.carryAcrossWrites(another); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        store.close();
        other.close();
        SetUp();
        {
            RecordStore::WriteGroup group(store);
            ASSERT_TRUE(write(21));
            c.inside();
            EXPECT_EQ(store.carriedMark().open, 0u);
            // The group's later write takes its own record lock.
            faults->setPlan({});
            ASSERT_TRUE(write(22));
            EXPECT_EQ(faults->counts().locks, 1);
        }
        EXPECT_EQ(store.carriedMark().open, 0u);
        // Nothing of the group is held any more: a read takes the whole file from the file,
        // and a mark carried afterwards holds across a write again.
        faults->setPlan({});
        readMark();
        EXPECT_EQ(faults->counts().locks, 1);
        store.carryAcrossWrites(mark);
        ASSERT_TRUE(write(23));
        EXPECT_TRUE(store.unchangedSince(store.carriedMark()));
    }
}

// Files whose release of the whole-file lock fails while `failing` is set.
class UnlockFailingFiles : public testsupport::ForwardingFileAccess {
  public:
    using ForwardingFileAccess::ForwardingFileAccess;
    bool failing = false;

  protected:
    std::unique_ptr<store::File> wrap(std::unique_ptr<store::File> file) override {
        return std::make_unique<File>(std::move(file), *this);
    }

  private:
    class File : public testsupport::ForwardingFile {
      public:
        File(std::unique_ptr<store::File> inner, UnlockFailingFiles& files)
            : ForwardingFile(std::move(inner)), files_(files) {}
        store::Status unlock(int64_t offset, int64_t length) override {
            store::Status s = inner_->unlock(offset, length);
            return files_.failing && length == format::kWholeFileLockLength
                       ? store::Status::LockViolation
                       : s;
        }

      private:
        UnlockFailingFiles& files_;
    };
};

TEST(WriteGroupRelease, AGroupWhoseLockIsNotReleasedDropsItsMarkAndKeepsItsWritesResult) {
    auto memory = std::make_shared<testsupport::MemoryFileAccess>();
    memory->put(kPath, databaseHeader(smallFields(), kSmallLength, 1, 2) + smallRecord(1, 10, "a"));
    auto files = std::make_shared<UnlockFailingFiles>(memory);
    RecordStore store{files};
    ASSERT_TRUE(store.open(kPath));
    ReadMark mark;
    static constexpr std::array<int, 1> kField{1};
    ASSERT_TRUE(store.readRecords(
        kField, [](const RecordView&) { return true; }, mark));
    store.carryAcrossWrites(mark);
    ASSERT_TRUE(store.goTo(1));
    files->failing = true;
    {
        RecordStore::WriteGroup group(store);
        ASSERT_TRUE(store.writeField(1, StoreValue::ofInt(11)));
        ASSERT_TRUE(store.writeField(2, StoreValue::ofText("b")));
    }
    files->failing = false;
    EXPECT_EQ(RecordStore::lastError(), 0);
    EXPECT_EQ(store.carriedMark().open, 0u);
    EXPECT_FALSE(store.unchangedSince(store.carriedMark()));
    store.stopCarrying();
}

}  // namespace
