#pragma once

// The window of 恢复备份...: the backups in the folder `backup` (date, number of entries, size),
// newest first, and the restore of the chosen one after a question. The restore itself is the
// ledger's (ledger/safety/backup_restore.h); this window asks, runs it on the work queue and says how
// it went.

#include <QDialog>
#include <vector>

#include "ledger/safety/backup_restore.h"
#include "ledger/safety/backups.h"

class QPushButton;
class QTableWidget;

namespace ledger {
class Session;
}

namespace ui {

struct WindowHooks;

class RestoreDialog : public QDialog {
    Q_OBJECT
  public:
    // Lists the backups of `session`'s folder; questions, messages and the clock go through
    // `hooks`. Both outlive the window.
    RestoreDialog(ledger::Session& session, const WindowHooks& hooks, QWidget* parent);

  signals:
    // The ledger file was replaced and the store opened on it: the pages show it again.
    void restored();

  private:
    void fillList();
    // 恢复: after a Yes, restores the chosen backup and says how it went.
    void restoreChosen();
    void showOutcome(const ledger::RestoreOutcome& outcome, const ledger::BackupInfo& chosen,
                     const QString& when);
    void tell(const QString& text, bool error);

    ledger::Session& session_;
    const WindowHooks& hooks_;
    std::vector<ledger::BackupInfo> backups_;
    QTableWidget* list_ = nullptr;  // 列表框_备份
    QPushButton* restore_ = nullptr;
};

}  // namespace ui
