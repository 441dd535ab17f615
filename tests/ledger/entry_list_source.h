#pragma once

// An EntrySource over a list of entries held by the test, so a figure can be checked against a
// fixture written by hand. Walks may be broken off after a number of entries, as a store read
// that fails part-way would.

#include <functional>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/index/entry_source.h"

namespace ledger::testing {

class EntryListSource : public EntrySource {
  public:
    std::vector<Entry> entries;
    int breakAfter = -1;  // entries handed out before the walk breaks off; -1: never
    int walks = 0;

    bool forEachEntry(const DayRange& days,
                      const std::function<bool(const EntryRef&)>& visit) override {
        ++walks;
        int handed = 0;
        for (const Entry& e : entries) {
            if (!days.holds(e.date)) continue;
            if (handed++ == breakAfter) return false;
            EntryRef r{e.serial, e.income,   e.date, e.amount,  e.time,
                       e.item,   e.category, e.note, e.account, e.toAccount};
            if (!visit(r)) return true;
        }
        return true;
    }
};

}  // namespace ledger::testing
