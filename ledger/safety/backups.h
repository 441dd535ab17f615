#pragma once

// The daily backups of the ledger in the folder `backup` beside Database.edb: once a day a copy of
// the database (read under the store's whole-file lock, so no other instance writes into the
// middle of it) and of the settings file, each written whole through the atomic replace, so a cut
// leaves the whole backup or none of it. The copies a restore keeps of the files it replaces live
// there too. Every file operation goes through the file seam.
//
// Names in the folder:
//   Database-YYYYMMDD.edb, pz-YYYYMMDD.ini               the backup of that day
//   Database-YYYYMMDD-HHMMSS-before-restore.edb (-2, -3 after the time when the name is taken),
//   pz-YYYYMMDD-HHMMSS-before-restore.ini              the files as they were before a restore
//   Database-YYYYMMDD-HHMMSS-before-repair.edb,
//   Recycle-YYYYMMDD-HHMMSS-before-repair.edb          a file as it was before an open repaired
//                                                      it, moved here from beside the ledger

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledger/entries/value_texts.h"
#include "store/file_access.h"
#include "store/record_store.h"
#include "store/status.h"

namespace ledger {

inline constexpr char kBackupFolderName[] = "backup";
// How many of the newest daily backups are kept, and over how many months (this one included)
// the first backup of each month is kept as well.
inline constexpr int kDailyBackupsKept = 30;
inline constexpr int kMonthlyBackupsKept = 12;

// One backup of the folder: the copy of the database, and of the settings file beside it when
// there is one.
struct BackupInfo {
    std::string databaseName;  // the file's name in the folder
    std::string settingsName;  // empty when the settings file was not copied with it
    Date date;
    // A copy made before a restore or a repair, with the time it was made; a daily backup has
    // none.
    bool beforeRestore = false;
    bool beforeRepair = false;
    int32_t hour = 0, minute = 0, second = 0;
    int64_t size = 0;
    // The entries its header counts; -1 when it cannot be read as a ledger database.
    int32_t entries = -1;
};

// What a file name of the folder is, when it is one of its backups' database or settings copy.
struct BackupName {
    bool database = false;    // Database-...edb, else pz-...ini (or Recycle-...edb)
    bool recycleBin = false;  // Recycle-...-before-repair.edb: the bin's, not restorable
    Date date;
    bool beforeRestore = false;
    bool beforeRepair = false;
    int32_t hour = 0, minute = 0, second = 0;
};
std::optional<BackupName> parseBackupName(const std::string& name);

// The daily backup's names for `day`.
std::string dailyDatabaseName(const Date& day);
std::string dailySettingsName(const Date& day);

// Of the dates that have a daily backup, those rotation keeps on `today`: the newest
// kDailyBackupsKept, and the earliest of each of the kMonthlyBackupsKept months ending with
// today's, both counted among the dates of today or before only; and every date after today,
// which rotation cannot place (a clock that once ran ahead wrote it) and so leaves alone.
// Sorted, newest first.
std::vector<Date> keptBackupDates(std::vector<Date> dates, const Date& today);

// Makes today's backup in `folder` unless it is there already: creates the folder, removes the
// temporary files a cut-short backup left, copies the settings file at `settingsPath` (when it
// can be read) and then the database `store` has open, and only once both are whole removes
// the daily backups rotation no longer keeps. A backup that failed leaves no file of its own
// behind and removes nothing; returns why (the store closed: NotOpen).
// When the backup is made and `datedAfterToday` is given, it receives the dates after today
// that have a daily database copy, newest first: rotation neither counted nor removed them, and
// the user is the one to judge them. It is left empty when no backup was made at this call.
// The database is copied with the file free for writers between its pieces, and copied again
// when a write got in (kBackupCopyAttempts times); the last attempt holds the whole file for the
// copy. `stop`, when given and set (from another thread), ends the backup between two pieces or
// before its copy is named: it then returns Unknown and leaves no file of its own, as any failure.
// With `replaceToday` (立即备份, a close after a day of changes) today's backup is made again over
// the one there: the old copy stays whole until the new one has replaced it.
store::Status makeDailyBackup(store::FileAccess& files, store::RecordStore& store,
                              const std::string& folder, const std::string& settingsPath,
                              const Date& today, std::vector<Date>* datedAfterToday = nullptr,
                              const std::atomic<bool>* stop = nullptr, bool replaceToday = false);
inline constexpr int kBackupCopyAttempts = 3;

// Removes the temporary files an interrupted write left in `folder`: no other file of it. With
// `of` given, only those of the files named there (Database.edb, ...).
void removeLeftoverTemporaries(store::FileAccess& files, const std::string& folder,
                               const std::vector<std::string>& of = {});

// Tidies the ledger's folder at a start while no other program has the ledger open: removes
// the temporary files a cut-short write of Database.edb, Recycle.edb or pz.ini left (a restore
// killed midway), and moves the copies an open's repair kept beside the ledger
// (Database-...-before-repair.edb, Recycle-...) into `backupFolder`, where the backups' rotation
// keeps them (makeDailyBackup). Nothing is removed that is not a temporary file; a copy that
// cannot be moved stays where it is for the next start.
void tidyLedgerFolder(store::FileAccess& files, const std::string& ledgerFolder,
                      const std::string& backupFolder);

// The backups in `folder`, newest first; a missing folder has none.
store::Status listBackups(store::FileAccess& files, const std::string& folder,
                          std::vector<BackupInfo>& out);

// Whether `bytes` are a whole database of the ledger's own layout: the format's magic and version,
// the ledger's record length and nine fields, and every counted record present.
bool isLedgerDatabase(const std::string& bytes);

// Why no backup could be made, in the user's words (GBK).
std::string backupFailureReason(store::Status why);

}  // namespace ledger
