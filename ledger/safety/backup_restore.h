#pragma once

// Putting a backup back in place of the ledger: the files it replaces are first copied to the
// backup folder, the database is replaced atomically, and the run reopens its store on it.
// Refused while another running program has the ledger open (the instance lock).

#include <cstdint>
#include <functional>
#include <string>

#include "ledger/entries/value_texts.h"
#include "ledger/safety/backups.h"
#include "ledger/safety/instance_lock.h"
#include "store/file_access.h"
#include "store/record_store.h"
#include "store/status.h"

namespace ledger {

// What a restore works on: one run's file access, its store on the ledger and its hold on the
// ledger file, the files' full paths and the backup folder, and how the run opens its store
// again on the file now at `ledgerPath` (0, or the store's error code).
struct RestoreTarget {
    store::FileAccess& files;
    store::RecordStore& store;
    InstanceLock& instanceLock;
    std::string ledgerPath;
    std::string settingsPath;
    std::string backupFolder;
    std::function<int32_t()> reloadLedger;
};

struct RestoreOutcome {
    enum class Result {
        Restored,
        OtherInstance,  // another program has the ledger open; nothing changed
        NotALedger,     // the backup is not a whole database of the ledger; nothing changed
        Failed,         // a step failed (`status`); the ledger is as it was
    };
    Result result = Result::Failed;
    store::Status status = store::Status::Ok;
    // The copy of the database as it was before, in the backup folder (Restored only).
    std::string keptDatabase;
    // Restored, but the backup's settings file could not be put in place (its status): the
    // settings file is the one from before.
    store::Status settingsStatus = store::Status::Ok;
};

// Restores `backup` of the target's backup folder, `now` naming the copies of the files it
// replaces. Only after both of those copies are whole is Database.edb replaced (and pz.ini, when
// the backup has one); the target's store is then open on the restored file. Anything that
// fails before the replace leaves the ledger as it was, and the copies made stay.
RestoreOutcome restoreBackup(const RestoreTarget& target, const BackupInfo& backup,
                             const DateTime& now);

// The name of a before-restore copy: "Database" and ".edb" give
// Database-YYYYMMDD-HHMMSS-before-restore.edb, with "-2", "-3", ... after the time from attempt 2.
std::string beforeRestoreName(const std::string& stem, const std::string& extension,
                              const DateTime& now, int attempt);

}  // namespace ledger
