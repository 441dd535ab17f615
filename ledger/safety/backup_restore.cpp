#include "ledger/safety/backup_restore.h"

#include <cstdio>
#include <filesystem>

#include "store/whole_file.h"

namespace ledger {

namespace {

namespace fs = std::filesystem;
using Result = RestoreOutcome::Result;

constexpr size_t kReadLimit = size_t{1} << 31;
constexpr size_t kSettingsReadLimit = size_t{64} << 20;
// Enough for several restores within one second; past it the copy is refused, not overwritten.
constexpr int kNameAttempts = 100;

// Writes `bytes` as a new before-restore copy, never over one that is there; `path` receives
// the copy's path.
store::Status keepCopy(store::FileAccess& files, const std::string& folder, const std::string& stem,
                       const std::string& extension, const DateTime& now, const std::string& bytes,
                       std::string& path) {
    store::Status s = store::Status::AccessDenied;
    for (int attempt = 1; attempt <= kNameAttempts && s == store::Status::AccessDenied; ++attempt) {
        path = store::utf8Join(folder, beforeRestoreName(stem, extension, now, attempt));
        s = store::createWholeFile(files, path, bytes);
        if (s == store::Status::AccessDenied) {
            // Taken, or a folder that may not be written: only the first is worth another name.
            store::PathInfo info;
            if (files.stat(path, info) != store::Status::Ok ||
                info.kind == store::PathKind::Missing) {
                break;
            }
        }
    }
    return s;
}

// The current database's bytes: through the store, under its whole-file lock, when it is open;
// else as the file holds them (nothing at all when there is no file).
store::Status currentDatabase(const RestoreTarget& target, std::string& bytes, bool& present) {
    present = true;
    if (target.store.isOpen()) {
        if (target.store.copyWholeFile(bytes, kReadLimit)) return store::Status::Ok;
        return static_cast<store::Status>(store::RecordStore::lastError());
    }
    store::Status s = store::readWholeFile(target.files, target.ledgerPath, kReadLimit, bytes);
    if (s == store::Status::NotFound) {
        present = false;
        return store::Status::Ok;
    }
    return s;
}

RestoreOutcome failed(Result result, store::Status status) {
    RestoreOutcome out;
    out.result = result;
    out.status = status;
    return out;
}

}  // namespace

std::string beforeRestoreName(const std::string& stem, const std::string& extension,
                              const DateTime& now, int attempt) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.date.year, now.date.month,
                  now.date.day, now.hour, now.minute, now.second);
    std::string name = stem + "-" + stamp;
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + "-before-restore" + extension;
}

RestoreOutcome restoreBackup(const RestoreTarget& target, const BackupInfo& backup,
                             const DateTime& now) {
    store::FileAccess& files = target.files;
    const std::string& folder = target.backupFolder;

    // Everything the restore puts in place is read and checked before anything is changed.
    std::string database;
    store::Status s = store::readWholeFile(files, store::utf8Join(folder, backup.databaseName),
                                           kReadLimit, database);
    if (s != store::Status::Ok) return failed(Result::Failed, s);
    if (!isLedgerDatabase(database)) return failed(Result::NotALedger, store::Status::NotADatabase);
    std::string settings;
    const bool withSettings = !backup.settingsName.empty();
    if (withSettings) {
        s = store::readWholeFile(files, store::utf8Join(folder, backup.settingsName),
                                 kSettingsReadLimit, settings);
        if (s != store::Status::Ok) return failed(Result::Failed, s);
    }

    InstanceLock& lock = target.instanceLock;
    if (!lock.held()) {
        s = lock.acquire(target.ledgerPath);
        if (s == store::Status::LockViolation) return failed(Result::OtherInstance, s);
        if (s != store::Status::Ok && s != store::Status::NotFound)
            return failed(Result::Failed, s);
    }
    if (lock.held()) {
        s = lock.makeExclusive();
        if (s == store::Status::LockViolation) return failed(Result::OtherInstance, s);
        if (s != store::Status::Ok) return failed(Result::Failed, s);
    }
    // From here on no other program has the file open, and none can open it until the lock is
    // shared again.
    auto backToShared = [&](RestoreOutcome out) {
        if (lock.held()) lock.makeShared();
        return out;
    };

    RestoreOutcome out;
    std::string current;
    bool present = false;
    s = currentDatabase(target, current, present);
    if (s != store::Status::Ok) return backToShared(failed(Result::Failed, s));
    s = files.createFolder(folder);
    if (s != store::Status::Ok) return backToShared(failed(Result::Failed, s));
    if (present) {
        s = keepCopy(files, folder, "Database", ".edb", now, current, out.keptDatabase);
        if (s != store::Status::Ok) return backToShared(failed(Result::Failed, s));
    }
    std::string currentSettings;
    s = store::readWholeFile(files, target.settingsPath, kSettingsReadLimit, currentSettings);
    if (s == store::Status::Ok) {
        std::string kept;
        s = keepCopy(files, folder, "pz", ".ini", now, currentSettings, kept);
    } else if (s == store::Status::NotFound || !withSettings) {
        // Nothing to keep, or a settings file the restore leaves as it is.
        s = store::Status::Ok;
    }
    if (s != store::Status::Ok) return backToShared(failed(Result::Failed, s));

    s = store::replaceWholeFile(files, target.ledgerPath, database);
    if (s != store::Status::Ok) {
        // Only the folder's flush fails with the new file already in place: the store is opened
        // again on whichever file is there, so that it never goes on with a replaced one.
        target.reloadLedger();
        return failed(Result::Failed, s);
    }
    if (withSettings) {
        out.settingsStatus = store::replaceWholeFile(files, target.settingsPath, settings);
    }
    // Reopening lets go of the exclusive lock with the replaced file's open, and shares the new.
    int32_t failure = target.reloadLedger();
    out.result = Result::Restored;
    out.status = failure == 0 ? store::Status::Ok : static_cast<store::Status>(failure);
    return out;
}

}  // namespace ledger
