// Many records deleted as one change: what marking and purging them one by one leaves, nothing
// written when one of them is not there as expected, and all or none of them gone at every cut
// point.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "test_files.h"
#include "testsupport/fault_file_access.h"

using namespace store;
using namespace store_test;

namespace {

// Each test builds its ledger afresh in a scratch folder; `fixture` writes it through the store,
// and `liveSerials` reads back what a later open finds.
class BatchDelete : public ::testing::Test {
  protected:
    // A ledger of `n` records; returns their serials in store order.
    std::vector<int32_t> fixture(int n) {
        // An empty ledger whose next serial is 49, so the appended records get their serials
        // counting up from there.
        writeBytes(path, databaseHeader(ledgerFields(), kLedgerLength, 0, 49));
        RecordStore db;
        EXPECT_TRUE(db.open(path));
        std::vector<int32_t> serials;
        for (int i = 0; i < n; ++i) {
            int32_t s = 0;
            EXPECT_TRUE(db.appendRecord(ledgerValues(i), &s));
            serials.push_back(s);
        }
        return serials;
    }
    // Opens a store of its own, so the set reflects what is on disk and not what the fixture's
    // store holds; records marked deleted but not yet purged are left out.
    std::set<int32_t> liveSerials() {
        RecordStore db;
        EXPECT_TRUE(db.open(path));
        std::set<int32_t> out;
        const int fields[] = {1};
        EXPECT_TRUE(db.readRecords(fields, [&](const RecordView& r) {
            if (!r.isDeleted()) out.insert(r.serial());
            return true;
        }));
        return out;
    }

    ScratchDir dir;
    std::string path = dir.path("batch.edb");
};

TEST_F(BatchDelete, LeavesTheFileAsMarkingAndPurgingOneByOneDoes) {
    const std::vector<int32_t> serials = fixture(20);
    const std::string start = readBytes(path);
    // Out of store order on purpose, so the batch cannot lean on its serials being sorted.
    const std::vector<int32_t> gone = {serials[3], serials[15], serials[7], serials[19]};
    {
        RecordStore db;
        ASSERT_TRUE(db.open(path));
        for (int32_t s : gone) {
            // A linear search by position: goTo fails past the last record and ends it, and
            // marking does not move records, so positions stay valid until the purge.
            for (int32_t i = 1; db.goTo(i); ++i) {
                if (db.currentSerial() == s) {
                    ASSERT_TRUE(db.markDeleted());
                    break;
                }
            }
        }
        // One purge after all four marks, so the batch must match a single purge of four marked
        // records.
        ASSERT_TRUE(db.purgeDeleted());
    }
    const std::string oneByOne = readBytes(path);
    // The batch starts from the same bytes the one-by-one route started from.
    writeBytes(path, start);
    RecordStore db;
    ASSERT_TRUE(db.open(path));
    int32_t deleted = 0;
    ASSERT_TRUE(db.deleteRecords(gone, RecordStore::Missing::Refuse, {}, &deleted));
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(db.recordCount(), 16);
    db.close();
    // Compared with EXPECT_TRUE so a mismatch does not print two whole files.
    EXPECT_TRUE(readBytes(path) == oneByOne);
}

TEST_F(BatchDelete, ARecordNotThereAsExpectedDeletesNoneOrIsPassedOver) {
    const std::vector<int32_t> serials = fixture(10);
    const std::string start = readBytes(path);
    // Beyond every serial the fixture handed out, so no record holds it.
    const int32_t absent = serials.back() + 100;
    struct Case {
        const char* what;
        std::vector<int32_t> serials;
        RecordStore::Missing missing;
        bool refuseSecond;  // `holds` turns down the record of serials[1]
        bool ok;
        int32_t deleted;
    };
    const std::vector<Case> cases = {
        {"a serial no record holds",
         {serials[1], absent},
         RecordStore::Missing::Refuse,
         false,
         false,
         0},
        {"a record that holds other fields now",
         {serials[0], serials[1]},
         RecordStore::Missing::Refuse,
         true,
         false,
         0},
        {"no live serial at all", {absent}, RecordStore::Missing::Refuse, false, false, 0},
        {"a missing one passed over",
         {serials[1], absent},
         RecordStore::Missing::Skip,
         false,
         true,
         1},
        {"a turned down one passed over",
         {serials[0], serials[1]},
         RecordStore::Missing::Skip,
         true,
         true,
         1},
        {"nothing to delete", {}, RecordStore::Missing::Refuse, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path, start);
        RecordStore db;
        ASSERT_TRUE(db.open(path));
        int32_t deleted = -1;
        // The `holds` check turns down only the record of serials[1], and only in the cases that
        // ask for it.
        const bool ok = db.deleteRecords(
            c.serials, c.missing,
            [&](const RecordView& r) { return !(c.refuseSecond && r.serial() == serials[1]); },
            &deleted);
        EXPECT_EQ(ok, c.ok);
        // A refused batch reports the same code whether a serial was absent or its record was
        // turned down.
        if (!ok) {
            EXPECT_EQ(RecordStore::lastError(), static_cast<int32_t>(Status::NoCurrentRecord));
        }
        EXPECT_EQ(deleted, c.deleted);
        db.close();
        // The refusing cases and the empty batch must leave every byte as it was, not just the
        // live set.
        if (c.deleted == 0) {
            EXPECT_TRUE(readBytes(path) == start) << "the file was written";
        }
        // With Skip the one live, accepted serial still goes, so 10 - 1 = 9 remain.
        EXPECT_EQ(liveSerials().size(), 10u - static_cast<size_t>(c.deleted));
    }
}

// A kill after each mutation, a failed write and a failed flush at each step: a fresh open finds
// every record of the batch there or none of them, and every other record as it was.
TEST_F(BatchDelete, EveryCutLeavesAllOrNoneOfTheBatch) {
    const std::vector<int32_t> serials = fixture(30);
    const std::string start = readBytes(path);
    const std::set<int32_t> before(serials.begin(), serials.end());
    std::vector<int32_t> gone;
    // Every third serial from index 2: indices 2, 5, …, 29, ten of the thirty.
    for (size_t i = 2; i < serials.size(); i += 3) gone.push_back(serials[i]);
    std::set<int32_t> after = before;
    for (int32_t s : gone) after.erase(s);
    // The plan is set only after the open, so the faults count steps of the delete alone; a plan
    // that fired nothing shows the delete ran past step k.
    auto cut = [&](const testsupport::FaultPlan& plan) {
        writeBytes(path, start);
        auto faults = std::make_shared<testsupport::FaultFileAccess>();
        RecordStore db(faults);
        EXPECT_TRUE(db.open(path));
        faults->setPlan(plan);
        db.deleteRecords(gone);
        return faults->counts().faults > 0;
    };
    // Ends at the first k whose kill fires no fault, that is once the whole batch takes no more
    // than k mutations; each k also fails the k-th write and the k-th flush.
    for (int k = 0;; ++k) {
        testsupport::FaultPlan kill;
        kill.stopMutationsAfter = k;
        if (!cut(kill)) break;
        // Nothing between the two is allowed: a fresh open sees every old record, or every batch
        // record gone.
        std::set<int32_t> live = liveSerials();
        EXPECT_TRUE(live == before || live == after)
            << "killed after " << k << ": " << live.size() << " live";
        testsupport::FaultPlan fail;
        fail.failWriteAt = k;
        cut(fail);
        live = liveSerials();
        EXPECT_TRUE(live == before || live == after) << "write " << k << " failed";
        testsupport::FaultPlan failSync;
        failSync.failSyncAt = k;
        cut(failSync);
        live = liveSerials();
        EXPECT_TRUE(live == before || live == after) << "flush " << k << " failed";
    }
}

}  // namespace
