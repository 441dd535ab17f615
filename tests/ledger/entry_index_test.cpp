// The day page reading the ledger's index in memory while another process changes the file:
// every change of the other process shows at the next refresh, whether it came long after the
// index's read or in the same moment, and an unchanged file is not read again. The page's own
// adds, saves and deletes keep the index current without a read, and leave it to read the file
// when they fail or another process writes right after them.

#include "ledger/index/entry_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ledger/days/day_page.h"
#include "ledger/entries/entry_changes.h"
#include "ledger/entries/text_list.h"
#include "ledger/history/undo_history.h"
#include "ledger/safety/recycle_bin.h"
#include "tests/ledger/day_page_fixture.h"
#include "tests/portable.h"

namespace ledger::testing {
namespace {

// Runs `change` in a child process on its own open of `path`; the child's exit code says
// whether every step of it succeeded.
void inOtherProcess(const std::string& path,
                    const std::function<bool(store::RecordStore&)>& change) {
    ASSERT_TRUE(test_portable::runAsOtherInstance([&] {
        store::RecordStore other;
        return other.open(path) && change(other);
    })) << "the other process failed";
}

const Date kDay{2024, 3, 5};  // the fixture window's day

class EntryIndexTest : public DayPageTest {
  protected:
    void SetUp() override {
        DayPageTest::SetUp();
        page->setEntryIndex(&index);
    }

    // Refreshes until the index's read is one the store vouches for: a read taken within the
    // time stamps' granularity of the last write is read again at the next refresh.
    void refreshUntilTrusted() {
        for (int i = 0; i < 400; ++i) {
            page->refreshDayView();
            const int64_t reads = index.reads();
            page->refreshDayView();
            if (index.reads() == reads) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "every refresh read the unchanged file again";
    }

    // The stored amounts the day view's rows carry.
    std::vector<float> amounts() const {
        std::vector<float> out;
        for (int r = 0; r < page->dayList().rowCount(); ++r) {
            out.push_back(page->dayList().entry(r).amount);
        }
        return out;
    }

    // The rows of the day view as "item amount".
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (int r = 0; r < page->dayList().rowCount(); ++r) {
            const Entry& e = page->dayList().entry(r);
            std::ostringstream text;
            text << e.item << ' ' << e.amount;
            out.push_back(text.str());
        }
        return out;
    }

    // Puts an empty ledger in place of the file and stores `items` on the fixture's day, amounts
    // 1, 2, 3 ... in that order.
    void startOver(const std::vector<std::string>& items) {
        store.close();
        std::filesystem::remove(ledgerPath);
        std::ofstream(ledgerPath, std::ios::binary) << emptyLedgerDatabase();
        ASSERT_TRUE(store.open(ledgerPath));
        window.day = kDay;
        for (size_t i = 0; i < items.size(); ++i) {
            storeEntry(true, kDay, items[i], static_cast<float>(i + 1));
        }
    }

    EntryIndex index{store};
};

TEST_F(EntryIndexTest, AnUnchangedFileIsNotReadAgainAndStepsShowEachDay) {
    const Date next{window.day.year, window.day.month, window.day.day + 1};
    storeEntry(true, window.day, "a", 1);
    storeEntry(true, next, "b", 2);
    storeEntry(false, window.day, "c", 3);
    refreshUntilTrusted();
    const int64_t reads = index.reads();

    EXPECT_EQ(column(kColumnItem), (std::vector<std::string>{"a"}));
    page->stepNextDay();
    EXPECT_EQ(column(kColumnItem), (std::vector<std::string>{"b"}));
    page->stepPreviousDay();
    EXPECT_EQ(column(kColumnItem), (std::vector<std::string>{"a"}));
    EXPECT_EQ(page->dayTotals().expense, 3.0f);
    EXPECT_EQ(index.reads(), reads);
}

// What the other process does to a day holding "a" 1, "b" 2 and "c" 3, and what the day view
// must show after it ("item amount"), on that day and on the day before.
struct OtherChange {
    const char* name;
    std::function<bool(store::RecordStore&)> change;
    std::vector<std::string> day;
    std::vector<std::string> dayBefore = {};
};

std::vector<OtherChange> otherChanges() {
    Entry appended;
    appended.income = true;
    appended.date = kDay;
    appended.item = "d";
    appended.amount = 4;
    auto writeAt = [](int32_t n, int field, store::StoreValue v) {
        return [n, field, v](store::RecordStore& s) { return s.goTo(n) && s.writeField(field, v); };
    };
    return {
        {"an amount changed in place",
         writeAt(2, entry_fields::kAmount, store::StoreValue::ofFloat(7)),
         {"a 1", "b 7", "c 3"}},
        // A text the ledger held nowhere before.
        {"an item changed in place",
         writeAt(2, entry_fields::kItem, store::StoreValue::ofText("bb")),
         {"a 1", "bb 2", "c 3"}},
        // The file is no longer in day order: the entry must be found on its new day.
        {"a day changed in place",
         writeAt(3, entry_fields::kDay, store::StoreValue::ofInt(kDay.day - 1)),
         {"a 1", "b 2"},
         {"c 3"}},
        {"an entry appended",
         [appended](store::RecordStore& s) { return appendEntry(s, appended) != 0; },
         {"a 1", "b 2", "c 3", "d 4"}},
        {"an entry marked deleted",
         [](store::RecordStore& s) { return s.goTo(1) && s.markDeleted(); },
         {"b 2", "c 3"}},
        {"an entry deleted and purged",
         [](store::RecordStore& s) { return s.goTo(2) && s.markDeleted() && s.purgeDeleted(); },
         {"a 1", "c 3"}},
    };
}

TEST_F(EntryIndexTest, EveryChangeOfAnotherProcessShowsAtTheNextRefresh) {
    ASSERT_EQ(window.day, kDay);
    for (bool sameMoment : {false, true}) {
        for (const OtherChange& c : otherChanges()) {
            SCOPED_TRACE(std::string(c.name) + (sameMoment ? ", right after the read" : ""));
            startOver({"a", "b", "c"});
            // Either the index's read is trusted and the change comes later, or the change comes
            // at once, within the time stamps' granularity of the read.
            if (sameMoment) {
                page->refreshDayView();
            } else {
                refreshUntilTrusted();
            }
            ASSERT_EQ(shown(), (std::vector<std::string>{"a 1", "b 2", "c 3"}));

            inOtherProcess(ledgerPath, c.change);
            page->refreshDayView();
            EXPECT_EQ(shown(), c.day);
            page->stepPreviousDay();
            EXPECT_EQ(shown(), c.dayBefore);
        }
    }
}

// Dates edited by hand into the file are held exactly: one whose day number is the shown day's
// (the 105th of February) is not shown on it, and one past what a record keeps itself (the
// 1000th of January) comes back whole.
// The entries read by an index on another open of the file (a thread's own store at a start)
// are taken over: unchanged, the file is not read again; changed by another process between
// that read and the taking over, the next refresh reads it and shows the change.
TEST_F(EntryIndexTest, AnIndexReadAsideIsTakenOverAndReadAgainOnlyWhenTheFileChangedSince) {
    for (const bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile ? "changed meanwhile" : "unchanged");
        startOver({"a", "b"});
        // Past the time stamps' granularity of the last write, so the aside read can vouch.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EntryIndex taken{store};
        page->setEntryIndex(&taken);
        store::RecordStore aside;
        ASSERT_TRUE(aside.open(ledgerPath));
        EntryIndex built{aside};
        ASSERT_TRUE(built.refresh());
        aside.close();
        if (changedMeanwhile) {
            inOtherProcess(ledgerPath, [](store::RecordStore& other) {
                Entry e;
                e.income = true;
                e.date = kDay;
                e.item = "c";
                e.amount = 3;
                return appendEntry(other, e) != 0;
            });
        }
        taken.adopt(std::move(built));
        EXPECT_EQ(built.size(), 0u);
        page->refreshDayView();
        EXPECT_EQ(shown(), changedMeanwhile ? (std::vector<std::string>{"a 1", "b 2", "c 3"})
                                            : (std::vector<std::string>{"a 1", "b 2"}));
        EXPECT_EQ(taken.reads(), changedMeanwhile ? 2 : 1);
        page->setEntryIndex(&index);
    }
}

TEST_F(EntryIndexTest, DatesEditedByHandAreHeldAsTheyAre) {
    const std::vector<Date> dates = {kDay, {2024, 2, 105}, {2024, 1, 1000}, {2024, 300, 1}};
    for (size_t i = 0; i < dates.size(); ++i) {
        storeEntry(true, dates[i], std::string(1, static_cast<char>('a' + i)), 1);
    }
    page->refreshDayView();
    EXPECT_EQ(shown(), (std::vector<std::string>{"a 1"}));
    std::vector<Date> held;
    ASSERT_TRUE(index.forEachEntry({}, [&](const EntryRef& e) {
        held.push_back(e.date);
        return true;
    }));
    std::vector<Date> expected = dates;
    std::sort(expected.begin(), expected.end(), [](const Date& x, const Date& y) {
        return std::make_tuple(dayKey(x), x.year, x.month, x.day) <
               std::make_tuple(dayKey(y), y.year, y.month, y.day);
    });
    EXPECT_EQ(held, expected);
}

TEST_F(EntryIndexTest, AFileReplacedAndReopenedIsReadAgain) {
    if (test_portable::underWine()) {
        GTEST_SKIP() << "Wine cannot replace a file that is open (no FileRenameInfoEx)";
    }
    storeEntry(true, window.day, "a", 1);
    refreshUntilTrusted();
    // Another file of the same size and age takes the ledger's place (a backup put back), and
    // the store is reopened on it.
    const std::string other = ledgerPath + ".other";
    {
        store::RecordStore s;
        std::ofstream(other, std::ios::binary) << emptyLedgerDatabase();
        ASSERT_TRUE(s.open(other));
        Entry e;
        e.income = true;
        e.date = window.day;
        e.item = "z";
        e.amount = 1;
        ASSERT_NE(appendEntry(s, e), 0);
    }
    std::filesystem::last_write_time(other, std::filesystem::last_write_time(ledgerPath));
    std::filesystem::rename(other, ledgerPath);
    store.close();
    ASSERT_TRUE(store.open(ledgerPath));

    page->refreshDayView();
    EXPECT_EQ(column(kColumnItem), (std::vector<std::string>{"z"}));
}

TEST_F(EntryIndexTest, OwnEditsAndTheLocateWorkThroughTheIndex) {
    storeEntry(true, window.day, "a", 1);
    storeEntry(true, window.day, "b", 2);
    refreshUntilTrusted();
    // Another process deletes "a" while the view still shows it, moving "b" down one place.
    inOtherProcess(ledgerPath, [](store::RecordStore& s) {
        return s.goTo(1) && s.markDeleted() && s.purgeDeleted();
    });

    doubleClick(1);
    ASSERT_TRUE(page->pendingModify());
    page->entryInputs().amount = "5";
    page->addOrSave();
    page->refreshDayView();
    EXPECT_EQ(column(kColumnItem), (std::vector<std::string>{"b"}));
    EXPECT_EQ(amounts(), (std::vector<float>{5}));
    EXPECT_EQ(stored(1).amount, 5.0f);

    add("c", "3");
    page->refreshDayView();
    EXPECT_EQ(column(kColumnItem), (std::vector<std::string>{"b", "c"}));
    deleteRow(0);
    page->refreshDayView();
    EXPECT_EQ(column(kColumnItem), (std::vector<std::string>{"c"}));
    EXPECT_EQ(stored(1).item, "c");
}

// The page tells its writes to a feed the index follows, as the session wires them.
class OwnWritesTest : public EntryIndexTest {
  protected:
    void SetUp() override {
        EntryIndexTest::SetUp();
        writer.setPositionHints(&index);
        feed.subscribe(&index);
        index.followOwnWrites(true, 0);  // carried at every size, the test ledgers being small
    }
    void TearDown() override {
        index.followOwnWrites(false);
        feed.unsubscribe(&index);
        EntryIndexTest::TearDown();
    }

    // Everything `i` holds, in day order, with the store position it gives each entry.
    static std::vector<std::string> contents(EntryIndex& i) {
        std::vector<std::string> out;
        i.forEachEntry({}, [&](const EntryRef& e) {
            std::ostringstream line;
            line << e.serial << ' ' << e.date.year << '-' << e.date.month << '-' << e.date.day
                 << ' ' << e.income << ' ' << e.time << ' ' << e.item << ' ' << e.amount << ' '
                 << e.note << ' ' << e.category << " @" << i.positionOf(e.serial);
            out.push_back(line.str());
            return true;
        });
        return out;
    }
    // What a read of the file as it is now gives.
    std::vector<std::string> fileContents() {
        EntryIndex fresh{store};
        return contents(fresh);
    }

    // Adds on `d` through the page, then shows the fixture's day again.
    void addOn(const Date& d, const std::string& item, const std::string& amount) {
        const Date shown = window.day;
        window.day = d;
        add(item, amount);
        window.day = shown;
    }
};

const Date kDayBefore{2024, 3, 4};
const Date kDayAfter{2024, 3, 6};

TEST_F(OwnWritesTest, OwnAddsSavesAndDeletesShowWithoutReadingTheFile) {
    ASSERT_EQ(window.day, kDay);
    storeEntry(true, kDay, "a", 1);
    storeEntry(true, kDayAfter, "b", 2);
    storeEntry(true, kDay, "c", 3);
    refreshUntilTrusted();
    const int64_t reads = index.reads();

    struct Step {
        const char* name;
        std::function<void()> write;
        std::vector<std::string> items;  // the day's, after the step
    };
    const Step steps[] = {
        {"an add", [&] { add("d", "4"); }, {"a", "c", "d"}},
        {"a save",
         [&] {
             doubleClick(1);
             page->entryInputs().amount = "7";
             page->entryInputs().note = "n";
             page->addOrSave();
         },
         {"a", "c", "d"}},
        {"a delete, moving the later records down", [&] { deleteRow(0); }, {"c", "d"}},
        // Last in store order, first in day order.
        {"an add on an earlier day", [&] { addOn(kDayBefore, "e", "5"); }, {"c", "d"}},
        {"a save after the delete moved it",
         [&] {
             doubleClick(1);
             page->entryInputs().amount = "8";
             page->addOrSave();
         },
         {"c", "d"}},
        {"a delete of the last record",
         [&] {
             window.day = kDayBefore;
             page->refreshDayView();
             deleteRow(0);
             window.day = kDay;
         },
         {"c", "d"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        page->refreshDayView();
        EXPECT_EQ(column(kColumnItem), step.items);
        EXPECT_EQ(contents(index), fileContents());
        EXPECT_EQ(index.reads(), reads);
    }
    EXPECT_EQ(amounts(), (std::vector<float>{7, 8}));
}

TEST_F(OwnWritesTest, AnotherProcessWritingRightAfterAnOwnWriteIsSeen) {
    struct OwnWrite {
        const char* name;
        bool fourth;  // a fourth entry "x" 9 on the day, last in the file, for the write
        std::function<void()> write;
    };
    // None of them changes what the day's "a", "b" and "c" hold.
    const OwnWrite ownWrites[] = {
        {"an add", false, [&] { addOn(kDayAfter, "x", "9"); }},
        {"a save of every field", false,
         [&] {
             doubleClick(0);
             page->entryInputs().note = "n";
             page->addOrSave();
         }},
        {"a delete, marked and purged", true, [&] { deleteRow(3); }},
    };
    for (const OwnWrite& own : ownWrites) {
        for (const OtherChange& c : otherChanges()) {
            SCOPED_TRACE(std::string(own.name) + ", then " + c.name);
            startOver({"a", "b", "c"});
            if (own.fourth) storeEntry(true, kDay, "x", 9);
            refreshUntilTrusted();
            const int64_t reads = index.reads();

            // The other process writes within the same tick of the clock as this one's write.
            own.write();
            inOtherProcess(ledgerPath, c.change);
            page->refreshDayView();
            EXPECT_EQ(shown(), c.day);
            EXPECT_EQ(index.reads(), reads + 1);
            EXPECT_EQ(contents(index), fileContents());
        }
    }
}

TEST_F(OwnWritesTest, AFailedOwnWriteLeavesTheNextRefreshToRead) {
    struct Case {
        const char* name;
        int failWriteAt;
        std::function<void()> write;
        std::vector<std::string> items;
        // Whether any byte of the file changed: a write that failed before it wrote anything
        // leaves the file as the index read it, which the index may go on trusting.
        bool fileChanged;
    };
    auto save = [&] {
        doubleClick(1);
        page->entryInputs().item = "B";
        page->entryInputs().amount = "7";
        page->addOrSave();
    };
    const Case cases[] = {
        {"an add whose record is not written", 0, [&] { add("d", "4"); }, {"a", "b"}, false},
        {"a save whose first field fails", 0, save, {"a", "b"}, false},
        {"a save cut after its item, put back", 1, save, {"a", "b"}, true},
        {"a delete whose mark fails", 0, [&] { deleteRow(0); }, {"a", "b"}, false},
        // The entry is marked, so it is gone; the purge that failed is the next open's.
        {"a delete whose purge fails after the mark", 1, [&] { deleteRow(0); }, {"b"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver({"a", "b"});
        refreshUntilTrusted();
        const int64_t reads = index.reads();

        testsupport::FaultPlan plan;
        plan.failWriteAt = c.failWriteAt;
        files->setPlan(plan);
        c.write();
        files->setPlan({});
        page->refreshDayView();
        EXPECT_EQ(column(kColumnItem), c.items);
        EXPECT_EQ(index.reads(), reads + (c.fileChanged ? 1 : 0));
        EXPECT_EQ(contents(index), fileContents());
        window.messages.clear();
    }
}

TEST_F(OwnWritesTest, UndoAndRedoKeepTheIndexCurrentWithoutAReadOfTheFile) {
    RecycleBin bin(files, (dir / kRecycleFile).string());
    TextList categoryBox;
    writer.setRecycleBin(&bin);
    UndoHistory history(writer, store, categories, categoryBox);
    storeEntry(true, kDay, "a", 1);
    storeEntry(true, kDay, "b", 2);
    refreshUntilTrusted();
    const int64_t reads = index.reads();
    add("c", "3");
    doubleClick(0);
    page->entryInputs().amount = "5";
    page->addOrSave();
    deleteRow(1);
    page->refreshDayView();
    ASSERT_EQ(amounts(), (std::vector<float>{5, 3}));

    // Each undo puts back one step (the delete comes back last in the file); each redo does it
    // again.
    const std::vector<std::vector<float>> undone = {{5, 3, 2}, {1, 3, 2}, {1, 2}};
    for (const auto& expected : undone) {
        ASSERT_TRUE(history.undoNow("t").done);
        page->refreshDayView();
        EXPECT_EQ(amounts(), expected);
        EXPECT_EQ(contents(index), fileContents());
    }
    for (const auto& expected : {std::vector<float>{1, 2, 3}, {5, 2, 3}, {5, 3}}) {
        ASSERT_TRUE(history.redoNow("t").done);
        page->refreshDayView();
        EXPECT_EQ(amounts(), expected);
        EXPECT_EQ(contents(index), fileContents());
    }
    EXPECT_EQ(index.reads(), reads);
}

// A step of several changes (an import, undone and redone) is one batch: the index does not follow
// its writes one by one but reads the file once afterwards, and then shows it as it is.
TEST_F(OwnWritesTest, AStepOfManyChangesIsReadAgainOnceAfterwards) {
    RecycleBin bin(files, (dir / kRecycleFile).string());
    TextList categoryBox;
    writer.setRecycleBin(&bin);
    UndoHistory history(writer, store, categories, categoryBox);
    storeEntry(true, kDay, "a", 1);
    refreshUntilTrusted();
    {
        EntryChanges::Batch batch(&feed, "import");
        for (const char* item : {"b", "c"}) {
            Entry e;
            e.income = true;
            e.date = kDay;
            e.item = item;
            e.amount = 2;
            e.serial = appendEntry(store, e);
            feed.added(e);
        }
    }
    for (bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undone" : "redone");
        const int64_t reads = index.reads();
        ASSERT_TRUE((undo ? history.undoNow("t") : history.redoNow("t")).done);
        page->refreshDayView();
        EXPECT_EQ(column(kColumnItem), undo ? (std::vector<std::string>{"a"})
                                            : (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(index.reads(), reads + 1);
        EXPECT_EQ(contents(index), fileContents());
    }
}

}  // namespace
}  // namespace ledger::testing
