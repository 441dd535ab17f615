// The store's change check through the file seam's layers: a read's mark holds while nothing
// changes, and every kind of change, a failed read and a reopen break it. (The real files and a
// second process are in the ledger's index tests.)

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "store/record_store.h"
#include "tests/store/test_files.h"
#include "testsupport/fault_file_access.h"
#include "testsupport/memory_file_access.h"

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

}  // namespace
