/*
 * Runs one piece of store work at a time on the window's thread. The busy_ flag turns each request
 * made during a run, a drain or a hold into a waiting entry. enqueue merges or drops these
 * entries, and drain runs them in order until none remain.
 */
#include "ledger/days/work_queue.h"

#include <algorithm>
#include <utility>

namespace ledger {

namespace {

bool isRefresh(WorkQueue::Work k) {
    return k == WorkQueue::Work::Refresh || k == WorkQueue::Work::ModeRefresh;
}

}  // namespace

void WorkQueue::run(Work kind, std::function<void()> work) {
    if (busy_) {
        enqueue(kind, std::move(work));
        return;
    }
    busy_ = true;
    work();
    // Draining before busy_ is cleared makes work asked for by waiting work also queue rather than
    // nest.
    drain();
    busy_ = false;
}

void WorkQueue::drain() {
    while (!waiting_.empty()) {
        // The work is moved out and erased before it runs, because running it may enqueue more and
        // reallocate waiting_.
        auto next = std::move(waiting_.front().work);
        waiting_.erase(waiting_.begin());
        next();
    }
}

bool WorkQueue::hold() {
    if (busy_) return false;
    busy_ = true;
    held_ = true;
    return true;
}

void WorkQueue::release() {
    // A release without a successful hold does nothing.
    if (!held_) return;
    held_ = false;
    drain();
    busy_ = false;
}

void WorkQueue::enqueue(Work kind, std::function<void()> work) {
    if (kind == Work::Report) {
        auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                    [](const Waiting& w) { return w.kind == Work::Report; });
        if (waiting != waiting_.end()) {
            waiting->work = std::move(work);
            return;
        }
    } else if (isRefresh(kind)) {
        auto lastEdit = std::find_if(waiting_.rbegin(), waiting_.rend(),
                                     [](const Waiting& w) { return w.kind == Work::Edit; });
        // base() is the place just after the last Edit, or the start when no Edit waits, so only
        // Locates after every Edit are dropped.
        auto afterEdits = lastEdit.base();
        waiting_.erase(std::remove_if(afterEdits, waiting_.end(),
                                      [](const Waiting& w) { return w.kind == Work::Locate; }),
                       waiting_.end());
        // The report shows no part of the day view, so a refresh merges across it.
        auto lastDayWork = std::find_if(waiting_.rbegin(), waiting_.rend(),
                                        [](const Waiting& w) { return w.kind != Work::Report; });
        // When the last waiting non-Report work is already a refresh, a Refresh is dropped and a
        // ModeRefresh replaces it in its place.
        if (lastDayWork != waiting_.rend() && isRefresh(lastDayWork->kind)) {
            if (kind == Work::ModeRefresh) *lastDayWork = {kind, std::move(work)};
            return;
        }
    }
    waiting_.push_back({kind, std::move(work)});
}

}  // namespace ledger
