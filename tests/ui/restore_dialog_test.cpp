// The day's backup at startup and the window of 恢复备份..., driven as a user drives them: the
// copy is read back byte for byte, the restore is chosen with clicks, and the window then shows
// the restored ledger.

#include "ui/restore_dialog.h"

#include <QComboBox>
#include <QTableWidget>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ledger/safety/instance_lock.h"
#include "tests/ledger/session_parts.h"
#include "tests/ui/window_fixture.h"
#include "testsupport/forwarding_file_access.h"

namespace ui {
namespace {

const std::vector<sample::Entry> kEntries = {
    {true, 2024, 3, 5, "08时05分", "工资", 5000, "", "工资收入"},
    {false, 2024, 3, 5, "12时10分", "午饭", 25.5f, "", "生活开支"},
};

class RestoreWindow : public WindowTest {
  protected:
    // The sample ledger with no backup yet, then the window's first start of the day.
    void startWithBackup() {
        seed(kEntries);
        std::filesystem::remove_all(nativePath("backup"));
        start();
    }
    RestoreDialog* openRestore() {
        clickToolbar(ToolbarSlot::Settings);
        clickButton("按钮_恢复备份");
        auto* dialog = window->findChild<RestoreDialog*>();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    QTableWidget* backupList(RestoreDialog* d) {
        return d->findChild<QTableWidget*>(QStringLiteral("列表框_备份"));
    }
    void clickRestore(RestoreDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("按钮_恢复")), Qt::LeftButton);
        settle();
    }
};

TEST_F(RestoreWindow, TheFirstStartOfADayCopiesTheLedgerAndTheRestoreBringsItBack) {
    startWithBackup();
    EXPECT_TRUE(messages.empty());
    const QByteArray ledgerAtStart = fileBytes(path("Database.edb"));
    EXPECT_EQ(fileBytes(path("backup/Database-20240305.edb")), ledgerAtStart);
    EXPECT_EQ(fileBytes(path("backup/pz-20240305.ini")), fileBytes(path("pz.ini")));
    ASSERT_EQ(dayModel()->rowCount(), 1);  // income mode: 工资

    // Since the backup: another entry of the day, and a category of its own.
    {
        store::RecordStore s;
        ASSERT_TRUE(s.open(nativePath("Database.edb")));
        ASSERT_TRUE(sample::append(s, {true, 2024, 3, 5, "09时00分", "奖金", 800, "", "工资收入"}));
        s.close();
    }
    clickToolbar(ToolbarSlot::Income);
    ASSERT_EQ(dayModel()->rowCount(), 2);
    clickToolbar(ToolbarSlot::Settings);
    auto* box = find<QComboBox>("组合框4");
    typeText(box, QStringLiteral("奖金收入"));
    clickButton("按钮1");
    const int categories = box->count();
    const QByteArray ledgerBefore = fileBytes(path("Database.edb"));
    const QByteArray settingsBefore = fileBytes(path("pz.ini"));

    RestoreDialog* dialog = openRestore();
    ASSERT_NE(dialog, nullptr);
    QTableWidget* list = backupList(dialog);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("2"));
    EXPECT_FALSE(list->item(0, 2)->text().isEmpty());

    messages.clear();
    answers = {false};  // 否 changes nothing
    clickRestore(dialog);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].yesNo);
    EXPECT_EQ(fileBytes(path("Database.edb")), ledgerBefore);

    messages.clear();
    clickRestore(dialog);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("用 2024-03-05 的备份替换现在的账本吗？\n\n现在的 Database.edb 和 "
                             "pz.ini 会先复制到 backup 文件夹，之后仍可恢复。"));
    EXPECT_TRUE(messages[1].text.startsWith(QStringLiteral("已恢复 2024-03-05 的备份。")))
        << u8(messages[1].text);
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("-before-restore.edb")));
    EXPECT_EQ(fileBytes(path("Database.edb")), ledgerAtStart);
    EXPECT_EQ(fileBytes(path("backup/Database-20240305-080500-before-restore.edb")), ledgerBefore);
    EXPECT_EQ(fileBytes(path("backup/pz-20240305-080500-before-restore.ini")), settingsBefore);
    // The window shows the restored ledger: the day's list and the categories.
    EXPECT_EQ(box->count(), categories - 1);
    EXPECT_EQ(box->findText(QStringLiteral("奖金收入")), -1);
    clickToolbar(ToolbarSlot::Income);
    EXPECT_EQ(dayModel()->rowCount(), 1);
    // The copy of the replaced ledger is listed first, to be restored in turn.
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("2024-03-05 08:05:00 恢复前"));
    EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("3"));
}

// A report lets the window be used while it runs; a restore asked for meanwhile runs after it
// and only then says how it went.
TEST_F(RestoreWindow, ARestoreAskedForDuringAReportRunsAfterIt) {
    startWithBackup();
    {
        store::RecordStore s;
        ASSERT_TRUE(s.open(nativePath("Database.edb")));
        ASSERT_TRUE(sample::append(s, {true, 2024, 3, 5, "09时00分", "奖金", 800, "", "工资收入"}));
        s.close();
    }
    const QByteArray backedUp = fileBytes(path("backup/Database-20240305.edb"));
    RestoreDialog* dialog = openRestore();
    ASSERT_NE(dialog, nullptr);
    messages.clear();
    ledger::SessionParts::queue(*session).run(ledger::WorkQueue::Work::Report, [&] {
        clickRestore(dialog);
        EXPECT_EQ(messages.size(), 1u);  // the question only
        EXPECT_NE(fileBytes(path("Database.edb")), backedUp);
    });
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].text.startsWith(QStringLiteral("已恢复 2024-03-05 的备份。")))
        << u8(messages[1].text);
    EXPECT_EQ(fileBytes(path("Database.edb")), backedUp);
}

TEST_F(RestoreWindow, IsRefusedWhileAnotherProgramHasTheLedgerOpen) {
    startWithBackup();
    // Another program's hold on the ledger, as its start takes it.
    auto files = store::systemFileAccess();
    ledger::InstanceLock other(*files);
    ASSERT_EQ(other.acquire(nativePath("Database.edb")), store::Status::Ok);
    const QByteArray before = fileBytes(path("Database.edb"));
    RestoreDialog* dialog = openRestore();
    ASSERT_NE(dialog, nullptr);
    messages.clear();
    clickRestore(dialog);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(
        messages[1].text,
        QStringLiteral("另一个程序正打开着这个账本，不能恢复备份。\n\n请先关闭其他打开这个账本"
                       "的程序窗口，再恢复。账本没有改动。"));
    EXPECT_EQ(fileBytes(path("Database.edb")), before);
    EXPECT_EQ(backupList(dialog)->rowCount(), 1);  // no before-restore copy was made
}

TEST_F(RestoreWindow, ABackupFolderThatCannotBeMadeIsSaidOnceAndTheWindowWorks) {
    seed(kEntries);
    std::filesystem::remove_all(nativePath("backup"));
    {
        QFile blocker(path("backup"));  // a file where the folder would go
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    start();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("今天的备份没有做成：\n%1\n\nbackup 不是一个文件夹。\n\n程序照常运行，"
                             "账本没有改动。")
                  .arg(QDir::toNativeSeparators(path("backup"))));
    EXPECT_EQ(dayModel()->rowCount(), 1);
    // The list of backups is empty, and says nothing more.
    RestoreDialog* dialog = openRestore();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(backupList(dialog)->rowCount(), 0);
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("按钮_恢复"))->isEnabled());
}

// A clock that once ran ahead left a month of backups dated after today beside a few real ones:
// today's backup is made, nothing is removed, and the window says so in one message.
TEST_F(RestoreWindow, BackupsDatedAfterTodayAreKeptAndSaidOnce) {
    seed(kEntries);
    std::filesystem::remove_all(nativePath("backup"));
    const QDir folder(path("backup"));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    auto put = [&](const QString& name) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    };
    for (QDate d = QDate(2024, 3, 1); d <= QDate(2024, 4, 4); d = d.addDays(1)) {
        if (d == clock.date()) continue;
        const QString stamp = d.toString(QStringLiteral("yyyyMMdd"));
        put(QStringLiteral("Database-%1.edb").arg(stamp));
        put(QStringLiteral("pz-%1.ini").arg(stamp));
    }
    const QStringList before = folder.entryList(QDir::Files);
    ASSERT_EQ(before.size(), 2 * (4 + 30));
    start();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("备份文件夹中有 30 个日期晚于今天的备份（最晚 2024-04-04），可能是电脑"
                             "时钟曾经不准：\n%1\n\n这些备份没有被删除，也不计入自动保留的备份。"
                             "今天的备份已经做好。")
                  .arg(QDir::toNativeSeparators(path("backup"))));
    EXPECT_EQ(messages[0].icon, ledger::MessageIcon::Warning);
    for (const QString& name : before) {
        EXPECT_EQ(fileBytes(folder.filePath(name)), name.toUtf8()) << u8(name);
    }
    EXPECT_EQ(fileBytes(path("backup/Database-20240305.edb")), fileBytes(path("Database.edb")));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), before.size() + 2);
}

// A ledger that cannot be opened is not copied: thirty starts with it would otherwise push every
// good backup out of the folder.
TEST_F(RestoreWindow, ALedgerThatCannotBeOpenedIsNotBackedUp) {
    {
        QFile damaged(path("Database.edb"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a ledger database");
    }
    start();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("无法打开数据库文件")))
        << u8(messages[0].text);
    EXPECT_FALSE(QFile::exists(path("backup/Database-20240305.edb")));
}

// Holds the first write into today's database backup until released: the copy of a ledger of
// hundreds of MB, as slow as the test wants it.
class HeldBackup : public testsupport::ForwardingFileAccess {
  public:
    store::Status createTemporary(const store::FilePath& beside, std::filesystem::path& name,
                                  std::unique_ptr<store::File>& out) override {
        std::unique_ptr<store::File> inner;
        const store::Status s = ForwardingFileAccess::createTemporary(beside, name, inner);
        if (s == store::Status::Ok && beside.filename() == "Database-20240305.edb") {
            out = std::make_unique<HeldFile>(std::move(inner), *this);
        } else {
            out = std::move(inner);
        }
        return s;
    }
    // Whether a write is held now, waiting a while for one to come.
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> l(mutex_);
        return changed_.wait_for(l, std::chrono::seconds(10), [&] { return held_; });
    }
    void release() {
        std::lock_guard<std::mutex> l(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    class HeldFile : public testsupport::ForwardingFile {
      public:
        HeldFile(std::unique_ptr<store::File> inner, HeldBackup& owner)
            : ForwardingFile(std::move(inner)), owner_(owner) {}
        store::IoResult writeAt(int64_t offset, const void* buffer, size_t n) override {
            {
                std::unique_lock<std::mutex> l(owner_.mutex_);
                owner_.held_ = true;
                owner_.changed_.notify_all();
                owner_.changed_.wait(l, [&] { return owner_.released_; });
            }
            return inner_->writeAt(offset, buffer, n);
        }

      private:
        HeldBackup& owner_;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

class HeldBackupWindow : public RestoreWindow {
  protected:
    void startHeld() {
        seed(kEntries);
        std::filesystem::remove_all(nativePath("backup"));
        files = held;
        waitForBackupAtStart = false;
        start();
        ASSERT_TRUE(held->waitUntilHeld());
    }
    // The files of today's backup, its temporary files included.
    QStringList todaysBackupFiles() {
        return QDir(path("backup"))
            .entryList({QStringLiteral("*20240305*")}, QDir::Files | QDir::Hidden);
    }
    std::shared_ptr<HeldBackup> held = std::make_shared<HeldBackup>();
};

// The copy holds the ledger only while it reads a piece, so the window's add goes in while the
// copy's write is held; the backup then made is of the ledger with the add, not a mix.
TEST_F(HeldBackupWindow, TheWindowTakesAnAddWhileTheBackupIsHeld) {
    startHeld();
    addByKeys(QStringLiteral("奖金"), QStringLiteral("800"));
    EXPECT_EQ(dayModel()->rowCount(), 2);  // income mode: 工资 and 奖金
    EXPECT_EQ(storedCount(), 3);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFile::exists(path("backup/Database-20240305.edb")));

    held->release();
    window->waitForBackup();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(fileBytes(path("backup/Database-20240305.edb")), fileBytes(path("Database.edb")));
    EXPECT_EQ(fileBytes(path("backup/pz-20240305.ini")), fileBytes(path("pz.ini")));
    EXPECT_EQ(todaysBackupFiles().size(), 2);
}

// A close while the copy is held ends that backup: the add made meanwhile is on disk, and the
// close, after a day with changes, makes today's backup whole of the ledger with the add (no
// temporary file or lone settings copy of the ended one is left).
TEST_F(HeldBackupWindow, ACloseWhileTheBackupIsHeldLosesNothingAndLeavesNoPartOfIt) {
    startHeld();
    addByKeys(QStringLiteral("奖金"), QStringLiteral("800"));
    const QByteArray ledger = fileBytes(path("Database.edb"));
    // The close waits for the backup's thread, which the held write keeps until released.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held->release();
    });
    window.reset();
    releaser.join();
    session.reset();
    EXPECT_EQ(fileBytes(path("Database.edb")), ledger);
    EXPECT_EQ(storedCount(), 3);
    EXPECT_EQ(storedEntry(3).item, "\xbd\xb1\xbd\xf0");  // 奖金 in GBK
    EXPECT_EQ(fileBytes(path("backup/Database-20240305.edb")), ledger);
    EXPECT_EQ(todaysBackupFiles().size(), 2) << u8(todaysBackupFiles().join(' '));

    // The next start of the day finds it made.
    files = store::systemFileAccess();
    waitForBackupAtStart = true;
    start();
    EXPECT_EQ(fileBytes(path("backup/Database-20240305.edb")), fileBytes(path("Database.edb")));
    EXPECT_EQ(todaysBackupFiles().size(), 2);
}

}  // namespace
}  // namespace ui
