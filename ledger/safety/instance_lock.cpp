#include "ledger/safety/instance_lock.h"

#include "store/format.h"

namespace ledger {

namespace fmt = store::format;

store::Status InstanceLock::openAndLock(const std::string& path, bool& waited) {
    std::unique_ptr<store::File> file;
    store::Status s = files_.open(path, true, file);
    // A file that may only be read can still be shared; a restore then cannot replace it anyway.
    if (s == store::Status::AccessDenied) s = files_.open(path, false, file);
    if (s != store::Status::Ok) return s;
    const int64_t deadline = files_.nowMs() + fmt::kLockRetryMs;
    for (;;) {
        s = file->lockShared(fmt::kInstanceLockOffset, fmt::kInstanceLockLength);
        if (s != store::Status::LockViolation || files_.nowMs() >= deadline) break;
        waited = true;
        files_.sleepMs(fmt::kLockPauseMinMs);
    }
    if (s == store::Status::Ok) file_ = std::move(file);
    return s;
}

store::Status InstanceLock::acquire(const std::string& path) {
    release();
    bool waited = false;
    store::Status s = openAndLock(path, waited);
    if (s == store::Status::Ok && waited) {
        // The wait was a restore's, which has since renamed a new file over the one opened.
        release();
        bool again = false;
        s = openAndLock(path, again);
    }
    return s;
}

store::Status InstanceLock::turn(bool exclusive) {
    // The gate is held only for the moment of a turn: it is waited for as any store lock is.
    const int64_t deadline = files_.nowMs() + fmt::kLockRetryMs;
    store::Status s;
    for (;;) {
        s = file_->lock(fmt::kInstanceGateOffset, fmt::kInstanceGateLength);
        if (s != store::Status::LockViolation || files_.nowMs() >= deadline) break;
        files_.sleepMs(fmt::kLockPauseMinMs);
    }
    if (s != store::Status::Ok) return s;
    s = exclusive ? file_->lock(fmt::kInstanceLockOffset, fmt::kInstanceLockLength)
                  : file_->lockShared(fmt::kInstanceLockOffset, fmt::kInstanceLockLength);
    file_->unlock(fmt::kInstanceGateOffset, fmt::kInstanceGateLength);
    return s;
}

store::Status InstanceLock::makeExclusive() {
    if (!file_) return store::Status::NotOpen;
    // A read-only open's lock() is a shared one; it must not pass for exclusive.
    if (!file_->writable()) return store::Status::AccessDenied;
    return turn(true);
}

store::Status InstanceLock::makeShared() {
    if (!file_) return store::Status::NotOpen;
    return turn(false);
}

}  // namespace ledger
