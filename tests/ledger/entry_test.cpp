// The entry codec against ledger files written byte by byte from the format's offsets: what the
// codec writes is those bytes, what it reads from them is the entries written.

#include "ledger/entries/entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ledger/entries/ledger_schema.h"
#include "ledger/index/entry_source.h"
#include "ledger/safety/recycle_bin.h"
#include "store/record_store.h"
#include "tests/ledger/entry_file.h"
#include "tests/store/test_files.h"
#include "testsupport/fault_file_access.h"
#include "testsupport/memory_file_access.h"
#include "testsupport/ticking_file_access.h"

namespace ledger {
namespace {

// Builds an Entry from the given values and leaves every other field, serial among them, as
// Entry's defaults make it, so a test sets the serial only where the store is expected to give
// one.
Entry entry(bool income, Date d, std::string time, std::string item, float amount,
            std::string category, std::string note) {
    Entry e;
    e.income = income;
    e.date = d;
    e.time = std::move(time);
    e.item = std::move(item);
    e.amount = amount;
    e.category = std::move(category);
    e.note = std::move(note);
    return e;
}

// Entries that reach every edge of the record: texts filling their fields exactly (stored
// without a terminator), empty texts, GBK texts, an amount that is no short decimal.
std::vector<Entry> sampleEntries() {
    // The order matters to the tests below: entry i is written at record i, so serial kFirstSerial
    // + i names sampleEntries()[i], and the dates are not in day order.
    return {
        entry(true, {2024, 3, 5},
              "08\xca\xb1"
              "05\xb7\xd6",
              "\xb9\xa4\xd7\xca", 6800, "", ""),
        entry(false, {2024, 12, 31},
              "00\xca\xb1"
              "07\xb7\xd6",
              std::string(kItemWidth, 'i'), 12.345f, std::string(kCategoryWidth, 'c'),
              std::string(kNoteWidth, 'n')),
        entry(false, {1901, 2, 19},
              "23\xca\xb1"
              "59\xb7\xd6",
              "\xc2\xf2\xb2\xcb", -0.5f, "\xc9\xfa\xbb\xee\xbf\xaa\xd6\xa7", "\xd4\xe7\xca\xd0"),
        entry(true, {2048, 1, 1}, "", "x", 0, "", ""),
    };
}

// Gathers every entry the walk hands out, in file order; a failed walk is flagged with EXPECT, so
// the entries read before the failure are still returned for comparison.
std::vector<Entry> readAll(store::RecordStore& s) {
    std::vector<Entry> out;
    EXPECT_TRUE(readEntries(s, [&](const EntryView& v) {
        out.push_back(v.entry());
        return true;
    }));
    return out;
}

class EntryCodecTest : public ::testing::Test {
  protected:
    // Closes first so the file can be written again under a store that may hold it open; `marked`
    // lists the zero-based positions of records written as deleted.
    void useFile(const std::vector<Entry>& entries, const std::set<size_t>& marked = {}) {
        store.close();
        ASSERT_TRUE(ledgertest::writeLedgerFile(path, entries, marked));
        ASSERT_TRUE(store.open(path));
    }

    store_test::ScratchDir dir;
    // Members initialize in declaration order, so dir exists before the path is built inside it.
    std::string path = dir.path("Database.edb");
    std::shared_ptr<testsupport::FaultFileAccess> files =
        std::make_shared<testsupport::FaultFileAccess>();
    // The store reads and writes through `files`, so a test can arm a FaultPlan on it after the
    // store is open.
    store::RecordStore store{files};
};

TEST_F(EntryCodecTest, EntriesWrittenByteByByteReadBackWithTheirSerials) {
    const std::vector<Entry> written = sampleEntries();
    useFile(written, {2});  // the third record is marked deleted

    // Serials follow file position, so the deleted record still uses one up: the fourth entry
    // reads back as kFirstSerial + 3 and index() gives 3, making indexes {0, 1, 3}.
    std::vector<Entry> expected;
    std::vector<int32_t> indexes;
    for (size_t i = 0; i < written.size(); ++i) {
        if (i == 2) continue;
        Entry e = written[i];
        e.serial = kFirstSerial + static_cast<int32_t>(i);
        expected.push_back(e);
        indexes.push_back(static_cast<int32_t>(i));
    }
    std::vector<Entry> read;
    std::vector<int32_t> readIndexes;
    ASSERT_TRUE(readEntries(store, [&](const EntryView& v) {
        read.push_back(v.entry());
        readIndexes.push_back(v.index());
        // The view's own reads agree with the entry it builds.
        EXPECT_EQ(v.income(), read.back().income);
        EXPECT_EQ(v.date(), read.back().date);
        EXPECT_TRUE(v.isOn(read.back().date));
        EXPECT_EQ(v.amount(), read.back().amount);
        EXPECT_EQ(v.item(), read.back().item);
        return true;
    }));
    EXPECT_EQ(read, expected);
    EXPECT_EQ(readIndexes, indexes);
}

TEST_F(EntryCodecTest, AppendedEntriesAreTheBytesTheFormatDefines) {
    useFile({});
    const std::vector<Entry> entries = sampleEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry e = entries[i];
        // appendEntry ignores the serial it is handed; the store numbers appends from
        // kFirstSerial, and currentSerial follows each one.
        e.serial = 7;  // not the store's to take
        EXPECT_EQ(appendEntry(store, e), kFirstSerial + static_cast<int32_t>(i));
        EXPECT_EQ(store.currentSerial(), kFirstSerial + static_cast<int32_t>(i));
    }
    store.close();
    // The store is closed before the comparison, so the bytes compared are the file as the store
    // leaves it.
    EXPECT_EQ(store_test::readBytes(path), ledgertest::ledgerFileBytes(entries));
}

TEST_F(EntryCodecTest, TextsLongerThanTheirFieldsAreCut) {
    useFile({});
    Entry e = entry(true, {2024, 3, 5},
                    "08\xca\xb1"
                    "05\xb7\xd6"
                    "extra",
                    std::string(250, 'i'), 1, std::string(30, 'c'), std::string(60, 'n'));
    // appendEntry reports failure as 0, as the closed-store test below shows.
    ASSERT_NE(appendEntry(store, e), 0);
    // resize keeps only the leading bytes: the 250 'i's become kItemWidth of them, and the time
    // loses its "extra".
    Entry cut = e;
    cut.time.resize(kTimeWidth);
    cut.item.resize(kItemWidth);
    cut.category.resize(kCategoryWidth);
    cut.note.resize(kNoteWidth);
    cut.serial = kFirstSerial;
    EXPECT_EQ(readAll(store), std::vector<Entry>{cut});
}

TEST_F(EntryCodecTest, AnEntryIsOnItsOwnDayOnly) {
    useFile({entry(true, {2024, 3, 5}, "", "a", 1, "", "")});
    // Each case differs from the entry's day in month, year or day alone, or in all three, so a
    // match needs all three parts equal.
    const struct {
        Date day;
        bool on;
    } cases[] = {
        {{2024, 3, 5}, true},  {{2024, 4, 5}, false}, {{2023, 3, 5}, false},
        {{2024, 3, 6}, false}, {{2025, 4, 6}, false},
    };
    for (const auto& c : cases) {
        // Stays false if no entry is visited.
        bool on = false;
        ASSERT_TRUE(readEntries(store, [&](const EntryView& v) {
            on = v.isOn(c.day);
            return true;
        }));
        EXPECT_EQ(on, c.on) << c.day.year << "-" << c.day.month << "-" << c.day.day;
    }
}

TEST_F(EntryCodecTest, AWalkStopsWhereTheVisitorSays) {
    useFile(sampleEntries());
    int visits = 0;
    EXPECT_TRUE(readEntries(store, [&](const EntryView& v) {
        ++visits;
        // Returns false on the second entry, so the walk makes two visits; readEntries still
        // reports true, since a stop asked for by the visitor is no failure.
        return v.serial() != kFirstSerial + 1;
    }));
    EXPECT_EQ(visits, 2);
}

TEST_F(EntryCodecTest, AStoreWithoutTheLedgersFieldsHoldsNoEntries) {
    const Entry e = sampleEntries()[0];
    // Closed.
    store.close();
    // A closed store refuses every call: no entries, a failed walk, 0 from the append and false
    // from the rewrite.
    EXPECT_FALSE(holdsEntries(store));
    EXPECT_FALSE(readEntries(store, [](const EntryView&) { return true; }));
    EXPECT_EQ(appendEntry(store, e), 0);
    EXPECT_FALSE(rewriteEntry(store, kFirstSerial, e));

    // Open, but with the first eight fields only: no category field.
    std::string bytes = emptyLedgerDatabase();
    // The file is cut to 116 + 72 * 8 = 692 bytes, and 279 is stored at offsets 24 and 25 low byte
    // first, as 23 then 1.
    bytes.resize(116 + 72 * 8);
    bytes[112] = 8;
    bytes[24] = static_cast<char>(279 & 0xFF);
    bytes[25] = static_cast<char>(279 >> 8);
    store_test::writeBytes(path, bytes);
    ASSERT_TRUE(store.open(path));
    EXPECT_FALSE(holdsEntries(store));
    int visits = 0;
    // The visitor is never called and the walk reports false; the refused append adds no record.
    EXPECT_FALSE(readEntries(store, [&](const EntryView&) { return ++visits, true; }));
    EXPECT_EQ(visits, 0);
    EXPECT_EQ(appendEntry(store, e), 0);
    EXPECT_EQ(store.recordCount(), 0);
}

TEST_F(EntryCodecTest, ARewriteChangesItemAmountNoteAndCategoryOnly) {
    const std::vector<Entry> entries = sampleEntries();
    useFile(entries);
    const int32_t serial = kFirstSerial + 1;
    Entry change = entry(true, {2000, 1, 1},
                         "99\xca\xb1"
                         "99\xb7\xd6",
                         "changed", 20, "\xc6\xe4\xcb\xfc\xbf\xaa\xd6\xa7", "new note");
    // goTo takes the zero-based index plus one, so goTo(2) stands on the record of serial
    // kFirstSerial + 1, the record rewriteEntry works on.
    ASSERT_TRUE(store.goTo(2));
    ASSERT_TRUE(rewriteEntry(store, serial, change));

    std::vector<Entry> expected = entries;
    for (size_t i = 0; i < expected.size(); ++i) expected[i].serial = kFirstSerial + int32_t(i);
    // The kind, date and time stay as the entry was added.
    expected[1].item = change.item;
    expected[1].amount = change.amount;
    expected[1].note = change.note;
    expected[1].category = change.category;
    EXPECT_EQ(readAll(store), expected);

    // A record that holds another serial now is left alone.
    ASSERT_TRUE(store.goTo(3));
    EXPECT_FALSE(rewriteEntry(store, serial, sampleEntries()[0]));
    EXPECT_EQ(readAll(store), expected);
}

TEST_F(EntryCodecTest, ARewriteIsAllOrNothingAtEveryFailingWrite) {
    const std::vector<Entry> entries = sampleEntries();
    const Entry change = entry(false, {2024, 1, 1}, "", "changed", 20, "c", "n");
    // Round k arms a fault on write k over a freshly written file; a failed rewrite must leave the
    // four fields as they were, a finished one must change them all.
    for (int k = 0;; ++k) {
        SCOPED_TRACE("write " + std::to_string(k) + " fails");
        useFile(entries);
        ASSERT_TRUE(store.goTo(1));
        testsupport::FaultPlan plan;
        plan.failWriteAt = k;
        files->setPlan(plan);
        const bool done = rewriteEntry(store, kFirstSerial, change);
        // The plan is cleared before readAll, so the check reads through a layer with no fault.
        files->setPlan({});

        std::vector<Entry> expected = entries;
        for (size_t i = 0; i < expected.size(); ++i) expected[i].serial = kFirstSerial + int32_t(i);
        if (done) {
            expected[0].item = change.item;
            expected[0].amount = change.amount;
            expected[0].note = change.note;
            expected[0].category = change.category;
        }
        EXPECT_EQ(readAll(store), expected);
        if (done) break;
        // Ends the loop at k = 10 if every round fails, rather than looping on.
        ASSERT_LT(k, 10);
    }
}

// The store's walk as an entry source: the days a range holds (ends included, an open end
// unlimited), deleted records never, and the same fields the codec reads.
TEST_F(EntryCodecTest, TheStoresWalkAsASourceHandsOutTheEntriesOfItsDays) {
    const std::vector<Entry> written =
        sampleEntries();  // 2024-03-05, 2024-12-31, 1901-02-19, 2048-01-01
    useFile(written, {2});
    StoreEntrySource source(store);
    struct Case {
        DayRange days;
        std::vector<int32_t> serials;
    };
    const int32_t first = kFirstSerial;
    // {} is unbounded and gives the three live serials; the deleted first + 2 (1901-02-19) never
    // shows. Both ends are included, so 2024-03-05 to 2024-12-31 gives first and first + 1. From
    // 2024-03-06 with no end gives first + 1 and first + 3. Up to 2024-03-05 gives only first. A
    // range in 2025 gives none.
    const std::vector<Case> cases = {
        {{}, {first, first + 1, first + 3}},
        {{Date{2024, 3, 5}, Date{2024, 12, 31}}, {first, first + 1}},
        {{Date{2024, 3, 6}, std::nullopt}, {first + 1, first + 3}},
        {{std::nullopt, Date{2024, 3, 5}}, {first}},
        {{Date{2025, 1, 1}, Date{2025, 12, 31}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> serials;
        ASSERT_TRUE(source.forEachEntry(c.days, [&](const EntryRef& ref) {
            serials.push_back(ref.serial);
            // Serial minus kFirstSerial is the entry's position in `written`.
            const Entry& e = written[static_cast<size_t>(ref.serial - first)];
            EXPECT_EQ(ref.income, e.income);
            EXPECT_EQ(ref.date, e.date);
            EXPECT_EQ(ref.amount, e.amount);
            EXPECT_EQ(ref.time, e.time);
            EXPECT_EQ(ref.item, e.item);
            EXPECT_EQ(ref.category, e.category);
            EXPECT_EQ(ref.note, e.note);
            return true;
        }));
        EXPECT_EQ(serials, c.serials);
    }
    // A visit that returns false stops the walk.
    int visited = 0;
    // ++visited < 1 is false at the first visit, so the walk stops after one entry and still
    // reports true.
    EXPECT_TRUE(source.forEachEntry({}, [&](const EntryRef&) { return ++visited < 1; }));
    EXPECT_EQ(visited, 1);
}

TEST(EntryChangeClock, ASaveAndADeleteEachWaitOutTheClocksTickOnceForACarriedMark) {
    // A read mark carried across the writes over files whose stamps stay racy for a tick after
    // each write: one change of an entry is one wait, however many fields it writes.
    constexpr int kTickMs = 10;
    const std::vector<Entry> entries = sampleEntries();
    struct Case {
        const char* name;
        std::function<bool(store::RecordStore&, const Entry& second)> change;
    };
    const Case cases[] = {
        {"a save of four fields",
         [](store::RecordStore& s, const Entry& second) {
             Entry changed = second;
             changed.item = "changed";
             changed.amount = 20;
             changed.note = "n";
             changed.category = "c";
             return s.goTo(2) && rewriteEntry(s, second.serial, changed);
         }},
        {"a delete, marked and purged",
         [](store::RecordStore& s, const Entry& second) {
             return moveToBin(s, nullptr, second, "", nullptr).status == store::Status::Ok;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path lives in the memory layer only; put places the ledger bytes there.
        const std::string path = "/m/Database.edb";
        auto memory = std::make_shared<testsupport::MemoryFileAccess>();
        memory->put(path, ledgertest::ledgerFileBytes(entries));
        store::RecordStore s{std::make_shared<testsupport::TickingFileAccess>(memory, kTickMs)};
        ASSERT_TRUE(s.open(path));
        // Moves the memory clock a tick past the open, so the read below is not within a tick of
        // the last write.
        memory->sleepMs(kTickMs);
        store::ReadMark mark;
        const int fields[] = {1};
        ASSERT_TRUE(s.readRecords(
            fields, [](const store::RecordView&) { return true; }, mark));
        // Read before carrying starts, so the second entry comes with the serial the change needs.
        const Entry second = readAll(s)[1];
        // From here the store's own writes are counted into `mark` instead of making it stale.
        s.carryAcrossWrites(mark);

        const int64_t start = memory->nowMs();
        ASSERT_TRUE(c.change(s, second));
        // At least one tick and less than two: the change waited out the racy stamp once, though
        // the save writes four fields.
        EXPECT_GE(memory->nowMs() - start, kTickMs);
        EXPECT_LT(memory->nowMs() - start, 2 * kTickMs);
        // The store's own write was carried into the mark, so the file still counts as unchanged
        // since it.
        EXPECT_TRUE(s.unchangedSince(s.carriedMark()));
        EXPECT_EQ(s.carriedMark().writes, 1u);  // one change, one carried write
        s.stopCarrying();
    }
}

}  // namespace
}  // namespace ledger
