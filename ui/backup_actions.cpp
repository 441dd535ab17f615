/*
 * Supplies default backup hooks and words the outcome of a backup made now. fillInBackupHooks sets
 * only the hooks left empty: a folder picker, and the loading and saving of the second backup
 * folder as one line in a file under the user's configuration folder. backupNowText builds the
 * message for the first backup and, when a second folder is given, for the second, and reports
 * through `error` whether either status failed.
 */
#include "ui/backup_actions.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "ledger/place/ledger_folder.h"
#include "ledger/safety/backups.h"
#include "store/whole_file.h"
#include "ui/gbk_text.h"

namespace ui {
namespace {

QString shown(const std::string& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path));
}

std::string configFile() {
    const std::string folder = ledger::userConfigFolder(ledger::processEnvironment());
    // Empty when the user's configuration folder is unknown; the hooks below then read nothing and
    // refuse to write.
    return folder.empty() ? std::string() : folder + "/" + kSecondBackupFolderFile;
}

}  // namespace

void fillInBackupHooks(BackupHooks& hooks, QWidget* parent, store::FileAccess& files) {
    if (!hooks.chooseFolder) {
        hooks.chooseFolder = [parent](const QString& current) {
            return QFileDialog::getExistingDirectory(
                parent, QStringLiteral("选择第二个备份位置（U 盘或同步文件夹）"), current);
        };
    }
    if (!hooks.loadSecondFolder) {
        // `files` is captured by reference and must outlive the hooks.
        hooks.loadSecondFolder = [&files] {
            const std::string path = configFile();
            std::string text;
            if (path.empty() || store::readWholeFile(files, path, 4096, text) != store::Status::Ok)
                return std::string();
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            return text;
        };
    }
    if (!hooks.saveSecondFolder) {
        hooks.saveSecondFolder = [&files](const std::string& folder) {
            const std::string config = ledger::userConfigFolder(ledger::processEnvironment());
            if (config.empty()) return store::Status::BadPath;
            files.createFolder(config);
            return store::replaceWholeFile(files, configFile(),
                                           folder.empty() ? std::string() : folder + "\n");
        };
    }
}

QString backupNowText(const ledger::Session::BackupNowOutcome& outcome, const std::string& first,
                      const std::string& second, bool& error) {
    error = outcome.first != store::Status::Ok || outcome.second != store::Status::Ok;
    QString text =
        outcome.first == store::Status::Ok
            ? QStringLiteral("今天的备份已做好并写入磁盘：\n%1").arg(shown(first))
            : QStringLiteral("备份没有做成：\n%1\n\n%2。")
                  .arg(shown(first), fromGbk(ledger::backupFailureReason(outcome.first)));
    if (second.empty()) return text;
    if (outcome.second == store::Status::Ok) {
        text += QStringLiteral("\n\n第二份也已写入：\n%1").arg(shown(second));
    } else if (outcome.second == store::Status::NotFound) {
        text +=
            QStringLiteral("\n\n第二个备份位置找不到（U 盘可能没有插上）：\n%1\n第二份没有做成。")
                .arg(shown(second));
    } else {
        text += QStringLiteral("\n\n第二份没有做成：\n%1\n\n%2。")
                    .arg(shown(second), fromGbk(ledger::backupFailureReason(outcome.second)));
    }
    return text;
}

}  // namespace ui
