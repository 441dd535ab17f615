#pragma once

// What this instance's own writes did to the ledger's entries, told to everything that keeps
// something derived from them (the undo history, an index in memory, the item box's learned
// items, the budget notice), so none of them walks the file again to learn it. Told after the
// write succeeded, never for a failed one. Another instance's writes are not told here: whoever
// keeps something derived must still ask the store whether the file changed.

#include <string>
#include <vector>

#include "ledger/entries/entry.h"

namespace ledger {

class EntryChangeListener {
  public:
    virtual ~EntryChangeListener() = default;
    // `added` is the entry as stored, its serial the store's.
    virtual void entryAdded(const Entry& /*added*/) {}
    // The entry with `before.serial` now holds `after` (same serial, kind, date and time).
    virtual void entryChanged(const Entry& /*before*/, const Entry& /*after*/) {}
    // The entry `removed` (as it was, serial included) is gone from the ledger.
    virtual void entryDeleted(const Entry& /*removed*/) {}
    // The changes told between batchBegun and batchEnded are one step for the user (an import):
    // `what` is its name in GBK, for the undo menu ("导入账单").
    virtual void batchBegun(const std::string& /*what*/) {}
    virtual void batchEnded() {}
};

// The one feed of a session's changes. Listeners are told in the order they subscribed; a
// listener must unsubscribe before it goes away and must not write to the store while told.
class EntryChanges {
  public:
    void subscribe(EntryChangeListener* l) { listeners_.push_back(l); }
    void unsubscribe(EntryChangeListener* l) { std::erase(listeners_, l); }

    void added(const Entry& e) {
        for (EntryChangeListener* l : listeners_) l->entryAdded(e);
    }
    void changed(const Entry& before, const Entry& after) {
        for (EntryChangeListener* l : listeners_) l->entryChanged(before, after);
    }
    void deleted(const Entry& e) {
        for (EntryChangeListener* l : listeners_) l->entryDeleted(e);
    }

    // Marks the changes told during its life as one step.
    class Batch {
      public:
        Batch(EntryChanges* feed, const std::string& what) : feed_(feed) {
            if (feed_) {
                for (EntryChangeListener* l : feed_->listeners_) l->batchBegun(what);
            }
        }
        ~Batch() {
            if (feed_) {
                for (EntryChangeListener* l : feed_->listeners_) l->batchEnded();
            }
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        EntryChanges* feed_;
    };

  private:
    std::vector<EntryChangeListener*> listeners_;
};

}  // namespace ledger
