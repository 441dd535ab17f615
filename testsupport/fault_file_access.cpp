/*
 * Wraps another file access so tests can fail chosen calls or act out a process killed part-way
 * through a write. The access and every FaultFile it hands out hold the same State through a
 * shared_ptr, so one plan and one set of counters cover all files. Each call takes the mutex,
 * counts itself by kind and, for mutations, in the shared mutation count, then returns the planned
 * error, reports success without doing anything, or forwards to the inner access. The lock is
 * released before forwarding, so inner I/O never runs under the mutex.
 */
#include "testsupport/fault_file_access.h"

#include <algorithm>

namespace testsupport {

using store::IoResult;
using store::Status;
namespace fs = std::filesystem;

// Shared by the access and each file it opens; the files' shared_ptr keeps it alive as long as any
// of them.
struct FaultFileAccess::State {
    std::mutex mutex;
    FaultPlan plan;
    FaultCounts counts;
    bool virtualClock = false;
    int64_t virtualNow = 0;

    // Counts a call of one kind (under the mutex); true when the plan fails it.
    bool fails(int& counter, int at) {
        // The counter is post-incremented, so the first call is number 0. With at = 2 and no
        // persist, calls 0 and 1 pass, 2 fails and 3 passes. With persist, call 2 and every later
        // one fail. A negative at never fails, but calls are still counted.
        int k = counter++;
        bool hit = at >= 0 && (plan.persist ? k >= at : k == at);
        if (hit) ++counts.faults;
        return hit;
    }
    // Counts a mutation (under the mutex); true when the kill drops it. `cut` tells whether it is
    // the first one dropped, the one a kill lands inside.
    bool dropped(bool* cut = nullptr) {
        // With stopMutationsAfter = 3, mutations 0 to 2 run. Mutation 3 is dropped and is the cut
        // one; from 4 on each is dropped with cut false. Each drop also counts as a fault.
        int m = counts.mutations++;
        bool stop = plan.stopMutationsAfter >= 0 && m >= plan.stopMutationsAfter;
        if (stop) ++counts.faults;
        if (cut) *cut = stop && m == plan.stopMutationsAfter;
        return stop;
    }
};

namespace {

using State = FaultFileAccess::State;

class FaultFile : public store::File {
  public:
    FaultFile(std::unique_ptr<store::File> inner, std::shared_ptr<State> state)
        : inner_(std::move(inner)), state_(std::move(state)) {}

    // Reads are not mutations, so a kill never drops them; they keep reading what actually reached
    // the inner file.
    IoResult readAt(int64_t offset, void* buffer, size_t n) override {
        {
            std::lock_guard<std::mutex> g(state_->mutex);
            if (state_->fails(state_->counts.reads, state_->plan.failReadAt)) {
                return {0, state_->plan.readError};
            }
        }
        return inner_->readAt(offset, buffer, n);
    }

    IoResult writeAt(int64_t offset, const void* buffer, size_t n) override {
        int64_t torn = -1;
        {
            std::lock_guard<std::mutex> g(state_->mutex);
            // The failure check comes first and returns at once, so a failed write never advances
            // the mutation count.
            if (state_->fails(state_->counts.writes, state_->plan.failWriteAt)) {
                return {0, state_->plan.writeError};
            }
            bool cut = false;
            if (state_->dropped(&cut)) {
                // The torn length is clamped to n: tornBytes = 10 and n = 4 write 4 bytes. With
                // tornBytes = 0, or on any drop after the cut one, nothing is written. The caller
                // is still told all n bytes went.
                if (cut) torn = std::min<int64_t>(state_->plan.tornBytes, static_cast<int64_t>(n));
                if (torn <= 0) return {static_cast<int64_t>(n), Status::Ok};
            }
        }
        if (torn > 0) {
            // The partial write runs outside the lock, and its own result is discarded.
            inner_->writeAt(offset, buffer, static_cast<size_t>(torn));
            return {static_cast<int64_t>(n), Status::Ok};
        }
        return inner_->writeAt(offset, buffer, n);
    }

    // size, unlock, writable and stamp are forwarded without counting and can never be failed.
    IoResult size() override { return inner_->size(); }

    Status truncate(int64_t length) override {
        {
            std::lock_guard<std::mutex> g(state_->mutex);
            if (state_->fails(state_->counts.truncates, state_->plan.failTruncateAt)) {
                return state_->plan.truncateError;
            }
            if (state_->dropped()) return Status::Ok;
        }
        return inner_->truncate(length);
    }

    Status sync() override {
        {
            std::lock_guard<std::mutex> g(state_->mutex);
            if (state_->fails(state_->counts.syncs, state_->plan.failSyncAt)) {
                return state_->plan.syncError;
            }
            if (state_->dropped()) return Status::Ok;
        }
        return inner_->sync();
    }

    Status lock(int64_t offset, int64_t length) override {
        {
            std::lock_guard<std::mutex> g(state_->mutex);
            // lock and lockShared share the locks counter and failLockAt; neither counts as a
            // mutation.
            if (state_->fails(state_->counts.locks, state_->plan.failLockAt)) {
                return state_->plan.lockError;
            }
        }
        return inner_->lock(offset, length);
    }

    Status lockShared(int64_t offset, int64_t length) override {
        {
            std::lock_guard<std::mutex> g(state_->mutex);
            if (state_->fails(state_->counts.locks, state_->plan.failLockAt)) {
                return state_->plan.lockError;
            }
        }
        return inner_->lockShared(offset, length);
    }

    Status unlock(int64_t offset, int64_t length) override {
        return inner_->unlock(offset, length);
    }

    bool writable() const override { return inner_->writable(); }

    store::Status stamp(store::FileStamp& out) override { return inner_->stamp(out); }

  private:
    std::unique_ptr<store::File> inner_;
    std::shared_ptr<State> state_;
};

// The file a killed process would have created: nothing of it exists, and every call on it, from
// a process that no longer runs, has no effect.
class DroppedFile : public store::File {
  public:
    // Reads and size return a default IoResult; writes report all n bytes done. This file holds no
    // State, so nothing done on it is counted.
    IoResult readAt(int64_t, void*, size_t) override { return {}; }
    IoResult writeAt(int64_t, const void*, size_t n) override {
        return {static_cast<int64_t>(n), Status::Ok};
    }
    IoResult size() override { return {}; }
    Status truncate(int64_t) override { return Status::Ok; }
    Status sync() override { return Status::Ok; }
    Status lock(int64_t, int64_t) override { return Status::Ok; }
    Status lockShared(int64_t, int64_t) override { return Status::Ok; }
    Status unlock(int64_t, int64_t) override { return Status::Ok; }
    bool writable() const override { return true; }
};

}  // namespace

FaultFileAccess::FaultFileAccess(std::shared_ptr<store::FileAccess> inner)
    : inner_(std::move(inner)), state_(std::make_shared<State>()) {}

// The counts are reset together with the plan, so the plan's call numbers count from here; the
// virtual clock is left as it was.
void FaultFileAccess::setPlan(const FaultPlan& plan) {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->plan = plan;
    state_->counts = {};
}

FaultCounts FaultFileAccess::counts() const {
    std::lock_guard<std::mutex> g(state_->mutex);
    return state_->counts;
}

void FaultFileAccess::setVirtualClock(bool on) {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->virtualClock = on;
}

Status FaultFileAccess::open(const store::FilePath& path, bool writable,
                             std::unique_ptr<store::File>& out) {
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->fails(state_->counts.opens, state_->plan.failOpenAt)) {
            return state_->plan.openError;
        }
    }
    std::unique_ptr<store::File> inner;
    Status s = inner_->open(path, writable, inner);
    if (s != Status::Ok) return s;
    // The opened file is wrapped so its calls share this access's plan and counters. Opens are not
    // mutations.
    out = std::make_unique<FaultFile>(std::move(inner), state_);
    return Status::Ok;
}

Status FaultFileAccess::createTemporary(const store::FilePath& beside, fs::path& name,
                                        std::unique_ptr<store::File>& out) {
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->fails(state_->counts.creates, state_->plan.failCreateAt)) {
            return state_->plan.createError;
        }
        // A dropped creation makes no file: the name reported is beside with ".dropped" appended,
        // and the caller receives a DroppedFile.
        if (state_->dropped()) {
            name = beside;
            name += ".dropped";
            out = std::make_unique<DroppedFile>();
            return Status::Ok;
        }
    }
    std::unique_ptr<store::File> inner;
    Status s = inner_->createTemporary(beside, name, inner);
    if (s != Status::Ok) return s;
    out = std::make_unique<FaultFile>(std::move(inner), state_);
    return Status::Ok;
}

Status FaultFileAccess::rename(const store::FilePath& from, const store::FilePath& to,
                               bool replace) {
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->fails(state_->counts.renames, state_->plan.failRenameAt)) {
            return state_->plan.renameError;
        }
        if (state_->dropped()) return Status::Ok;
    }
    return inner_->rename(from, to, replace);
}

Status FaultFileAccess::removeFile(const store::FilePath& path) {
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->fails(state_->counts.removes, state_->plan.failRemoveAt)) {
            return state_->plan.removeError;
        }
        if (state_->dropped()) return Status::Ok;
    }
    return inner_->removeFile(path);
}

// createFolder shares the creates counter and failCreateAt with createTemporary, and counts as a
// mutation.
Status FaultFileAccess::createFolder(const store::FilePath& path) {
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->fails(state_->counts.creates, state_->plan.failCreateAt)) {
            return state_->plan.createError;
        }
        if (state_->dropped()) return Status::Ok;
    }
    return inner_->createFolder(path);
}

// Flushing a folder shares the syncs counter and failSyncAt with File::sync.
Status FaultFileAccess::syncFolder(const store::FilePath& path) {
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->fails(state_->counts.syncs, state_->plan.failSyncAt)) {
            return state_->plan.syncError;
        }
        if (state_->dropped()) return Status::Ok;
    }
    return inner_->syncFolder(path);
}

Status FaultFileAccess::stat(const store::FilePath& path, store::PathInfo& out) {
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->fails(state_->counts.stats, state_->plan.failStatAt)) {
            return state_->plan.statError;
        }
    }
    return inner_->stat(path, out);
}

Status FaultFileAccess::listFiles(const store::FilePath& folder, std::vector<fs::path>& names) {
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->fails(state_->counts.lists, state_->plan.failListAt)) {
            // On a planned failure the names are cleared, so the caller sees no entries along with
            // the error.
            names.clear();
            return state_->plan.listError;
        }
    }
    return inner_->listFiles(folder, names);
}

int64_t FaultFileAccess::nowMs() {
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        // virtualNow is kept when the clock is switched off and on again; it moves only through
        // sleepMs while the virtual clock is on.
        if (state_->virtualClock) return state_->virtualNow;
    }
    return inner_->nowMs();
}

void FaultFileAccess::sleepMs(int ms) {
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->virtualClock) {
            state_->virtualNow += ms;
            return;
        }
    }
    inner_->sleepMs(ms);
}

}  // namespace testsupport
