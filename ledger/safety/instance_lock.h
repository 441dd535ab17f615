#pragma once

// The instance lock of the ledger's database: every running program holds a shared lock of one
// byte past any record (store/format.h, kInstanceLockOffset) on an open of its own, for as long as
// it has the ledger open. A restore turns it exclusive, which succeeds only while no other program
// holds it, and so knows that no other program will go on writing into the file it replaces. The
// store's own locks never touch that byte. Every turn between shared and exclusive is made while
// holding the gate byte after it: on Windows a turn is a release and a new take, and the gate
// keeps any other program from taking the lock exclusively in between.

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
    // Turns the held lock exclusive or shared under the gate (store/format.h,
    // kInstanceGateOffset), which keeps every other program from turning its own meanwhile.
    store::Status turn(bool exclusive);

    store::FileAccess& files_;
    std::unique_ptr<store::File> file_;
};

}  // namespace ledger
