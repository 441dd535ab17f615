#pragma once

// Restoring a backup into a running session: the session hands the restore its file access, its
// store, its instance lock and its paths, and opens its store again on the restored file.

#include "ledger/safety/backup_restore.h"
#include "ledger/session/session.h"

namespace ledger {

// restoreBackup (backup_restore.h) on `session`'s ledger: `backup` of its backup folder, `now`
// naming the copies of the files it replaces. Once the file is replaced the session reloads its
// ledger (reloadLedger), so its store is open on the restored file.
RestoreOutcome restoreBackup(Session& session, const BackupInfo& backup, const DateTime& now);

}  // namespace ledger
