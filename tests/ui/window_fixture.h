#pragma once

// The window on a session in a fresh directory, with a fixed clock, for the frame's and the
// pages' tests; and the helpers they share for typing, clicking and reading the files back.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/session/session.h"
#include "store/file_access.h"
#include "store/record_store.h"
#include "store/store_value.h"
#include "tests/ui/qt_app.h"
#include "tests/ui/sample_ledger.h"
#include "ui/main_window.h"

namespace ui {

inline std::string u8(const QString& s) { return s.toStdString(); }

// Types `text` one character at a time as key events carrying the character, the way an input
// method delivers Chinese text (QTest::keyClicks only knows ASCII keys).
inline void typeText(QWidget* w, const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QString ch = text.mid(i, n);
        i += n - 1;
        int key = ch.size() == 1 && ch.at(0).unicode() < 128 ? int{ch.at(0).toUpper().unicode()}
                                                             : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A session and its window started in a fresh directory with a fixed clock; message boxes are
// recorded and answered from `answers` (Yes when it runs dry).
class WindowTest : public ::testing::Test {
  protected:
    WindowTest() { qtApp(); }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    std::string nativePath(const char* name) const {
        return QFile::encodeName(path(name)).toStdString();
    }
    std::string runDirectory() const { return QFile::encodeName(dir.path()).toStdString(); }

    void start() {
        WindowHooks hooks;
        hooks.messageBox = [this](const MessageBoxRequest& r) {
            messages.push_back(r);
            if (!r.yesNo || answers.empty()) return true;
            bool a = answers.front();
            answers.pop_front();
            return a;
        };
        hooks.openUrl = [this](const QUrl& u) { opened.push_back(u); };
        hooks.clock = [this] { return clock; };
        hooks.quit = [this] { ++quits; };
        hooks.folder = folderHooks;
        hooks.loadAsideFromRecords = loadAsideFromRecords;
        if (!hooks.folder.chooseFolder) {
            hooks.folder.chooseFolder = [this](const QString&) { return chosenFolder; };
        }
        if (!hooks.folder.remember) {
            hooks.folder.remember = [this](const std::string& folder) {
                remembered.push_back(folder);
                return store::Status::Ok;
            };
        }
        if (startMemory) {
            hooks.start.recall = [this] { return *startMemory; };
            hooks.start.remember = [this](const ledger::StartMemory& m) {
                startMemory = m;
                rememberedStarts.push_back(m);
            };
        }
        // The second backup folder is kept here, never in the user's own configuration.
        hooks.backup.chooseFolder = [this](const QString&) { return chosenBackupFolder; };
        hooks.backup.loadSecondFolder = [this] { return secondBackupFolder; };
        hooks.backup.saveSecondFolder = [this](const std::string& folder) {
            secondBackupFolder = folder;
            return store::Status::Ok;
        };
        session = std::make_unique<ledger::Session>(runDirectory(), files);
        window = std::make_unique<MainWindow>(*session, hooks);
        if (whenCreated) whenCreated();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
        // Today's backup is made on a thread of its own; most tests want it over and said.
        if (waitForBackupAtStart) window->waitForBackup();
    }

    // Lets the queued notifications run.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // Writes entries through a store of its own, as a previous run would have.
    void seed(const std::vector<sample::Entry>& entries) {
        {
            WindowHooks quiet;
            quiet.messageBox = [](const MessageBoxRequest&) { return true; };
            ledger::Session firstRun(runDirectory());
            MainWindow first(firstRun, quiet);
        }
        sample::writeCategories(nativePath("pz.ini"), sample::weekCategories());
        store::RecordStore s;
        ASSERT_TRUE(s.open(nativePath("Database.edb")));
        for (const auto& e : entries) ASSERT_TRUE(sample::append(s, e));
        s.close();
    }

    // The sample week and an entry of February, which 本月 leaves out and 今年 takes in.
    void seedWeekAndFebruary() {
        seed(sample::week());
        store::RecordStore s;
        ASSERT_TRUE(s.open(nativePath("Database.edb")));
        ASSERT_TRUE(
            sample::append(s, {false, 2024, 2, 20, "09时00分", "修车", 400, "", "其它开支"}));
        s.close();
    }

    template <class T>
    T* find(const char* name) const {
        T* w = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString labelText(const char* name) const { return find<QLabel>(name)->text(); }

    void clickToolbar(ToolbarSlot slot) {
        QToolButton* b = find<QToolButton>(
            QStringLiteral("工具条1_%1").arg(static_cast<int>(slot)).toUtf8().data());
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    void clickButton(const char* name) {
        QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton);
        settle();
    }

    // Adds an entry on the day page as a user types it: the item and Enter, the amount and
    // Enter, then Enter on the note.
    void addByKeys(const QString& item, const QString& amount) {
        auto* itemInput = find<QComboBox>("组合框1");
        itemInput->setFocus();
        typeText(itemInput, item);
        QTest::keyClick(itemInput, Qt::Key_Return);
        typeText(find<QLineEdit>("编辑框1"), amount);
        QTest::keyClick(find<QLineEdit>("编辑框1"), Qt::Key_Return);
        QTest::keyClick(find<QLineEdit>("编辑框3"), Qt::Key_Return);
        settle();
    }

    QAbstractItemModel* dayModel() const { return find<QTableView>("超级列表框_收支")->model(); }
    QString dayCell(int row, int column) const {
        return dayModel()->index(row, column).data().toString();
    }
    void doubleClickDayRow(int row) {
        QTableView* v = find<QTableView>("超级列表框_收支");
        QPoint p = v->visualRect(v->model()->index(row, 2)).center();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
        settle();
    }
    void selectDayRow(int row) {
        QTableView* v = find<QTableView>("超级列表框_收支");
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                          v->visualRect(v->model()->index(row, 2)).center());
        settle();
    }

    // Field p of 1-based record n, read through a store of its own.
    // The entry of 1-based record n, read through a store of its own.
    ledger::Entry storedEntry(int n) {
        store::RecordStore s;
        EXPECT_TRUE(s.open(nativePath("Database.edb")));
        ledger::Entry found;
        EXPECT_TRUE(ledger::readEntries(s, [&](const ledger::EntryView& e) {
            if (e.index() != n - 1) return true;
            found = e.entry();
            return false;
        }));
        s.close();
        return found;
    }
    int32_t storedCount() {
        store::RecordStore s;
        EXPECT_TRUE(s.open(nativePath("Database.edb")));
        int32_t n = s.recordCount();
        s.close();
        return n;
    }

    QTemporaryDir dir;
    QDateTime clock{QDate(2024, 3, 5), QTime(8, 5)};
    std::vector<MessageBoxRequest> messages;
    std::deque<bool> answers;
    std::vector<QUrl> opened;
    int quits = 0;
    // Where the ledger's folder came from, and 更改位置...'s dialog and memory: by default the
    // dialog answers `chosenFolder` and the choices go to `remembered`.
    FolderHooks folderHooks;
    QString chosenFolder;
    std::vector<std::string> remembered;
    // 第二备份位置...: the folder the dialog answers, and the one kept for the next start.
    QString chosenBackupFolder;
    std::string secondBackupFolder;
    // What the session reaches its files through; a test may put a layer of its own here before
    // start().
    std::shared_ptr<store::FileAccess> files = store::systemFileAccess();
    // What the last run left (start_memory.h): by default a user who last recorded income and
    // answered the starter offer, so the window opens as the defined one does. A test of a first
    // start sets StartMemory{}; nullopt gives the window no memory at all. What the window keeps
    // for the next start goes to `rememberedStarts` (and becomes the memory).
    std::optional<ledger::StartMemory> startMemory =
        ledger::StartMemory{ledger::LedgerMode::Income, true};
    std::vector<ledger::StartMemory> rememberedStarts;
    // Whether start() waits for today's backup; a test that holds the backup says no.
    bool waitForBackupAtStart = true;
    // From how many records the window reads the ledger on a thread of its own at the start.
    int32_t loadAsideFromRecords = ledger::Session::kLoadAsideFromRecords;
    // Run by start() once the window is made, before it is shown or any event is handled.
    std::function<void()> whenCreated;
    // The window goes first, as the program's own: the session outlives it.
    std::unique_ptr<ledger::Session> session;
    std::unique_ptr<MainWindow> window;
};

// The pages' tests run on the same window; their suites are named by the page.
using DayPageTest = WindowTest;
using QueryPageTest = WindowTest;
using SettingsPageTest = WindowTest;

}  // namespace ui
