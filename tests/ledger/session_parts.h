#pragma once

// The parts a session's verbs put together, reached from the tests alone: the program reaches
// them only through the verbs.

#include "ledger/session/session.h"

namespace ledger {

struct SessionParts {
    static store::RecordStore& store(Session& s) { return s.recordStore(); }
    static WorkQueue& queue(Session& s) { return s.workQueue(); }
    static InstanceLock& instanceLock(Session& s) { return s.instanceLock(); }
    static EntryChanges& feed(Session& s) { return s.entryChanges(); }
    static EntryWriter& writer(Session& s) { return s.entryWriter(); }
    static UndoHistory& history(Session& s) { return s.history(); }
};

}  // namespace ledger
