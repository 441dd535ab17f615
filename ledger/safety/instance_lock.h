#pragma once

// The instance lock of the ledger's database: every running program holds a shared lock of one
// byte past any record (store/format.h, kInstanceLockOffset) on an open of its own, for as long as
// it has the ledger open. A restore turns it exclusive, which succeeds only while no other program
// holds it, and so knows that no other program will go on writing into the file it replaces. The
// store's own locks never touch that byte.

#include <memory>
#include <string>

#include "store/file_access.h"
#include "store/status.h"

namespace ledger {

class InstanceLock {
  public:
    explicit InstanceLock(store::FileAccess& files) : files_(files) {}
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens `path` and takes the shared lock, letting go of any held before. While a restore holds
    // it exclusively, waits up to the store's lock retry time; a lock won after such a wait is
    // taken again on a fresh open, since the restore has meanwhile put another file at `path`. On
    // failure holds nothing and returns why; the program runs on without it.
    store::Status acquire(const std::string& path);
    // Turns the shared lock exclusive: LockViolation while another program shares it, AccessDenied
    // when the file could only be opened for reading, NotOpen when none is held. On failure the
    // shared lock is still held.
    store::Status makeExclusive();
    // Turns an exclusive lock back into the shared one.
    store::Status makeShared();
    // Closes the open and with it the lock.
    void release() { file_.reset(); }
    bool held() const { return file_ != nullptr; }

  private:
    store::Status openAndLock(const std::string& path, bool& waited);

    store::FileAccess& files_;
    std::unique_ptr<store::File> file_;
};

}  // namespace ledger
