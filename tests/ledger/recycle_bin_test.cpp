// The recycle bin: its file, every cut point of a delete into it and of an undo out of it, and a
// bin that cannot be used.

#include "ledger/safety/recycle_bin.h"

#include <gtest/gtest.h>

#include <cstring>

#include "store/format.h"
#include "tests/ledger/undo_fixture.h"

namespace ledger::testing {
namespace {

using testsupport::FaultPlan;

// 删除时间
constexpr char kDeletedAtName[] = "\xc9\xbe\xb3\xfd\xca\xb1\xbc\xe4";

// A delete creates the bin file, which did not exist before, and empties the ledger; the test then
// reads the bin's raw header to check that its layout is the ledger's with one more field.
TEST_F(UndoSessionTest, ADeleteKeepsAllElevenFieldsAndItsTimeInANewBinBesideTheLedger) {
    ASSERT_FALSE(std::filesystem::exists(binPath()));
    add(kBuyFood, "12.5");
    const Entry added = page().dayList().entry(0);
    deleteRow(0);
    ASSERT_EQ(ledger(), std::vector<Held>{});

    // The file: the ledger's layout and a twelfth text field of 20 bytes named 删除时间.
    const std::string bytes = fileBytes(binPath());
    namespace fmt = store::format;
    // The file must reach at least the data start of a twelve-field file, so every header read
    // below stays inside the bytes.
    ASSERT_GE(bytes.size(), static_cast<size_t>(fmt::dataStart(12)));
    const std::string ledgerEmpty = emptyLedgerDatabase();
    // The first eleven field descriptors, taken at the test's stride of 72 bytes each, must match
    // an empty ledger's byte for byte, so the bin keeps the ledger's fields in the same order and
    // form.
    EXPECT_EQ(bytes.compare(fmt::kDescriptorsOffset, 72 * 11, ledgerEmpty, fmt::kDescriptorsOffset,
                            72 * 11),
              0);
    // tenth is the offset just past those eleven descriptors, where the twelfth begins; its name
    // is read as a NUL-terminated string.
    const size_t tenth = fmt::kDescriptorsOffset + 72 * 11;
    EXPECT_EQ(std::string(bytes.data() + tenth), kDeletedAtName);
    int32_t width = 0, records = 0, length = 0;
    // memcpy reads each 4-byte header value out of the byte string without needing aligned
    // storage, in the machine's own byte order.
    std::memcpy(&width, bytes.data() + tenth + fmt::kWidthOffset, 4);
    std::memcpy(&records, bytes.data() + fmt::kCountOffset, 4);
    std::memcpy(&length, bytes.data() + fmt::kRecordLengthOffset, 4);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(records, 1);
    // A bin record is a ledger record plus exactly the 20 bytes of the added field.
    EXPECT_EQ(length, kLedgerRecordLength + 20);

    const std::vector<BinEntry> kept = binHolds(binPath());
    ASSERT_EQ(kept.size(), 1u);
    // The bin may give the entry a serial of its own, so the expected entry takes the bin's serial
    // and every other field must equal the one that was added.
    Entry expected = added;
    expected.serial = kept[0].entry.serial;
    EXPECT_EQ(kept[0].entry, expected);
    EXPECT_EQ(kept[0].deletedAt, kDeletedAt);
}

// Rows shift up after each delete: row 1 is b, then c moves into row 1, then row 0 is a. The bin
// lists the last deleted first, so a, c, b.
TEST_F(UndoSessionTest, TheBinListsNewestFirst) {
    for (const char* item : {"a", "b", "c"}) add(item, "1");
    page().refreshDayView();
    deleteRow(1);  // b
    deleteRow(1);  // c
    deleteRow(0);  // a
    EXPECT_EQ(bin(), (std::vector<Held>{{"a", 1}, {"c", 1}, {"b", 1}}));
}

// Where an entry is after a cut and the next start: once in the ledger and not in the bin, or
// out of the ledger and once in the bin with its time; never in neither, never in both.
void expectInExactlyOnePlace(const std::vector<Held>& ledger, const std::vector<BinEntry>& bin,
                             const std::string& item) {
    // Matches are counted by item name, and an entry found in the bin must also carry a non-empty
    // deletion time.
    int inLedger = 0, inBin = 0;
    for (const Held& h : ledger) inLedger += h.item == item;
    for (const BinEntry& b : bin) {
        if (b.entry.item != item) continue;
        ++inBin;
        EXPECT_FALSE(b.deletedAt.empty());
    }
    // A sum of 0 means the entry was lost and 2 that it was doubled; the message shows which file
    // held how many.
    EXPECT_EQ(inLedger + inBin, 1) << "in the ledger " << inLedger << ", in the bin " << inBin;
}

// The fault layer stops every mutation after the k-th, as a kill would; the next start (with
// the whole file layer working again) settles the move.
TEST_F(UndoSessionTest, EveryCutPointOfADeleteAndOfItsUndoLeavesTheEntryInExactlyOnePlace) {
    // The outer loop cuts either the delete or, after a clean delete, the undo that moves the
    // entry back. The inner loop raises k, the count of mutations allowed before the fault layer
    // stops the rest.
    for (bool cutTheUndo : {false, true}) {
        for (int k = 0;; ++k) {
            SCOPED_TRACE(
                (cutTheUndo ? "undo, cut after mutation " : "delete, cut after mutation ") +
                std::to_string(k));
            // Each round starts with no files and an empty plan, so nothing from an earlier cut
            // carries over.
            stopSession();
            std::filesystem::remove(ledgerPath());
            std::filesystem::remove(binPath());
            files->setPlan({});
            startSession();
            for (const char* item : {"a", "b", "c"}) add(item, "1");
            page().refreshDayView();

            FaultPlan plan;
            plan.stopMutationsAfter = k;
            if (cutTheUndo) {
                // The delete runs with no faults and the plan is set only afterwards, so k counts
                // the undo's mutations alone.
                deleteRow(1);
                files->setPlan(plan);
                undo();
            } else {
                files->setPlan(plan);
                deleteRow(1);
            }
            // The fault count is read before the session stops; the restart with an empty plan is
            // what settles a half-done move.
            const bool cut = files->counts().faults > 0;
            stopSession();
            files->setPlan({});
            startSession();

            const std::vector<Held> held = ledger();
            const std::vector<BinEntry> kept = binHolds(binPath());
            expectInExactlyOnePlace(held, kept, "a");
            expectInExactlyOnePlace(held, kept, "b");
            expectInExactlyOnePlace(held, kept, "c");
            // With each of the three entries in exactly one place, the two files together hold
            // three.
            EXPECT_EQ(kept.size() + held.size(), 3u);
            // A run with no fault means k passed the last mutation, so every cut point was tried;
            // 200 bounds a loop that would never end.
            if (!cut) break;
            ASSERT_LT(k, 200) << "the write path never ends";
        }
    }
}

// The bin is filled with bytes that are no database before the start; the delete asks twice, and
// the second answer decides whether to delete without a copy.
TEST_F(UndoSessionTest, ABinThatCannotBeUsedIsNamedLeftAsItIsAndTheDeleteAsks) {
    const std::string damaged = "this is no database, and it stays as it is";
    for (bool deleteWithoutCopy : {true, false}) {
        SCOPED_TRACE(deleteWithoutCopy ? "Yes" : "No");
        stopSession();
        std::filesystem::remove(ledgerPath());
        std::ofstream(binPath(), std::ios::binary | std::ios::trunc) << damaged;
        startSession();
        add(kBuyFood, "12.5");
        window.asked.clear();
        window.answers = {true, deleteWithoutCopy};
        deleteRow(0);

        ASSERT_EQ(window.asked.size(), 2u);
        EXPECT_NE(window.asked[1].find(binPath()), std::string::npos) << window.asked[1];
        EXPECT_EQ(window.asked[1], binUnusableQuestion(binPath(), store::Status::NotADatabase));
        // The unusable bin keeps every byte under either answer: it is neither repaired nor
        // replaced.
        EXPECT_EQ(fileBytes(binPath()), damaged);
        // Yes deletes the entry with no copy and empties the ledger; No keeps it in the file and
        // in the day list.
        const std::vector<Held> left =
            deleteWithoutCopy ? std::vector<Held>{} : std::vector<Held>{{kBuyFood, 12.5f}};
        EXPECT_EQ(ledger(), left);
        EXPECT_EQ(page().dayList().rowCount(), deleteWithoutCopy ? 0 : 1);
    }
}

// A delete and its undo leave a bin file that exists and is empty, so the later failure hits a bin
// that opens.
TEST_F(UndoSessionTest, ABinThatCannotBeWrittenAsksAndANoChangesNeitherFile) {
    add(kBuyFood, "12.5");
    deleteRow(0);
    undo();
    ASSERT_EQ(bin(), std::vector<Held>{});
    const std::string ledgerBefore = fileBytes(ledgerPath());
    const std::string binBefore = fileBytes(binPath());

    // The plan fails writes from the first one, and the question below names the failure as
    // DiskFull.
    FaultPlan full;
    full.failWriteAt = 0;
    full.persist = true;
    files->setPlan(full);
    page().refreshDayView();
    window.asked.clear();
    // Answering No to the bin question drops the delete, so neither file may change.
    window.answers = {true, false};
    deleteRow(0);
    files->setPlan({});

    ASSERT_EQ(window.asked.size(), 2u);
    EXPECT_EQ(window.asked[1], binUnusableQuestion(binPath(), store::Status::DiskFull));
    EXPECT_EQ(fileBytes(ledgerPath()), ledgerBefore);
    EXPECT_EQ(fileBytes(binPath()), binBefore);
}

}  // namespace
}  // namespace ledger::testing
