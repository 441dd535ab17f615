// Undo and redo of every kind of change, with both files read back after each step.

#include "ledger/history/undo_history.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ledger/entries/entry_match.h"
#include "ledger/entries/gbk.h"
#include "ledger/settings/categories.h"
#include "tests/ledger/session_parts.h"
#include "tests/ledger/undo_fixture.h"

namespace ledger::testing {
namespace {

constexpr char kRice[] = "\xb4\xf3\xc3\xd7";  // 大米
constexpr float kFood = 12.5f;
using Outcome = UndoHistory::Outcome;

// The step an import is told as.
constexpr char kImportStep[] = "\xb5\xbc\xc8\xeb\xd5\xcb\xb5\xa5";  // 导入账单

TEST_F(UndoSessionTest, AddSaveAndDeleteUndoAndRedoWithBothFilesAfterEachStep) {
    add(kBuyFood, "12.50");
    ASSERT_EQ(ledger(), (std::vector<Held>{{kBuyFood, kFood}}));

    // An undone add leaves the ledger through the bin; its redo takes it out again.
    EXPECT_TRUE(undo().done);
    EXPECT_EQ(ledger(), std::vector<Held>{});
    EXPECT_EQ(bin(), (std::vector<Held>{{kBuyFood, kFood}}));
    EXPECT_TRUE(redo().done);
    EXPECT_EQ(ledger(), (std::vector<Held>{{kBuyFood, kFood}}));
    EXPECT_EQ(bin(), std::vector<Held>{});

    // The redone add has a serial of its own, which the save after it finds.
    page().refreshDayView();
    save(0, kRice, "30");
    EXPECT_EQ(ledger(), (std::vector<Held>{{kRice, 30}}));
    EXPECT_TRUE(undo().done);
    EXPECT_EQ(ledger(), (std::vector<Held>{{kBuyFood, kFood}}));
    EXPECT_TRUE(redo().done);
    EXPECT_EQ(ledger(), (std::vector<Held>{{kRice, 30}}));

    page().refreshDayView();
    deleteRow(0);
    EXPECT_EQ(ledger(), std::vector<Held>{});
    EXPECT_EQ(bin(), (std::vector<Held>{{kRice, 30}}));
    const Outcome back = undo();
    EXPECT_TRUE(back.done);
    EXPECT_EQ(ledger(), (std::vector<Held>{{kRice, 30}}));
    EXPECT_EQ(bin(), std::vector<Held>{});
    EXPECT_TRUE(redo().done);
    EXPECT_EQ(ledger(), std::vector<Held>{});
    EXPECT_EQ(bin(), (std::vector<Held>{{kRice, 30}}));

    // Walking the whole history back ends where the run began, and forward where it stood.
    while (history().canUndo()) ASSERT_TRUE(undo().done);
    EXPECT_EQ(ledger(), std::vector<Held>{});
    while (history().canRedo()) ASSERT_TRUE(redo().done);
    EXPECT_EQ(ledger(), std::vector<Held>{});
    EXPECT_EQ(bin(), (std::vector<Held>{{kRice, 30}}));
}

TEST_F(UndoSessionTest, UndoOfADeletePutsBackAllNineFieldsWithANewSerialAndShowsItsDay) {
    Entry e;
    e.income = false;
    e.date = {2023, 11, 30};
    e.time =
        "21\xca\xb1"
        "47\xb7\xd6";  // 21时47分
    e.item = kBuyFood;
    e.amount = 12.5f;
    e.note = "note";
    e.category = kOtherExpense;
    e.serial = appendEntry(ledger::SessionParts::store(*session), e);
    ASSERT_NE(e.serial, 0);
    page().showEntry(false, e.date, e.serial);
    ASSERT_EQ(page().dayList().selected(), 0);
    page().deleteEntry();
    ASSERT_EQ(ledger(), std::vector<Held>{});

    window.day = {2024, 3, 5};
    page().switchMode(LedgerMode::Income);
    history().requestUndo(ledger::SessionParts::queue(*session), window,
                          [this](const Entry& e) { page().showEntry(e.income, e.date, e.serial); });

    // The day page shows the entry's own day and mode with its row chosen.
    EXPECT_EQ(window.day, e.date);
    EXPECT_EQ(page().ledgerMode(), LedgerMode::Expense);
    ASSERT_EQ(page().dayList().rowCount(), 1);
    EXPECT_EQ(page().dayList().selected(), 0);
    const Entry back = page().dayList().entry(0);
    EXPECT_GT(back.serial, e.serial);
    Entry expected = e;
    expected.serial = back.serial;
    EXPECT_EQ(back, expected);
}

TEST_F(UndoSessionTest, MenuTextsNameWhatUndoAndRedoWouldDo) {
    EXPECT_EQ(history().undoText(), "");
    add(kBuyFood, "12.5");
    EXPECT_EQ(history().undoText(), std::string("\xb3\xb7\xcf\xfa\xcc\xed\xbc\xd3\xa3\xba") +
                                        kBuyFood + " 12.50" + kYuan);  // 撤销添加：买菜 12.50元
    deleteRow(0);
    EXPECT_EQ(history().undoText(), std::string("\xb3\xb7\xcf\xfa\xc9\xbe\xb3\xfd\xa3\xba") +
                                        kBuyFood + " 12.50" + kYuan);  // 撤销删除：买菜 12.50元
    undo();
    EXPECT_EQ(history().redoText(), std::string("\xd6\xd8\xd7\xf6\xc9\xbe\xb3\xfd\xa3\xba") +
                                        kBuyFood + " 12.50" + kYuan);  // 重做删除：买菜 12.50元
    // A new change ends what could be redone.
    add(kRice, "1");
    EXPECT_FALSE(history().canRedo());
}

TEST_F(UndoSessionTest, AnImportIsOneStepAndItsUndoIsNotAStepOfItsOwn) {
    const std::string name = kImportStep;
    std::vector<Entry> bill;
    for (const char* item : {"a", "b", "c"}) {
        Entry e;
        e.date = {2024, 3, 5};
        e.item = item;
        e.amount = 1;
        bill.push_back(e);
    }
    ASSERT_EQ(session->addEntries(bill, name), store::Status::Ok);
    add(kBuyFood, "2");
    ASSERT_EQ(ledger().size(), 4u);

    undo();                                                                   // the add
    EXPECT_EQ(history().undoText(), std::string("\xb3\xb7\xcf\xfa") + name);  // 撤销导入账单
    EXPECT_TRUE(undo().done);
    EXPECT_EQ(ledger(), std::vector<Held>{});
    EXPECT_FALSE(history().canUndo());
    EXPECT_TRUE(redo().done);
    EXPECT_EQ(ledger(), (std::vector<Held>{{"a", 1}, {"b", 1}, {"c", 1}}));
    // Only the undone add is in the bin; the import's entries came out again.
    EXPECT_EQ(bin(), (std::vector<Held>{{kBuyFood, 2}}));
}

// The window imports a bill, undoes it, another instance imports the same bill (or part of it),
// and the window redoes: each row is in the ledger once, and the window says what it left out.
TEST_F(UndoSessionTest, ARedoOfAnImportAddsNothingAnotherInstanceImportedMeanwhile) {
    const std::string name = kImportStep;
    auto bill = [](std::initializer_list<const char*> items) {
        std::vector<Entry> out;
        for (const char* item : items) {
            Entry e;
            e.date = {2024, 3, 5};
            e.time =
                "10\xca\xb1"
                "00\xb7\xd6";  // 10时00分
            e.item = item;
            e.amount = 3;
            out.push_back(e);
        }
        return out;
    };
    struct Case {
        const char* what;
        std::vector<Entry> other;          // what the other instance imports meanwhile
        std::vector<Held> afterRedo;       // the ledger after the redo, in store order
        const char* leftOut;               // the count the redo names, or none
        std::vector<Held> afterUndoAgain;  // after undoing the redo
    };
    const std::vector<Case> cases = {
        {"the whole bill",
         bill({"a", "b", "c"}),
         {{"a", 3}, {"b", 3}, {"c", 3}},
         "3",
         {{"a", 3}, {"b", 3}, {"c", 3}}},
        {"part of it", bill({"b"}), {{"b", 3}, {"a", 3}, {"c", 3}}, "1", {{"b", 3}}},
        {"nothing", {}, {{"a", 3}, {"b", 3}, {"c", 3}}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stopSession();
        std::filesystem::remove(ledgerPath());
        std::filesystem::remove(binPath());
        startSession();
        std::vector<Entry> rows = bill({"a", "b", "c"});
        ASSERT_EQ(session->addEntries(rows, name), store::Status::Ok);
        ASSERT_TRUE(undo().done);
        ASSERT_EQ(ledger(), std::vector<Held>{});
        inOtherProcess([&] {
            store::RecordStore other;
            if (!other.open(ledgerPath())) return false;
            for (const Entry& e : c.other) {
                if (appendEntry(other, e) == 0) return false;
            }
            return true;
        });

        const UndoHistory::Outcome redone = redo();
        EXPECT_EQ(ledger(), c.afterRedo);
        if (c.leftOut) {
            EXPECT_NE(redone.message.find(std::string(" ") + c.leftOut + " "), std::string::npos)
                << gbkToUtf8(redone.message);
        } else {
            EXPECT_TRUE(redone.message.empty()) << gbkToUtf8(redone.message);
        }
        // Undone again, the redo takes back only what it added itself.
        if (history().canUndo()) {
            ASSERT_TRUE(undo().done);
        }
        EXPECT_EQ(ledger(), c.afterUndoAgain);
    }
}

// The program killed at every write of a 50-row import, of its undo and of its redo (the next
// start settling what the bin holds): the ledger holds the whole bill or none of it, and every row
// is in the ledger or in the bin, never both and never lost.
TEST_F(UndoSessionTest, AnImportItsUndoAndItsRedoAreAllOrNothingAcrossAKillAtEveryWrite) {
    const std::string name = kImportStep;
    constexpr size_t kRows = 50;
    std::vector<Entry> bill;
    for (size_t i = 0; i < kRows; ++i) {
        Entry e;
        e.date = {2024, 3, 1 + static_cast<int32_t>(i % 28)};
        e.item = "row" + std::to_string(i);
        e.amount = static_cast<float>(i + 1);
        bill.push_back(e);
    }
    auto importBill = [&] {
        std::vector<Entry> rows = bill;
        return session->addEntries(rows, name) == store::Status::Ok;
    };
    struct Case {
        const char* what;
        std::function<void()> before;  // done whole before the kills start
        std::function<void()> killed;  // what the kills cut
        bool throughBin;               // the rows not in the ledger are in the bin
    };
    const std::vector<Case> cases = {
        {"import", [] {}, [&] { importBill(); }, false},
        {"undo of the import", [&] { ASSERT_TRUE(importBill()); }, [&] { undo(); }, true},
        {"redo of the import",
         [&] {
             ASSERT_TRUE(importBill());
             ASSERT_TRUE(undo().done);
         },
         [&] { redo(); }, true},
    };
    auto sorted = [](std::vector<Held> h) {
        std::sort(h.begin(), h.end(), [](const Held& a, const Held& b) { return a.item < b.item; });
        return h;
    };
    std::vector<Held> whole;
    for (const Entry& e : bill) whole.push_back({e.item, e.amount});
    whole = sorted(whole);
    for (const Case& c : cases) {
        bool cutAll = false;
        for (int k = 0; !cutAll; ++k) {
            SCOPED_TRACE(std::string(c.what) + ", killed after " + std::to_string(k) + " writes");
            stopSession();
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            files->setPlan({});
            startSession();
            c.before();
            testsupport::FaultPlan kill;
            kill.stopMutationsAfter = k;
            files->setPlan(kill);
            c.killed();
            cutAll = files->counts().faults == 0;
            stopSession();  // the process is gone: what it still writes is dropped too
            files->setPlan({});
            startSession();  // the next start settles the bin
            const std::vector<Held> inLedger = sorted(ledger());
            const std::vector<Held> inBin = sorted(bin());
            EXPECT_TRUE(inLedger.empty() || inLedger == whole) << inLedger.size() << " rows";
            if (c.throughBin) {
                std::vector<Held> both = inLedger;
                both.insert(both.end(), inBin.begin(), inBin.end());
                EXPECT_EQ(sorted(both), whole);
            } else {
                EXPECT_TRUE(inBin.empty());
            }
        }
    }
}

TEST_F(UndoSessionTest, CategoryAddAndRemoveUndoAndRedoInTheSettingsFile) {
    Categories& c = session->categories();
    TextList& box = session->categoryBoxList();
    ASSERT_EQ(addNewCategory(c, box, kWages), AddResult::Added);
    ASSERT_EQ(addNewCategory(c, box, kOtherExpense), AddResult::Added);
    ASSERT_EQ(removeCategory(c, box, kWages), RemoveResult::Removed);
    auto inFile = [&] { return readCategories(c, readCategoryCount(c)); };
    ASSERT_EQ(inFile(), std::vector<std::string>{kOtherExpense});

    EXPECT_TRUE(undo().done);  // the remove
    EXPECT_EQ(inFile(), (std::vector<std::string>{kOtherExpense, kWages}));
    EXPECT_TRUE(undo().done);  // the second add
    EXPECT_EQ(inFile(), std::vector<std::string>{kWages});
    EXPECT_EQ(box.items(), std::vector<std::string>{kWages});
    EXPECT_TRUE(redo().done);
    EXPECT_TRUE(redo().done);
    EXPECT_EQ(inFile(), std::vector<std::string>{kOtherExpense});
    EXPECT_FALSE(history().canRedo());
}

// Another instance changes, deletes or purges-and-moves the entry this window last touched; the
// undo refuses and neither file changes.
TEST_F(UndoSessionTest, UndoIsRefusedWhenAnotherInstanceChangedTheEntry) {
    struct Case {
        const char* what;
        std::function<bool(store::RecordStore&)> otherInstance;
    };
    const std::vector<Case> cases = {
        {"changed its amount",
         [](store::RecordStore& s) {
             return s.goTo(1) && s.writeField(entry_fields::kAmount, store::StoreValue::ofFloat(3));
         }},
        {"changed its note",
         [](store::RecordStore& s) {
             return s.goTo(1) && s.writeField(entry_fields::kNote, store::StoreValue::ofText("x"));
         }},
        {"deleted it",
         [](store::RecordStore& s) { return s.goTo(1) && s.markDeleted() && s.purgeDeleted(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stopSession();
        std::filesystem::remove(ledgerPath());
        std::filesystem::remove(binPath());
        startSession();
        add(kBuyFood, "12.5");
        const std::string path = ledgerPath();
        inOtherProcess([&] {
            store::RecordStore other;
            return other.open(path) && c.otherInstance(other);
        });
        const std::string before = fileBytes(ledgerPath());
        const Outcome o = undo();
        EXPECT_FALSE(o.done);
        EXPECT_EQ(o.message, undo_texts::kUndoRefused);
        EXPECT_EQ(fileBytes(ledgerPath()), before);
        EXPECT_EQ(bin(), std::vector<Held>{});
        // The step stays, so that it can be tried again once the entry is back as it was.
        EXPECT_TRUE(history().canUndo());
    }
}

TEST_F(UndoSessionTest, UndoOfASaveIsRefusedAfterAnotherInstanceSavedOverIt) {
    add(kBuyFood, "12.5");
    page().refreshDayView();
    save(0, kRice, "30");
    const std::string path = ledgerPath();
    inOtherProcess([&] {
        store::RecordStore other;
        return other.open(path) && other.goTo(1) &&
               other.writeField(entry_fields::kItem, store::StoreValue::ofText("z"));
    });
    window.messages.clear();
    history().requestUndo(ledger::SessionParts::queue(*session), window,
                          [this](const Entry& e) { page().showEntry(e.income, e.date, e.serial); });
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, undo_texts::kUndoRefused);
    EXPECT_EQ(ledger(), (std::vector<Held>{{"z", 30}}));
}

}  // namespace
}  // namespace ledger::testing
