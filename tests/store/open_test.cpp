// Opening: the header and descriptor checks in their order, the count reconciliation, paths.

#include <gtest/gtest.h>

#include <functional>

#include "store/record_store.h"
#include "test_files.h"
#include "testsupport/forwarding_file_access.h"

using namespace store;
using namespace store_test;

namespace {

// Tests opening a store file. Each test builds a small file with smallFile, whose header count is
// set apart from the records actually written, so the two can disagree. It then changes bytes in
// the header or the field descriptors and checks open's result, RecordStore::lastError and isOpen.
// A refused file, or one opened read-only, must stay byte for byte as written. A writable open may
// rewrite only the record count and cut the file to whole counted records. The last test covers
// empty, missing and suffix-less paths, failed reopens and closing by name.
std::string smallFile(int records, int32_t count, int32_t next = 10) {
    std::string s = databaseHeader(smallFields(), kSmallLength, count, next);
    for (int i = 0; i < records; ++i) {
        std::string rec(kSmallLength, '\0');
        put32(rec, 0, static_cast<uint32_t>(i + 1));
        put32(rec, 4, static_cast<uint32_t>(100 + i));
        rec[8] = 'a' + i;
        s += rec;
    }
    return s;
}

// One change to a valid two-record file, and the code lastError must report after opening it; 0
// means the open succeeds and the store stays open.
struct OpenCase {
    const char* name;
    std::function<void(std::string&)> change;
    int32_t code;
};

TEST(Open, HeaderAndDescriptorChecks) {
    // Offsets of the two field descriptors: the 112-byte header plus the 4-byte field count at 112
    // puts the first at 116, and each descriptor takes 72 bytes. Within one, the cases below touch
    // the name at +0, the type at +20, the offset at +24 and the width at +28.
    const size_t d1 = 116, d2 = 116 + 72;
    // Header words the cases change: version at 4, recordCount at 16, nextSerial at 20,
    // recordLength at 24.
    const std::vector<OpenCase> cases = {
        {"valid", [](std::string&) {}, 0},
        {"header shorter than 112", [](std::string& s) { s.resize(111); }, -22},
        {"magic", [](std::string& s) { s[3] = 'X'; }, -22},
        {"password variant", [](std::string& s) { s[1] = 'C'; }, -78},
        {"recordLength 0", [](std::string& s) { put32(s, 24, 0); }, -22},
        {"recordCount -1", [](std::string& s) { put32(s, 16, static_cast<uint32_t>(-1)); }, -22},
        {"nextSerial 0", [](std::string& s) { put32(s, 20, 0); }, -22},
        {"version too high", [](std::string& s) { put32(s, 4, 0x00010002); }, -23},
        {"version 0", [](std::string& s) { put32(s, 4, 0); }, 0},
        {"bad header before version",
         [](std::string& s) {
             // Both a too-high version and a zero recordLength: the expected -22, not the
             // version's -23, shows the header's own checks run before the version check.
             put32(s, 4, 0x00020000);
             put32(s, 24, 0);
         },
         -22},
        {"fieldCount missing", [](std::string& s) { s.resize(114); }, -22},
        {"fieldCount 0", [](std::string& s) { put32(s, 112, 0); }, -22},
        {"fieldCount -1", [](std::string& s) { put32(s, 112, static_cast<uint32_t>(-1)); }, -22},
        {"descriptors cut short", [](std::string& s) { s.resize(116 + 72 + 71); }, -22},
        {"fieldCount beyond the file", [](std::string& s) { put32(s, 112, 100000000); }, -22},
        {"name of 16 bytes", [=](std::string& s) { s.replace(d1, 16, std::string(16, 'n')); }, 0},
        {"name of 17 bytes", [=](std::string& s) { s.replace(d1, 17, std::string(17, 'n')); }, -22},
        {"type 0", [=](std::string& s) { put32(s, d1 + 20, 0); }, -22},
        {"type 13", [=](std::string& s) { put32(s, d2 + 20, 13); }, -22},
        {"Text width 0", [=](std::string& s) { put32(s, d2 + 28, 0); }, -22},
        {"offset -1", [=](std::string& s) { put32(s, d1 + 24, static_cast<uint32_t>(-1)); }, -22},
        {"field outside the record is not checked", [=](std::string& s) { put32(s, d2 + 24, 500); },
         0},
        {"reserved bytes are not checked",
         [](std::string& s) {
             // Byte 40 of the header and byte 50 of the first descriptor lie outside every checked
             // word, so changing them still opens.
             s[40] = 7;
             s[d1 + 50] = 9;
         },
         0},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.path("t.edb");
        // Two whole records with a matching count, rebuilt for every case so one case's change
        // never carries into the next.
        std::string bytes = smallFile(2, 2);
        c.change(bytes);
        writeBytes(path, bytes);
        RecordStore db;
        // open returns true exactly when the expected code is 0, and sets the per-thread code
        // either way, 0 on success.
        EXPECT_EQ(db.open(path), c.code == 0);
        EXPECT_EQ(RecordStore::lastError(), c.code);
        EXPECT_EQ(db.isOpen(), c.code == 0);
        if (c.code != 0) {
            EXPECT_EQ(readBytes(path), bytes);
        }  // a refused file is not changed
    }
}

// Forces every open to be read-only, as for a file the user may not write.
class ReadOnlyAccess : public testsupport::ForwardingFileAccess {
  public:
    // A writable open fails with AccessDenied; a read-only one is passed to the wrapped access
    // with writable false. The next test expects most opens to succeed through it, as read-only
    // stores.
    Status open(const store::FilePath& path, bool writable, std::unique_ptr<File>& out) override {
        if (writable) return Status::AccessDenied;
        return inner_->open(path, false, out);
    }
};

TEST(Open, CountIsReconciledWithTheLength) {
    ScratchDir dir;
    std::string path = dir.path("t.edb");
    // Records begin after the 116 bytes of header and field count and the two 72-byte descriptors
    // of smallFields.
    const size_t start = 116 + 72 * 2;
    // countAfter is the count a writable open leaves in the header and in recordCount;
    // readOnlyCode is the code an open through ReadOnlyAccess must give, 0 for success.
    struct Case {
        const char* name;
        int records;
        int32_t count;
        size_t extra;  // bytes of a partial record or of junk after the records
        int32_t countAfter;
        int32_t readOnlyCode;
    } cases[] = {
        {"count 5, 3 records and part of a 4th", 3, 5, 6, 3, -48},
        {"junk after the last counted record", 3, 3, 20, 3, 0},
        // A count lowered by damage: the whole record past it, of a serial already given, is
        // counted again.
        {"a whole record past the count", 3, 2, 0, 3, 0},
        {"a whole record and junk past the count", 3, 2, 20, 3, 0},
        {"exact", 3, 3, 0, 3, 0},
        {"no record area", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // First case: the header says 5, the file holds three records and 6 bytes of a fourth; the
        // read-only open refuses with -48, while the writable open lowers the count to 3 and drops
        // the 6 bytes.
        std::string bytes = smallFile(c.records, c.count) + std::string(c.extra, 'j');
        writeBytes(path, bytes);
        {
            // Scoped so the read-only store is gone before the writable open below.
            RecordStore ro(std::make_shared<ReadOnlyAccess>());
            EXPECT_EQ(ro.open(path), c.readOnlyCode == 0);
            EXPECT_EQ(RecordStore::lastError(), c.readOnlyCode);
            if (ro.isOpen()) {
                // The read-only store keeps the header's count even when more whole records
                // follow, as in the count-2 cases.
                EXPECT_EQ(ro.recordCount(), c.count);
                // The append is refused and the count stays.
                EXPECT_FALSE(ro.appendRecord({StoreValue::ofInt(1)}));
                EXPECT_EQ(ro.recordCount(), c.count);
            }
            EXPECT_EQ(readBytes(path), bytes);  // a read-only open changes nothing
        }
        RecordStore db;
        ASSERT_TRUE(db.open(path));
        EXPECT_EQ(db.recordCount(), c.countAfter);
        std::string after = readBytes(path);
        // A writable open cuts the file to exactly the reconciled count of whole records, dropping
        // a partial record and junk alike.
        EXPECT_EQ(after.size(), start + c.countAfter * size_t{kSmallLength});
        EXPECT_EQ(get32(after, 16), c.countAfter);
        // Only bytes 16 to 19, the count, may differ; everything else is the original's prefix, so
        // no record is rewritten.
        EXPECT_EQ(after,
                  bytes.substr(0, 16) + after.substr(16, 4) + bytes.substr(20, after.size() - 20));
    }
}

// One RecordStore reused across opens: a failed open keeps whatever store was open, and a
// successful one replaces it.
TEST(Open, PathsAndRepeatedOpens) {
    ScratchDir dir;
    writeBytes(dir.path("Book.EDB"), smallFile(1, 1));
    writeBytes(dir.path("other.edb"), smallFile(2, 2));
    RecordStore db;
    // An empty path and a missing file give the same -3.
    EXPECT_FALSE(db.open(""));
    EXPECT_EQ(RecordStore::lastError(), -3);
    EXPECT_FALSE(db.open(dir.path("missing.edb")));
    EXPECT_EQ(RecordStore::lastError(), -3);
    // A path through a regular file as if it were a directory; only a non-zero code is required.
    EXPECT_FALSE(db.open(dir.path("Book.EDB") + "/x"));
    EXPECT_NE(RecordStore::lastError(), 0);
    EXPECT_TRUE(db.open(dir.path("Book")));  // ".EDB" is added to a name without one
    EXPECT_EQ(db.recordCount(), 1);
    // A name ending in a dot gets no suffix added and fails with -38, yet Book stays open.
    EXPECT_FALSE(db.open(dir.path("Book.")));
    EXPECT_EQ(RecordStore::lastError(), -38);
    EXPECT_TRUE(db.isOpen());
    db.close(dir.path("other.edb"));  // names no open store: nothing happens
    EXPECT_TRUE(db.isOpen());
    // close matches the open store here although the letter case of the name and suffix differs.
    db.close(dir.path("BOOK.edb"));
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(db.open(dir.path("Book.EDB")));
    EXPECT_TRUE(db.open(dir.path("other.edb")));  // another file: the first is closed
    EXPECT_EQ(db.recordCount(), 2);
    // Without a path, close ends whatever store is open.
    db.close();
    EXPECT_FALSE(db.isOpen());
}

}  // namespace
