// A disk that fills up during an add: the add shows "添加失败!", adds no row, and leaves a file
// whose count names exactly its records; once there is room again, adding works.

#ifndef _WIN32
#include <fcntl.h>
#endif
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ledger/days/day_page.h"
#include "ledger/days/day_texts.h"
#include "ledger/entries/gbk.h"
#include "ledger/writer/entry_writer.h"
#include "tests/ledger/day_page_fixture.h"
#include "tests/ledger/ledger_process_helpers.h"
#include "tests/portable.h"
#ifndef _WIN32
#include "tests/private_mount.h"
#endif

namespace ledger::testing {
namespace {

// Every write of an add, failed with a full disk, and the disk full from then on.
TEST_F(DayPageTest, AddOnAFullDiskShowsAddFailedAtEveryWrite) {
    // Starts from one stored row, so every failed add below must leave exactly one row and one
    // record.
    page->refreshDayView();
    add("a", "1");
    ASSERT_EQ(page->dayList().rowCount(), 1);
    // k picks which write of the add fails, write 0 and then write 1, and persist keeps the disk
    // full for the rest of that add.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("write " + std::to_string(k) + " of the add fails");
        testsupport::FaultPlan plan;
        plan.failWriteAt = k;
        plan.writeError = store::Status::DiskFull;
        plan.persist = true;
        files->setPlan(plan);
        window.messages.clear();
        add("full", "2");
        // The plan is cleared before checking, so the reopen and the file read below run without
        // faults.
        files->setPlan({});
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0].text, texts::kAddFailed);
        EXPECT_EQ(page->dayList().rowCount(), 1);
        EXPECT_EQ(store.recordCount(), 1);
        // Closing and reopening the store rereads the file on disk, so the record count and the
        // length check test what was written rather than what the open store holds.
        store.close();
        ASSERT_TRUE(store.open(ledgerPath));
        EXPECT_TRUE(ledger_test::lengthMatchesCount(
            [&] {
                std::ifstream in(ledgerPath, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            }(),
            true));
        EXPECT_EQ(store.recordCount(), 1);
    }
    window.messages.clear();
    // With no plan left, the next add succeeds: no message and a second row.
    add("room again", "3");
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(page->dayList().rowCount(), 2);
}

// A failed add, save or delete keeps its defined message (none for a delete) and names why in
// status bar part 4, until the next action sets its own text there.
TEST_F(DayPageTest, AFailedWriteNamesWhyInStatusPart4) {
    page->refreshDayView();
    add("a", "1");
    ASSERT_EQ(page->dayList().rowCount(), 1);
    struct Reason {
        const char* what;
        testsupport::FaultPlan plan;
        const char* text;  // UTF-8
    };
    // Builds a plan where writes fail with e from the first one on, for the rest of the action.
    auto failWrites = [](store::Status e) {
        testsupport::FaultPlan p;
        p.failWriteAt = 0;
        p.writeError = e;
        p.persist = true;
        return p;
    };
    // Here the first sync fails instead of a write, so the writes themselves go through.
    testsupport::FaultPlan flush;
    flush.failSyncAt = 0;
    flush.syncError = store::Status::HardwareFault;
    const Reason reasons[] = {
        {"disk full", failWrites(store::Status::DiskFull), "磁盘已满"},
        {"read-only", failWrites(store::Status::AccessDenied), "文件只读"},
        {"locked", failWrites(store::Status::LockViolation), "文件被另一个程序锁定"},
        {"a flush that fails", flush, "磁盘读写故障"},
    };
    struct Action {
        const char* verb;  // UTF-8
        std::function<void()> run;
        const char* message;
    };
    // The save action first double-clicks row 0 to load it for editing, then saves it with new
    // text. The delete action's null message means it must show no message at all.
    const Action actions[] = {
        {"添加", [&] { add("full", "2"); }, texts::kAddFailed},
        {"修改",
         [&] {
             doubleClick(0);
             add("changed", "3");
         },
         texts::kSaveFailed},
        {"删除", [&] { deleteRow(0); }, nullptr},
    };
    // Twelve combinations, three actions by four reasons, each on the same one-row ledger, which
    // must still have one row and one record afterwards.
    for (const Action& a : actions) {
        for (const Reason& r : reasons) {
            SCOPED_TRACE(std::string(a.verb) + " / " + r.what);
            window.messages.clear();
            files->setPlan(r.plan);
            // The double-click's locate reads only; the plan fails the writes after it.
            a.run();
            files->setPlan({});
            // The progress text is converted from GBK before comparing. It must read two spaces,
            // the action's verb, the failure word and the reason.
            EXPECT_EQ(gbkToUtf8(page->progressText()),
                      std::string("  ") + a.verb + "失败：" + r.text);
            if (a.message) {
                ASSERT_EQ(window.messages.size(), 1u);
                EXPECT_EQ(window.messages[0].text, a.message);
            } else {
                EXPECT_TRUE(window.messages.empty());
            }
            EXPECT_EQ(page->dayList().rowCount(), 1);
            EXPECT_EQ(store.recordCount(), 1);
            // The next action sets its own progress text, so a refresh must remove the failure
            // note.
            page->refreshDayView();
            EXPECT_EQ(gbkToUtf8(page->progressText()).find("失败"), std::string::npos);
        }
    }
}

#ifndef _WIN32
// Prints the failing condition and its place to stderr, then returns code from the enclosing
// function, so the caller can tell from the number which check failed. The do-while makes the
// macro a single statement.
#define DISK_CHECK(cond, code)                                              \
    do {                                                                    \
        if (!(cond)) {                                                      \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
            return code;                                                    \
        }                                                                   \
    } while (0)

// The same on a real disk: a 64 KB tmpfs, filled up by another file.
int addUntilTheDiskIsFull(const std::string& dir) {
    // Starts a fresh empty ledger on the small disk and builds a day page over it in Income mode,
    // with a fake window and no faults planned.
    const std::string path = dir + "/Database.edb";
    {
        std::ofstream out(path, std::ios::binary);
        out << emptyLedgerDatabase();
    }
    store::RecordStore db;
    DISK_CHECK(db.open(path), 2);
    FakeWindow window;
    WorkQueue queue;
    Categories categories{dir + "/pz.ini", 0};
    EntryChanges feed;
    EntryWriter writer(db, nullptr, feed);
    DayPage page(db, window, queue, categories, writer);
    page.setLedgerMode(LedgerMode::Income);
    page.refreshDayView();

    int filler = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    DISK_CHECK(filler >= 0, 3);
    // Fills the rest of the disk with whole 4 KB blocks until a write stops, then with single
    // bytes to take any last partial block, so an add finds no room.
    char block[4096] = {};
    while (::write(filler, block, sizeof block) > 0) {
    }
    while (::write(filler, block, 1) > 0) {
    }
    // Adds until the first message appears or 100 tries are made. The increment also runs for the
    // failed add. If 3 adds fit, e3 fails at added 3, the loop ends at 4, and the decrement below
    // gives 3.
    int added = 0;
    for (; added < 100 && window.messages.empty(); ++added) {
        page.entryInputs().item = "e" + std::to_string(added);
        page.entryInputs().amount = "1";
        page.addOrSave();
    }
    // There must be exactly one message, and it must be the add failure; reaching 100 adds without
    // one fails here.
    DISK_CHECK(window.messages.size() == 1, 4);
    DISK_CHECK(window.messages[0].text == texts::kAddFailed, 5);
    --added;  // the last one failed
    DISK_CHECK(page.dayList().rowCount() == added, 6);
    DISK_CHECK(db.recordCount() == added, 7);

    // Reopening and rereading the file checks it on disk: its length must match its count, and the
    // count must equal the successful adds.
    db.close();
    DISK_CHECK(db.open(path), 8);  // the open only ever shortens the file: no room needed
    std::ifstream in(path, std::ios::binary);
    DISK_CHECK(
        ledger_test::lengthMatchesCount(std::string(std::istreambuf_iterator<char>(in), {}), true),
        9);
    DISK_CHECK(db.recordCount() == added, 10);

    ::close(filler);
    std::filesystem::remove(dir + "/filler");
    window.messages.clear();
    page.refreshDayView();
    page.entryInputs().item = "after";
    page.entryInputs().amount = "2";
    page.addOrSave();
    DISK_CHECK(window.messages.empty(), 11);
    DISK_CHECK(page.dayList().rowCount() == added + 1, 12);
    std::printf("%d adds fitted before the disk was full\n", added);
    return 0;
}

#endif

// Runs the real-disk check inside a private 64 KB mount. The temporary directory is removed
// whatever the result, a missing mount namespace skips the test, and any nonzero code names the
// DISK_CHECK that failed.
TEST(DiskFull, AddOnARealFullDiskShowsAddFailedAndLeavesTheFileConsistent) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: a private mount of a small disk";
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "disk_full_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the path of the created
    // directory.
    ASSERT_NE(test_portable::mkdtemp(pattern.data()), nullptr);
    int code = test_mount::runWithMount(pattern, test_mount::Kind::SmallDisk, 64,
                                        [&] { return addUntilTheDiskIsFull(pattern); });
    std::filesystem::remove_all(pattern);
    if (code == test_mount::kNoMount) GTEST_SKIP() << "no private mount namespace for a small disk";
    EXPECT_EQ(code, 0);
#endif
}

}  // namespace
}  // namespace ledger::testing
