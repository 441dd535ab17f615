// The one entry writer keeps the entries in memory current: after every kind of write it makes
// (and every undo and redo, which write through it), with or without another instance writing to
// the same file just before, the entries in memory are exactly what a fresh read of the file
// gives. A write made past the writer is noticed too, told or not.

#include "ledger/writer/entry_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/text_list.h"
#include "ledger/history/undo_history.h"
#include "ledger/index/entry_index.h"
#include "ledger/safety/recycle_bin.h"
#include "ledger/settings/categories.h"
#include "store/record_store.h"
#include "tests/ledger/entry_file.h"
#include "tests/portable.h"
#include "testsupport/fault_file_access.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;

constexpr char kAt[] =
    "2024\xc4\xea"
    "3\xd4\xc2"
    "5\xc8\xd5"
    "08\xca\xb1"
    "05\xb7\xd6";
constexpr char kStep[] = "step";

Entry entry(const std::string& item, float amount, int day = 5) {
    Entry e;
    e.income = false;
    e.date = {2024, 3, day};
    e.time = ledgertest::kFixtureTime;
    e.item = item;
    e.amount = amount;
    e.category = "cat";
    return e;
}

// Everything `index` holds, in day order, with the store position it gives each entry.
std::vector<std::string> contents(EntryIndex& index) {
    std::vector<std::string> out;
    EXPECT_TRUE(index.forEachEntry({}, [&](const EntryRef& e) {
        std::ostringstream line;
        line << e.serial << ' ' << e.date.year << '-' << e.date.month << '-' << e.date.day << ' '
             << e.income << ' ' << e.time << ' ' << e.item << ' ' << e.amount << ' ' << e.note
             << ' ' << e.category << " @" << index.positionOf(e.serial);
        out.push_back(line.str());
        return true;
    }));
    return out;
}

fs::path newFolder() {
    std::string pattern = (fs::temp_directory_path() / "writer_XXXXXX").string();
    EXPECT_NE(test_portable::mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// The session's writing parts, wired as the session wires them, on a ledger of three entries.
struct Ledger {
    explicit Ledger(size_t followFrom) {
        EXPECT_TRUE(
            ledgertest::writeLedgerFile(path, {entry("a", 1), entry("b", 2), entry("c", 3)}));
        EXPECT_TRUE(store.open(path));
        EXPECT_TRUE(other.open(path));
        categories.settingsPath = (dir / "pz.ini").string();
        feed.subscribe(&index);
        index.followOwnWrites(true, followFrom);
        writer.setPositionHints(&index);
    }
    ~Ledger() {
        index.followOwnWrites(false);
        feed.unsubscribe(&index);
        store.close();
        other.close();
        std::error_code removeError;
        fs::remove_all(dir, removeError);
    }

    // Refreshes until the index's read is one the store vouches for: a read within the time
    // stamps' granularity of the last write is read again at the next refresh.
    void refreshUntilTrusted() {
        for (int i = 0; i < 400; ++i) {
            index.refresh();
            const int64_t reads = index.reads();
            index.refresh();
            if (index.reads() == reads) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "every refresh read the unchanged file again";
    }

    std::vector<std::string> fileContents() {
        store::RecordStore fresh;
        EXPECT_TRUE(fresh.open(path));
        EntryIndex read{fresh};
        return contents(read);
    }

    // The live entry holding `item`, as stored.
    Entry stored(const std::string& item) {
        Entry found;
        readEntries(store, [&](const EntryView& e) {
            if (e.item() != item) return true;
            found = e.entry();
            return false;
        });
        return found;
    }

    fs::path dir = newFolder();
    std::string path = (dir / "Database.edb").string();
    std::shared_ptr<store::FileAccess> files = store::systemFileAccess();
    store::RecordStore store{files};
    store::RecordStore other;  // another instance of the program on the same file
    EntryChanges feed;
    EntryIndex index{store};
    RecycleBin bin{files, (dir / kRecycleFile).string()};
    EntryWriter writer{store, &bin, feed};
    Categories categories;
    TextList categoryBox;
    UndoHistory history{writer, store, categories, categoryBox};
};

struct Operation {
    const char* name;
    // What the operation needs done before it (not checked); may be empty.
    std::function<void(Ledger&)> prepare;
    std::function<void(Ledger&)> act;
    bool many;  // a batch, which the entries in memory read again once instead of following
};

void ok(store::Status s) { ASSERT_EQ(s, store::Status::Ok); }

std::vector<Operation> operations() {
    auto change = [](Ledger& l) {
        Entry after = l.stored("b");
        after.item = "B";
        after.amount = 20;
        ok(l.writer.change(l.stored("b"), after));
    };
    auto remove = [](Ledger& l) { ok(l.writer.remove(l.stored("b"), kAt, nullptr).status); };
    auto addMany = [](Ledger& l) {
        std::vector<Entry> entries = {entry("x", 7, 4), entry("y", 8, 6), entry("z", 9, 1)};
        ok(l.writer.addMany(entries, kStep));
    };
    auto undo = [](Ledger& l) { ASSERT_TRUE(l.history.undoNow(kAt).done); };
    return {
        {"add", nullptr,
         [](Ledger& l) {
             Entry e = entry("d", 4, 2);  // an earlier day: out of day order in the file
             ok(l.writer.add(e));
         },
         false},
        {"change", nullptr, change, false},
        {"delete", nullptr, remove, false},
        {"restore", remove,
         [](Ledger& l) {
             Entry e = entry("b", 2);
             ok(l.writer.restore(e, l.bin.findCopy(e), kAt));
         },
         false},
        {"add many", nullptr, addMany, true},
        {"restore many",
         [&](Ledger& l) {
             remove(l);
             ok(l.writer.remove(l.stored("a"), kAt, nullptr).status);
         },
         [](Ledger& l) {
             std::vector<EntryWriter::FromBin> back;
             for (const Entry& e : {entry("a", 1), entry("b", 2)}) {
                 back.push_back({e, l.bin.findCopy(e), kAt});
             }
             ok(l.writer.restoreMany(back, kStep));
         },
         true},
        {"undo of a change", change, undo, false},
        {"undo of a delete", remove, undo, false},
        {"undo of many adds", addMany, undo, true},
        {"redo of a delete",
         [&](Ledger& l) {
             remove(l);
             undo(l);
         },
         [](Ledger& l) { ASSERT_TRUE(l.history.redoNow(kAt).done); }, false},
        {"redo of many adds",
         [&](Ledger& l) {
             addMany(l);
             undo(l);
         },
         [](Ledger& l) { ASSERT_TRUE(l.history.redoNow(kAt).done); }, true},
    };
}

// What another instance does to the file just before this one's write.
struct OtherWrite {
    const char* name;
    std::function<void(store::RecordStore&)> write;
};

const OtherWrite kOtherWrites[] = {
    {"no other instance", nullptr},
    {"another instance adds",
     [](store::RecordStore& other) { ASSERT_NE(appendEntry(other, entry("other", 5, 3)), 0); }},
    {"another instance changes an amount in place",
     [](store::RecordStore& other) {
         // "c", which no operation touches.
         int32_t at = -1;
         readEntries(other, [&](const EntryView& e) {
             if (e.item() == "c") at = e.index();
             return at < 0;
         });
         ASSERT_TRUE(at >= 0 && other.goTo(at + 1));
         ASSERT_TRUE(other.writeField(entry_fields::kAmount, store::StoreValue::ofFloat(33)));
     }},
};

TEST(EntryWriter, EveryWriteLeavesTheEntriesInMemoryAsAFreshReadOfTheFile) {
    // Followed from the first entry (each own write carried, no read again) and never (each own
    // write leaves the next refresh to read the file).
    for (const size_t followFrom : {size_t{0}, std::numeric_limits<size_t>::max()}) {
        for (const Operation& op : operations()) {
            for (const OtherWrite& other : kOtherWrites) {
                SCOPED_TRACE(std::string(op.name) + ", " + other.name +
                             (followFrom == 0 ? ", followed" : ", read again"));
                Ledger l(followFrom);
                if (op.prepare) op.prepare(l);
                l.refreshUntilTrusted();
                const int64_t reads = l.index.reads();
                if (other.write) other.write(l.other);
                op.act(l);
                EXPECT_EQ(contents(l.index), l.fileContents());
                // Followed and alone, a single write costs no read of the file.
                if (followFrom == 0 && !other.write && !op.many) {
                    EXPECT_EQ(l.index.reads(), reads);
                }
            }
        }
    }
}

TEST(EntryWriter, AWriteMadePastTheWriterIsNoticedWhetherToldOrNot) {
    Ledger l(0);
    l.refreshUntilTrusted();
    // Appended past the writer and told to nobody: the store's carried mark counts it, so the
    // entries in memory cannot take the next told write as the only one since their read.
    ASSERT_NE(appendEntry(l.store, entry("untold", 6)), 0);
    Entry e = entry("told", 7);
    ok(l.writer.add(e));
    EXPECT_EQ(contents(l.index), l.fileContents());

    // Told twice for one write: the second telling finds no write of its own to take.
    l.refreshUntilTrusted();
    Entry twice = entry("twice", 8);
    ok(l.writer.add(twice));
    l.feed.added(twice);
    EXPECT_EQ(contents(l.index), l.fileContents());
}

TEST(EntryWriter, AFailedWriteIsToldNothingAndLeavesTheFileAsItWas) {
    // Counts what is told.
    struct Log : EntryChangeListener {
        int told = 0;
        void entryAdded(const Entry&) override { ++told; }
        void entryChanged(const Entry&, const Entry&) override { ++told; }
        void entryDeleted(const Entry&) override { ++told; }
    };
    auto faults = std::make_shared<testsupport::FaultFileAccess>();
    Ledger l(0);
    store::RecordStore faulty(faults);
    ASSERT_TRUE(faulty.open(l.path));
    EntryChanges feed;
    Log log;
    feed.subscribe(&log);
    EntryWriter writer(faulty, nullptr, feed);
    const std::string before = l.fileContents().back();
    testsupport::FaultPlan fail;
    fail.failWriteAt = 0;
    faults->setPlan(fail);

    Entry e = entry("d", 4);
    EXPECT_NE(writer.add(e), store::Status::Ok);
    std::vector<Entry> many = {entry("x", 1), entry("y", 2)};
    faults->setPlan(fail);
    EXPECT_NE(writer.addMany(many, kStep), store::Status::Ok);
    Entry after = l.stored("b");
    after.amount = 99;
    faults->setPlan(fail);
    EXPECT_NE(writer.change(l.stored("b"), after), store::Status::Ok);
    faults->setPlan(fail);
    EXPECT_NE(writer.remove(l.stored("b"), kAt, nullptr).status, store::Status::Ok);

    EXPECT_EQ(log.told, 0);
    EXPECT_EQ(l.fileContents().size(), 3u);
    EXPECT_EQ(l.fileContents().back(), before);
    faulty.close();
}

// A change tells what the record held, not what the caller last showed of it.
TEST(EntryWriter, AChangeTellsTheEntryAsItWasStored) {
    struct Log : EntryChangeListener {
        std::vector<std::pair<Entry, Entry>> changes;
        void entryChanged(const Entry& before, const Entry& after) override {
            changes.emplace_back(before, after);
        }
    };
    Ledger l(0);
    Log log;
    l.feed.subscribe(&log);
    Entry shown = l.stored("b");
    ASSERT_TRUE(l.other.goTo(2));
    ASSERT_TRUE(l.other.writeField(entry_fields::kNote, store::StoreValue::ofText("by the other")));
    Entry changed = shown;
    changed.amount = 21;
    changed.date = {1999, 1, 1};  // a change keeps the stored date whatever the caller holds
    ok(l.writer.change(shown, changed));
    ASSERT_EQ(log.changes.size(), 1u);
    EXPECT_EQ(log.changes[0].first.note, "by the other");
    EXPECT_EQ(log.changes[0].second.amount, 21);
    EXPECT_EQ(log.changes[0].second.date, (Date{2024, 3, 5}));
    EXPECT_EQ(changed, log.changes[0].second);
    EXPECT_EQ(l.stored("b"), changed);
    l.feed.unsubscribe(&log);
}

}  // namespace
}  // namespace ledger
