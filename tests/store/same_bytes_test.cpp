// A database made by a fixed script of the store's verbs is the same file, byte for byte, on
// every system the store is built for: the file's length and hash are written here, and the
// Windows build runs this test too (make win-test).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "store/record_store.h"
#include "test_files.h"

namespace store {
namespace {

using namespace store_test;

uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

TEST(SameBytes, AFixedScriptWritesTheSameFileOnEverySystem) {
    ScratchDir dir;
    const std::string path = dir.path("Database.edb");
    writeBytes(path, databaseHeader(ledgerFields(), kLedgerLength));
    {
        RecordStore db;
        ASSERT_TRUE(db.open(path));
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(db.appendRecord(ledgerValues(i)));
        // GBK texts, a real of many digits and a negative one, written in place.
        ASSERT_TRUE(db.goTo(5));
        ASSERT_TRUE(db.writeField(6, StoreValue::ofText("\xb2\xcd\xd2\xfb \xce\xe7\xb7\xb9")));
        ASSERT_TRUE(db.writeField(7, StoreValue::ofFloat(1234567.875f)));
        ASSERT_TRUE(db.goTo(6));
        ASSERT_TRUE(db.writeField(7, StoreValue::ofFloat(-0.1f)));
        // Deleted records, and a purge that moves the rest up.
        ASSERT_TRUE(db.goTo(7));
        ASSERT_TRUE(db.markDeleted());
        ASSERT_TRUE(db.goTo(20));
        ASSERT_TRUE(db.markDeleted());
        ASSERT_TRUE(db.purgeDeleted());
        ASSERT_TRUE(db.appendRecord(ledgerValues(99)));
        db.close();
    }
    const std::string bytes = readBytes(path);
    EXPECT_EQ(bytes.size(), 12425u);
    EXPECT_EQ(fnv1a(bytes), 11444573796610677509u);
}

}  // namespace
}  // namespace store
