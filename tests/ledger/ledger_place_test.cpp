// Where the ledger lives and its move to another folder: the folder rule on facts alone, the
// remembered folder on the disk, and the copy-and-check move under every fault of the file seam.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ledger/place/ledger_folder.h"
#include "ledger/place/ledger_move.h"
#include "ledger/session/session.h"
#include "tests/ledger/entry_file.h"
#include "tests/portable.h"
#include "testsupport/fault_file_access.h"
#include "testsupport/forwarding_file_access.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;
using store::Status;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file under `folder` with its bytes, by path relative to it.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = readAll(e.path());
    }
    return files;
}

class TempTree : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "place_XXXXXX").string();
        ASSERT_NE(test_portable::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// ---- the rule, on facts alone ----

TEST(FolderRule, ChoosesByDataOptionThenPortableThenRememberedThenUserData) {
    UserEnvironment home;
    home.home = "/home/li";
    struct Case {
        const char* what;
        FolderFacts facts;
        std::string folder;
        FolderSource source;
        std::string unusable;
    };
    auto facts = [&](auto change) {
        FolderFacts f;
        f.programFolder = "/usr/bin";
        f.env = home;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"installed: the user data folder", facts([](FolderFacts&) {}),
         "/home/li/.local/share/Tamvelo", FolderSource::UserData, ""},
        {"a program folder that may be written but holds no ledger (root in /usr/bin)",
         facts([](FolderFacts& f) { f.programFolderWritable = true; }),
         "/home/li/.local/share/Tamvelo", FolderSource::UserData, ""},
        {"a ledger beside the program on a read-only disc is not portable use",
         facts([](FolderFacts& f) { f.programFolderHoldsLedger = true; }),
         "/home/li/.local/share/Tamvelo", FolderSource::UserData, ""},
        {"portable use", facts([](FolderFacts& f) {
             f.programFolderWritable = f.programFolderHoldsLedger = true;
             f.remembered = "/media/li/STICK";
         }),
         "/usr/bin", FolderSource::Portable, ""},
        {"--data over portable use and the remembered folder", facts([](FolderFacts& f) {
             f.programFolderWritable = f.programFolderHoldsLedger = true;
             f.remembered = "/media/li/STICK";
             f.dataOption = "/srv/family";
         }),
         "/srv/family", FolderSource::DataOption, ""},
        {"the remembered folder", facts([](FolderFacts& f) { f.remembered = "/media/li/STICK"; }),
         "/media/li/STICK", FolderSource::Remembered, ""},
        {"a remembered folder that is gone falls back and is named", facts([](FolderFacts& f) {
             f.remembered = "/media/li/STICK";
             f.rememberedState = RememberedState::Missing;
         }),
         "/home/li/.local/share/Tamvelo", FolderSource::UserData, "/media/li/STICK"},
        {"an empty mount point is no ledger", facts([](FolderFacts& f) {
             f.remembered = "/mnt/share";
             f.rememberedState = RememberedState::NoLedger;
         }),
         "/home/li/.local/share/Tamvelo", FolderSource::UserData, "/mnt/share"},
        {"an absolute XDG_DATA_HOME", facts([](FolderFacts& f) { f.env.xdgDataHome = "/data"; }),
         "/data/Tamvelo", FolderSource::UserData, ""},
        {"a relative XDG_DATA_HOME is ignored",
         facts([](FolderFacts& f) { f.env.xdgDataHome = "data"; }), "/home/li/.local/share/Tamvelo",
         FolderSource::UserData, ""},
        {"without a home the ledger stays beside the program",
         facts([](FolderFacts& f) { f.env = {}; }), "/usr/bin", FolderSource::Portable, ""},
        {"Windows: the local application data", facts([](FolderFacts& f) {
             f.env = {};
             f.env.windows = true;
             f.env.localAppData = "C:/Users/li/AppData/Local";
         }),
         "C:/Users/li/AppData/Local/Tamvelo", FolderSource::UserData, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        // "/data" names no absolute folder on Windows (it has no drive): the XDG rule is Linux's.
        if (!c.facts.env.windows && !c.facts.env.xdgDataHome.empty()) continue;
#endif
        const FolderChoice choice = chooseLedgerFolder(c.facts);
        // Compared as paths: Windows joins with its own separator, which names the same folder.
        EXPECT_EQ(fs::path(choice.folder), fs::path(c.folder));
        EXPECT_EQ(choice.source, c.source);
        EXPECT_EQ(choice.unusableRemembered, c.unusable);
    }
    UserEnvironment config = home;
    EXPECT_EQ(fs::path(userConfigFolder(config)), fs::path("/home/li/.config/Tamvelo"));
#ifndef _WIN32
    config.xdgConfigHome = "/cfg";
    EXPECT_EQ(fs::path(userConfigFolder(config)), fs::path("/cfg/Tamvelo"));
#endif
}

// ---- the rule on the disk ----

class FolderOnDisk : public TempTree {
  protected:
    void SetUp() override {
        TempTree::SetUp();
        program = root / "bin";
        fs::create_directories(program);
        env.home = (root / "home").string();
        fs::create_directories(env.home);
    }
    LedgerPlace place(std::optional<std::string> data = std::nullopt) {
        return placeLedger(*files, program.string(), data, env);
    }
    std::shared_ptr<store::FileAccess> files = store::systemFileAccess();
    fs::path program;
    UserEnvironment env;
};

TEST_F(FolderOnDisk, APortableMarkOrALedgerBesideTheProgramKeepsItThere) {
    const fs::path data = root / "home" / ".local" / "share" / "Tamvelo";
    EXPECT_EQ(place().choice.folder, data.string());
    EXPECT_TRUE(fs::is_directory(data));  // made at the first start
    for (const char* name : {"portable", "Database.edb"}) {
        SCOPED_TRACE(name);
        writeFile(program / name, "");
        const LedgerPlace p = place();
        EXPECT_EQ(p.choice.folder, program.string());
        EXPECT_EQ(p.choice.source, FolderSource::Portable);
        fs::remove(program / name);
    }
    EXPECT_EQ(place((root / "elsewhere").string()).choice.folder, (root / "elsewhere").string());
    EXPECT_FALSE(fs::exists(root / "elsewhere"));  // a --data folder is never made
}

// A remembered folder that is gone, or holds no ledger any more, is named and the start falls
// back to the user data folder; the choice is kept, so the stick's return brings it back.
TEST_F(FolderOnDisk, ARememberedFolderThatIsGoneFallsBackAndComesBackWithTheStick) {
    const fs::path stick = root / "media" / "STICK";
    fs::create_directories(stick);
    writeFile(stick / "Database.edb", ledgertest::ledgerFileBytes({}));
    const std::string config = userConfigFolder(env);
    ASSERT_EQ(rememberFolder(*files, config, stick.string()), Status::Ok);
    EXPECT_EQ(readAll(fs::path(config) / "ledger-folder"), stick.string() + "\n");
    LedgerPlace p = place();
    EXPECT_EQ(p.choice.folder, stick.string());
    EXPECT_EQ(p.choice.source, FolderSource::Remembered);
    EXPECT_TRUE(p.notice.empty());

    const fs::path away = root / "media" / "away";
    fs::rename(stick, away);
    p = place();
    EXPECT_EQ(p.choice.source, FolderSource::UserData);
    EXPECT_EQ(p.choice.unusableState, RememberedState::Missing);
    EXPECT_NE(p.notice.find(stick.string()), std::string::npos) << p.notice;
    EXPECT_NE(p.notice.find(p.choice.folder), std::string::npos) << p.notice;
    EXPECT_NE(p.notice.find("找不到这个文件夹"), std::string::npos) << p.notice;

    fs::create_directories(stick);  // the mount point without the stick
    EXPECT_EQ(place().choice.unusableState, RememberedState::NoLedger);
    fs::remove(stick);
    fs::rename(away, stick);
    EXPECT_EQ(place().choice.folder, stick.string());
    EXPECT_EQ(snapshot(stick).size(), 1u);  // nothing was written there meanwhile
}

TEST_F(FolderOnDisk, ARememberedFileThatNamesNoAbsoluteFolderIsNoChoice) {
    const fs::path config = userConfigFolder(env);
    fs::create_directories(config);
    for (const std::string& bytes : {std::string(""), std::string("relative/path\n"),
                                     std::string("/a\n/b\n"), std::string("/a\0b", 4)}) {
        writeFile(config / "ledger-folder", bytes);
        EXPECT_FALSE(readRememberedFolder(*files, config.string()).has_value());
        EXPECT_EQ(place().choice.source, FolderSource::UserData);
    }
}

// ---- the move ----

Entry anEntry(const char* item, float amount) {
    Entry e;
    e.date = {2024, 3, 5};
    e.time = ledgertest::kFixtureTime;
    e.item = item;
    e.amount = amount;
    e.category = "\xc9\xfa\xbb\xee\xbf\xaa\xd6\xa7";  // 生活开支
    return e;
}

size_t entryCount(Session& s) {
    size_t n = 0;
    s.entrySource().forEachEntry(DayRange{}, [&](const EntryRef&) {
        ++n;
        return true;
    });
    return n;
}

class LedgerMove : public TempTree {
  protected:
    void SetUp() override {
        TempTree::SetUp();
        from = root / "old";
        to = root / "new";
        fs::create_directories(from / "backup");
        ASSERT_TRUE(ledgertest::writeLedgerFile((from / "Database.edb").string(),
                                                {anEntry("a", 1), anEntry("b", 2)}));
        writeFile(from / "pz.ini", "[\xd7\xdc]\n1=0\n");
        writeFile(from / "Recycle.edb", "a bin of the old folder");
        writeFile(from / "backup" / "Database-20240304.edb", "yesterday's copy");
        writeFile(from / "backup" / "pz-20240304.ini", "yesterday's settings");
        before = snapshot(from);
    }
    std::unique_ptr<Session> openSession(std::shared_ptr<store::FileAccess> files) {
        auto s = std::make_unique<Session>(from.string(), std::move(files));
        EXPECT_EQ(s->openLedger(), 0);
        return s;
    }
    fs::path from, to;
    std::map<std::string, std::string> before;
};

TEST_F(LedgerMove, CopiesEveryFileChecksThemAndWritesOnlyToTheNewFolder) {
    auto session = openSession(store::systemFileAccess());
    const Session::MoveOutcome out = session->moveLedgerNow(to.string());
    ASSERT_TRUE(out.ok()) << copyFailureText(out.copy);
    EXPECT_EQ(snapshot(to), before);
    EXPECT_EQ(session->ledgerPath(), (to / "Database.edb").string());
    EXPECT_EQ(session->settingsPath(), (to / "pz.ini").string());
    EXPECT_EQ(session->backupFolder(), (to / "backup").string());
    EXPECT_EQ(session->recycleBin().path(), (to / "Recycle.edb").string());
    EXPECT_EQ(entryCount(*session), 2u);
    std::vector<Entry> more{anEntry("c", 3)};
    ASSERT_EQ(session->addEntries(more, "c"), Status::Ok);
    EXPECT_EQ(entryCount(*session), 3u);
    EXPECT_EQ(snapshot(from), before);  // the old ledger is left as it was, never written
    EXPECT_NE(readAll(to / "Database.edb"), before["Database.edb"]);
}

// Every call of the seam the move makes, failed in turn, and every mutation, cut off as by a
// kill: until the copies are checked the old ledger is the one in use, and its folder is never
// written.
TEST_F(LedgerMove, AFaultAtEveryStepLeavesTheOldLedgerWholeAndInUse) {
    using Plan = testsupport::FaultPlan;
    struct Kind {
        const char* what;
        int Plan::*step;
    };
    const Kind kinds[] = {
        {"create", &Plan::failCreateAt},     {"write", &Plan::failWriteAt},
        {"flush", &Plan::failSyncAt},        {"rename", &Plan::failRenameAt},
        {"read", &Plan::failReadAt},         {"open", &Plan::failOpenAt},
        {"stat", &Plan::failStatAt},         {"list", &Plan::failListAt},
        {"kill", &Plan::stopMutationsAfter},
    };
    for (const Kind& kind : kinds) {
        int failures = 0;
        for (int k = 0;; ++k) {
            SCOPED_TRACE(std::string(kind.what) + " " + std::to_string(k));
            fs::remove_all(to);
            auto faults = std::make_shared<testsupport::FaultFileAccess>();
            auto session = openSession(faults);
            Plan plan;
            plan.*kind.step = k;
            faults->setPlan(plan);
            const Session::MoveOutcome out = session->moveLedgerNow(to.string());
            const bool faulted = faults->counts().faults > 0;
            faults->setPlan({});
            EXPECT_EQ(snapshot(from), before);
            if (!faulted) {
                EXPECT_TRUE(out.ok());
                EXPECT_EQ(snapshot(to), before);
                break;
            }
            ++failures;
            if (out.ok()) {
                // A fault the move could ride over (a stat or list of a name not there) still
                // leaves only whole, checked copies in use.
                EXPECT_EQ(snapshot(to), before);
                continue;
            }
            EXPECT_EQ(session->ledgerPath(), (from / "Database.edb").string());
            EXPECT_TRUE(session->ledgerOpen());
            EXPECT_EQ(entryCount(*session), 2u);
            // No copy is left to be taken for a ledger later (a killed process leaves at most
            // what it could not remove).
            if (kind.step != &Plan::stopMutationsAfter) {
                EXPECT_FALSE(fs::exists(to / "Database.edb"));
                for (const auto& [name, bytes] : snapshot(to)) ADD_FAILURE() << "left " << name;
            }
        }
        EXPECT_GT(failures, 0) << kind.what;
    }
}

// A folder that holds one of the names already is not written into: nothing there is replaced.
TEST_F(LedgerMove, ANameTakenInTheNewFolderStopsTheMoveBeforeItsFirstCopy) {
    fs::create_directories(to);
    writeFile(to / "pz.ini", "their settings");
    auto session = openSession(store::systemFileAccess());
    const Session::MoveOutcome out = session->moveLedgerNow(to.string());
    EXPECT_EQ(out.copy.result, CopyOutcome::Result::TargetTaken);
    EXPECT_EQ(out.copy.file, (to / "pz.ini").string());
    EXPECT_EQ(snapshot(to), (std::map<std::string, std::string>{{"pz.ini", "their settings"}}));
    EXPECT_EQ(session->ledgerPath(), (from / "Database.edb").string());
    EXPECT_EQ(session->moveLedgerNow(from.string()).copy.result, CopyOutcome::Result::SameFolder);
    EXPECT_EQ(snapshot(from), before);
}

// Another window that writes while the copies are made: the check finds the copy is no longer
// what the file holds, and the move stops with the old ledger in use.
TEST_F(LedgerMove, AFileChangedBeforeTheCheckStopsTheMove) {
    struct WritesDuringTheCheck : testsupport::ForwardingFileAccess {
        fs::path copy, original;
        bool done = false;
        Status open(const store::FilePath& path, bool writable,
                    std::unique_ptr<store::File>& out) override {
            if (!done && path == copy) {
                done = true;
                writeFile(original, "another window's settings");
            }
            return ForwardingFileAccess::open(path, writable, out);
        }
    };
    auto files = std::make_shared<WritesDuringTheCheck>();
    files->copy = to / "pz.ini";
    files->original = from / "pz.ini";
    auto session = openSession(files);
    const Session::MoveOutcome out = session->moveLedgerNow(to.string());
    EXPECT_EQ(out.copy.result, CopyOutcome::Result::Changed);
    EXPECT_EQ(out.copy.file, (from / "pz.ini").string());
    EXPECT_EQ(session->ledgerPath(), (from / "Database.edb").string());
    EXPECT_TRUE(snapshot(to).empty());
}

// A folder that holds a ledger is used as it is; one that cannot be opened leaves the session on
// its own ledger.
TEST_F(LedgerMove, UsingAFolderThatHoldsALedgerOpensThatOneAndLeavesThisOne) {
    fs::create_directories(to);
    ASSERT_TRUE(ledgertest::writeLedgerFile((to / "Database.edb").string(), {anEntry("x", 9)}));
    writeFile(to / "pz.ini", "[\xd7\xdc]\n1=1\n[\xc0\xe0]\n1=\xb9\xa4\xd7\xca\xca\xd5\xc8\xeb\n");
    auto session = openSession(store::systemFileAccess());
    EXPECT_EQ(session->useFolder(to.string()), 0);
    EXPECT_EQ(entryCount(*session), 1u);
    EXPECT_EQ(session->categoryBoxList().size(), 1);
    EXPECT_EQ(snapshot(from), before);

    const fs::path foreign = root / "foreign";
    fs::create_directories(foreign);
    writeFile(foreign / "Database.edb", "not a ledger at all");
    EXPECT_LT(session->useFolder(foreign.string()), 0);
    EXPECT_EQ(session->ledgerPath(), (to / "Database.edb").string());
    EXPECT_TRUE(session->ledgerOpen());
    EXPECT_EQ(entryCount(*session), 1u);
    EXPECT_EQ(readAll(foreign / "Database.edb"), "not a ledger at all");
}

}  // namespace
}  // namespace ledger
