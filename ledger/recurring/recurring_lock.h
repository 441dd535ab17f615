#pragma once

// The recurring-entry lock: one byte of the ledger's database past every lock of the store
// (store/format.h, kRecurringLockOffset), taken exclusively on an open of its own. A program holds
// it from reading the done marks to writing the new ones, so that two programs on one ledger never
// both add one due date: the second reads the first one's marks.

#include <memory>
#include <string>

#include "store/file_access.h"
#include "store/status.h"

namespace ledger {

class RecurringLock {
  public:
    // Takes the lock on the database at `ledgerPath`, retrying for up to the store's lock retry
    // time while another program holds it. held() says whether it was won; status() says why not
    // (LockViolation while another program kept it, the open's failure otherwise).
    RecurringLock(store::FileAccess& files, const std::string& ledgerPath);
    // Lets go of the lock.
    ~RecurringLock();
    RecurringLock(const RecurringLock&) = delete;
    RecurringLock& operator=(const RecurringLock&) = delete;

    bool held() const { return held_; }
    store::Status status() const { return status_; }

  private:
    std::unique_ptr<store::File> file_;
    bool held_ = false;
    store::Status status_ = store::Status::Ok;
};

}  // namespace ledger
