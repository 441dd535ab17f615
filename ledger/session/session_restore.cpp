#include "ledger/session/session_restore.h"

namespace ledger {

RestoreOutcome restoreBackup(Session& session, const BackupInfo& backup, const DateTime& now) {
    const RestoreTarget target{session.files(),
                               session.recordStore(),
                               session.instanceLock(),
                               session.ledgerPath(),
                               session.settingsPath(),
                               session.backupFolder(),
                               [&session] { return session.reloadLedger(); }};
    return restoreBackup(target, backup, now);
}

}  // namespace ledger
