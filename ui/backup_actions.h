#pragma once

// 立即备份 and the second backup folder of the settings page, and the backup at a close after
// entries changed: what they ask, where the second folder is kept, and how the outcome is said.
// The copies themselves are the session's (ledger/safety/backups.h).

#include <QString>
#include <functional>
#include <string>

#include "ledger/entries/entry_changes.h"
#include "ledger/session/session.h"
#include "store/file_access.h"
#include "store/status.h"

class QWidget;

namespace ui {

// Where the second backup folder is kept: a file of this name in the user's configuration
// folder, holding the folder's path and a newline.
inline constexpr char kSecondBackupFolderFile[] = "second-backup-folder";

struct BackupHooks {
    // Asks for the second backup folder, starting at `current`; empty when the user cancels.
    // Default: the platform's folder dialog.
    std::function<QString(const QString& current)> chooseFolder;
    // The second backup folder kept for the next start (empty for none), and keeping it.
    // Default: kSecondBackupFolderFile in the user's configuration folder.
    std::function<std::string()> loadSecondFolder;
    std::function<store::Status(const std::string& folder)> saveSecondFolder;
};

// Fills the hooks left empty with the defaults, reaching files through `files`.
void fillInBackupHooks(BackupHooks& hooks, QWidget* parent, store::FileAccess& files);

// What 立即备份 (or the close) did, in the user's words: where each copy went, or why it did not.
// `error` is set when either copy failed.
QString backupNowText(const ledger::Session::BackupNowOutcome& outcome, const std::string& first,
                      const std::string& second, bool& error);

// Notes whether this run changed any entry, so that a close makes the day's backup again.
class ChangeMark final : public ledger::EntryChangeListener {
  public:
    bool changed() const { return changed_; }
    void entryAdded(const ledger::Entry&) override { changed_ = true; }
    void entryChanged(const ledger::Entry&, const ledger::Entry&) override { changed_ = true; }
    void entryDeleted(const ledger::Entry&) override { changed_ = true; }

  private:
    bool changed_ = false;
};

}  // namespace ui
