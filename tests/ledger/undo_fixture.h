#pragma once

// A whole session (ledger, recycle bin, settings file, undo history) in a temporary folder with a
// fake window, its files reached through a fault layer; and reads of both files from outside.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/safety/recycle_bin.h"
#include "ledger/session/session.h"
#include "store/record_store.h"
#include "tests/ledger/day_page_fixture.h"
#include "tests/ledger/session_parts.h"
#include "tests/portable.h"
#include "testsupport/fault_file_access.h"

namespace ledger::testing {

// What a file holds, seen from outside: item and amount of each live entry in store order.
struct Held {
    std::string item;
    float amount = 0;
    bool operator==(const Held&) const = default;
};

inline std::vector<Held> ledgerHolds(const std::string& path) {
    store::RecordStore s;
    std::vector<Held> out;
    EXPECT_TRUE(s.open(path));
    EXPECT_TRUE(readEntries(s, [&](const EntryView& e) {
        out.push_back({std::string(e.item()), e.amount()});
        return true;
    }));
    return out;
}

inline std::vector<BinEntry> binHolds(const std::string& path) {
    std::vector<BinEntry> out;
    if (!std::filesystem::exists(path)) return out;
    RecycleBin bin(store::systemFileAccess(), path);
    EXPECT_EQ(bin.list(out), store::Status::Ok);
    return out;
}

inline std::vector<Held> binItems(const std::string& path) {
    std::vector<Held> out;
    for (const BinEntry& b : binHolds(path)) out.push_back({b.entry.item, b.entry.amount});
    return out;
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `work` in a child process, as another instance of the program would, and waits for it.
inline void inOtherProcess(const std::function<bool()>& work) {
    ASSERT_TRUE(test_portable::runAsOtherInstance(work));
}

// A fake window that answers its questions in turn (Yes once they run out) and keeps them.
class AnsweringWindow : public FakeWindow {
  public:
    std::vector<bool> answers;
    std::vector<std::string> asked;
    bool askYesNo(const std::string& text, const std::string& title) override {
        FakeWindow::askYesNo(text, title);
        asked.push_back(text);
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

class UndoSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "undo_XXXXXX").string();
        ASSERT_NE(test_portable::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        startSession();
    }
    void TearDown() override {
        stopSession();
        std::filesystem::remove_all(dir);
    }

    void startSession() {
        session = std::make_unique<Session>(dir.string(), files);
        session->attachWindow(window);
        ASSERT_EQ(session->openLedger(), 0);
        session->fillPages();
    }
    void stopSession() {
        if (!session) return;
        session->detachWindow();
        session.reset();
    }

    DayPage& page() { return session->dayPage(); }
    UndoHistory& history() { return SessionParts::history(*session); }
    std::string ledgerPath() const { return (dir / "Database.edb").string(); }
    std::string binPath() const { return (dir / kRecycleFile).string(); }

    void add(const std::string& item, const std::string& amount) {
        page().entryInputs().item = item;
        page().entryInputs().amount = amount;
        page().addOrSave();
    }
    void save(int row, const std::string& item, const std::string& amount) {
        page().dayList().select(row);
        page().beginModify();
        add(item, amount);
    }
    void deleteRow(int row) {
        page().dayList().select(row);
        page().deleteEntry();
    }
    UndoHistory::Outcome undo() { return history().undoNow(kDeletedAt); }
    UndoHistory::Outcome redo() { return history().redoNow(kDeletedAt); }
    std::vector<Held> ledger() { return ledgerHolds(ledgerPath()); }
    std::vector<Held> bin() { return binItems(binPath()); }

    // 2024年3月5日08时05分, as the fake window's clock reads.
    static constexpr char kDeletedAt[] =
        "2024\xc4\xea"
        "3\xd4\xc2"
        "5\xc8\xd5"
        "08\xca\xb1"
        "05\xb7\xd6";

    std::filesystem::path dir;
    std::shared_ptr<testsupport::FaultFileAccess> files =
        std::make_shared<testsupport::FaultFileAccess>();
    AnsweringWindow window;
    std::unique_ptr<Session> session;
};

}  // namespace ledger::testing
