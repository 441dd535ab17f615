/*
 * Restores `backup` at once through the session's restoreBackupNow, without waiting a turn on its
 * work queue.
 */
#include "ledger/session/session_restore.h"

namespace ledger {

RestoreOutcome restoreBackup(Session& session, const BackupInfo& backup, const DateTime& now) {
    return session.restoreBackupNow(backup, now);
}

}  // namespace ledger
