#pragma once

// The copy of a ledger's files into another folder, checked byte for byte before anything uses
// it: Database.edb, pz.ini, Recycle.edb and the files of backup/. Nothing in the old folder is
// written, so until the copy is checked the old ledger stays whole and in use; the old files stay
// where they were afterwards too.

#include <string>
#include <vector>

#include "store/file_access.h"
#include "store/record_store.h"
#include "store/status.h"

namespace ledger {

// The files of one ledger; a file that is not there is not copied (the database must be).
struct LedgerFiles {
    std::string ledgerPath;
    std::string settingsPath;
    std::string binPath;
    std::string backupFolder;
};

// The same four names in `folder`.
LedgerFiles ledgerFilesIn(const std::string& folder);

struct CopyOutcome {
    enum class Result {
        Copied,
        SameFolder,       // the target is the ledger's own folder
        TargetNotUsable,  // not a folder, or one that may not be written
        TargetTaken,      // one of the names is there already (`file`): nothing is replaced
        Failed,           // a read, write or flush failed (`status`, at `file`)
        Changed,          // a copy differs from its file as read again (`file`)
    };
    Result result = Result::Failed;
    store::Status status = store::Status::Ok;
    std::string file;               // the file the failure concerns
    std::vector<std::string> made;  // the copies, when they were made and checked
    bool ok() const { return result == Result::Copied; }
};

// Copies `from` into `toFolder` (made when missing, as the backup folder in it) and reads every
// copy back against its original: the database as `openStore` (open on from.ledgerPath) reads it
// under its whole-file lock, so no other instance writes into the middle of it, the other files
// as they are on the disk. Each copy is written under a temporary name, flushed, and given its
// name only if no file has it. On any failure every copy made is removed again and returns why;
// the old folder is only read.
CopyOutcome copyLedgerFiles(store::FileAccess& files, store::RecordStore& openStore,
                            const LedgerFiles& from, const std::string& toFolder);

// Removes the copies `outcome` made (a move whose new ledger could not be opened after all).
void removeCopies(store::FileAccess& files, const CopyOutcome& outcome);

// The user's words for a failed copy, in UTF-8 (the paths as the file system names them).
std::string copyFailureText(const CopyOutcome& outcome);

}  // namespace ledger
