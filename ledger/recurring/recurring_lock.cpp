/*
 * Opens the ledger database on a handle of its own and tries the recurring lock's byte range,
 * pausing between tries while another program holds it and the retry time lasts. Any other failure
 * ends the tries at once. On failure the handle is closed, so the destructor unlocks only a lock
 * that was won.
 */
#include "ledger/recurring/recurring_lock.h"

#include "store/format.h"

namespace ledger {

namespace fmt = store::format;

RecurringLock::RecurringLock(store::FileAccess& files, const std::string& ledgerPath) {
    status_ = files.open(ledgerPath, true, file_);
    if (status_ != store::Status::Ok) {
        file_.reset();
        return;
    }
    const int64_t until = files.nowMs() + fmt::kLockRetryMs;
    for (;;) {
        status_ = file_->lock(fmt::kRecurringLockOffset, fmt::kRecurringLockLength);
        if (status_ == store::Status::Ok) {
            held_ = true;
            return;
        }
        if (status_ != store::Status::LockViolation || files.nowMs() >= until) break;
        files.sleepMs(fmt::kLockPauseMinMs);
    }
    file_.reset();
}

RecurringLock::~RecurringLock() {
    if (held_) file_->unlock(fmt::kRecurringLockOffset, fmt::kRecurringLockLength);
}

}  // namespace ledger
