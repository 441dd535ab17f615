// The session's startup: the first-start write, the open, and the pages' first fill.

#include "ledger/session/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ledger/entries/ledger_schema.h"
#include "ledger/index/entry_index.h"
#include "ledger/settings/settings_file.h"
#include "tests/ledger/day_page_fixture.h"
#include "tests/portable.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "session_XXXXXX").string();
        ASSERT_NE(test_portable::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir;
    testing::FakeWindow window;
};

// What startup finds beside the program decides what it does to the database: only a missing
// file is written, and a file that is there keeps every byte whether or not it opens.
TEST_F(SessionTest, OnlyAMissingDatabaseIsWrittenAndAnyOtherIsLeftAsItWas) {
    struct Case {
        const char* what;
        bool present;
        std::string bytes;  // of the file that is there
        bool opens;
    };
    const std::string empty = emptyLedgerDatabase();
    const Case cases[] = {
        {"no file", false, "", true},
        {"the empty ledger", true, empty, true},
        {"not a database", true, "WEDB but not really a ledger database file", false},
        {"an empty file", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path ledger = dir / "Database.edb";
        fs::remove(ledger);
        if (c.present) std::ofstream(ledger, std::ios::binary) << c.bytes;
        int32_t failure = 0;
        {
            Session session(dir.string());
            EXPECT_EQ(session.ledgerPath(), ledger.string());
            failure = session.openLedger();
            EXPECT_EQ(session.ledgerOpen(), c.opens);
        }
        EXPECT_EQ(readAll(ledger), c.present ? c.bytes : empty);
        if (c.opens) {
            EXPECT_EQ(failure, 0);
        } else {
            EXPECT_LT(failure, 0);  // the store's own code, for the window to name
        }
        // No temporary file is left, and the settings file waits for the first category.
        EXPECT_EQ(filesInDir(), std::vector<std::string>{"Database.edb"});
    }
#ifndef _WIN32  // Windows keeps no permission bits
    struct stat st {};
    fs::remove(dir / "Database.edb");
    { Session(dir.string()).openLedger(); }
    ASSERT_EQ(::stat((dir / "Database.edb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
#endif
}

// A relative run directory is taken from where the program was started, and both files lie in
// it; the pages' first fill reads the categories from its settings file.
TEST_F(SessionTest, BothFilesLieInTheRunDirectoryAndTheFirstFillReadsTheSettings) {
    const fs::path before = fs::current_path();
    fs::current_path(dir.parent_path());
    Session session(dir.filename().string());
    fs::current_path(before);
    EXPECT_EQ(session.runDirectory(), dir.string());
    EXPECT_EQ(session.settingsPath(), (dir / "pz.ini").string());
    EXPECT_EQ(session.categories().settingsPath, session.settingsPath());
    ASSERT_EQ(session.filterList().size(), static_cast<int>(kFixedFilterItems.size()));
    EXPECT_EQ(session.filterList().selected(), 0);

    const std::string wages = testing::kWages;
    writeProfileString(*session.categories().files, session.settingsPath(),
                       std::string(kCategorySection), "1", wages);
    writeProfileString(*session.categories().files, session.settingsPath(),
                       std::string(kCountSection), std::string(kCountKey), "1");
    session.attachWindow(window);
    ASSERT_EQ(session.openLedger(), 0);
    session.dayPage().setLedgerMode(LedgerMode::Expense);
    session.fillPages();
    EXPECT_EQ(session.dayPage().ledgerMode(), LedgerMode::Income);
    EXPECT_EQ(session.categories().categoryCount, 1);
    EXPECT_EQ(session.filterList().items().back(), wages);
    EXPECT_EQ(session.categoryBoxList().items(), std::vector<std::string>{wages});
    EXPECT_EQ(session.dayPage().entryCategoryChoices().selectedText(), wages);
    session.detachWindow();
}

// A large ledger's entries are read on a thread of the session's own at a start: the day view
// asked for meanwhile waits (the window stays free), an add typed meanwhile is written after
// the read in its turn, and the read is taken over without reading the file a second time.
TEST_F(SessionTest, EntriesReadAsideAreTakenOverAndWhatWasAskedMeanwhileRunsAfter) {
    const fs::path ledger = dir / "Database.edb";
    {
        std::ofstream(ledger, std::ios::binary) << emptyLedgerDatabase();
        store::RecordStore s;
        ASSERT_TRUE(s.open(ledger.string()));
        for (const char* item : {"a", "b"}) {
            Entry e;
            e.income = true;
            e.date = window.day;
            e.item = item;
            e.amount = 1;
            ASSERT_NE(appendEntry(s, e), 0);
        }
    }
    // Past the time stamps' granularity of the last write, so the read aside can vouch.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Session session(dir.string());
    session.attachWindow(window);
    ASSERT_EQ(session.openLedger(), 0);
    std::promise<void> read;
    ASSERT_TRUE(session.loadAside([&read] { read.set_value(); }, 0));
    EXPECT_TRUE(session.loading());
    session.fillPages();
    session.dayPage().entryInputs().item = "c";
    session.dayPage().entryInputs().amount = "5";
    session.dayPage().addOrSave();
    read.get_future().wait();
    // Read, but not yet taken over: nothing has run on the ledger.
    EXPECT_EQ(session.dayPage().dayList().rowCount(), 0);
    EXPECT_TRUE(session.learnedItems().complete(true, "a", 5).empty());

    session.finishLoading();
    EXPECT_FALSE(session.loading());
    std::vector<std::string> items;
    for (int r = 0; r < session.dayPage().dayList().rowCount(); ++r) {
        items.push_back(session.dayPage().dayList().entry(r).item);
    }
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(session.learnedItems().complete(true, "a", 5).empty());
    auto& index = dynamic_cast<EntryIndex&>(session.entrySource());
    EXPECT_EQ(index.reads(), 1);  // the read aside, and the add kept it current
    session.detachWindow();
}

}  // namespace
}  // namespace ledger
