#pragma once

// The one writer of the ledger's entries. Every add, change, delete, restore from the recycle bin
// and add of many entries of this instance goes through it: it writes through the store, then
// tells the session's change feed, whose first listener is the entries in memory, in the same
// call. No caller can write an entry and forget to tell, or tell what was not written.
//
// Told only after the write succeeded; a write that failed part way is told nothing, and what
// keeps a copy in memory then reads the file again (the store's carried mark counts every own
// write, so an untold one is noticed; entry_index.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/entries/entry_changes.h"
#include "ledger/safety/recycle_bin.h"
#include "store/record_store.h"
#include "store/status.h"

namespace ledger {

class EntryIndex;

class EntryWriter {
  public:
    // Writes into `ledger`, keeps deleted entries in `bin` (none: a delete keeps no copy) and
    // tells `feed`; all outlive it.
    EntryWriter(store::RecordStore& ledger, RecycleBin* bin, EntryChanges& feed)
        : ledger_(ledger), bin_(bin), feed_(feed) {}
    EntryWriter(const EntryWriter&) = delete;
    EntryWriter& operator=(const EntryWriter&) = delete;

    // Where the entries in memory last saw a record: tried first when a record is located.
    void setPositionHints(const EntryIndex* index) { hints_ = index; }
    // Where deletes keep their copies from now on (none: no copy).
    void setRecycleBin(RecycleBin* bin) { bin_ = bin; }
    RecycleBin* recycleBin() const { return bin_; }
    // The feed every write is told to, for those who listen.
    EntryChanges& feed() { return feed_; }

    // Puts the store's cursor on the live record of `serial`: where the hints last saw it, else
    // found by a walk. False when no live record holds it now.
    bool locate(int32_t serial);

    // Adds `e` at the end of the ledger (its serial is ignored) and tells the feed. Ok with
    // e.serial set to the store's serial, or why nothing was added.
    store::Status add(Entry& e);

    // Changes the stored entry of `before.serial` to hold `after`'s item, amount, note and
    // category, and its account when `after` names one (a transfer's two accounts); its kind,
    // date and time stay as they were added, and a transfer stays a transfer. With `exact`, only
    // while the record still holds every field of `before` (an undo's check), and `after`'s
    // account is written even when empty (an undo puts back what was stored). All or nothing. On
    // success `after` is the entry as now stored (serial, kind, date and time included) and the
    // feed is told the entry as it was stored before and after. NoCurrentRecord when no live record
    // holds the serial (or, with `exact`, holds other fields now).
    store::Status change(const Entry& before, Entry& after, bool exact = false);

    // Moves the live entry that holds `e` exactly (serial and fields) into the recycle bin and
    // out of the ledger, then tells the feed. When the bin cannot be written, `withoutCopy`
    // decides (told why); without one nothing is deleted. As moveToBin (recycle_bin.h).
    BinFailure remove(const Entry& e, const std::string& deletedAt,
                      const std::function<bool(store::Status why)>& withoutCopy);

    // remove for several entries as one change, told to the feed as one step named `step`: all
    // of them move into the bin and out of the ledger, or none (moveManyToBin).
    BinFailure removeMany(const std::vector<Entry>& entries, const std::string& deletedAt,
                          const std::function<bool(store::Status why)>& withoutCopy,
                          const std::string& step);

    // Puts `e`, kept in the bin as record `binSerial` (0: not in the bin), back into the ledger
    // and tells the feed. Ok with e.serial the new serial; else the bin keeps it, with
    // `deletedAt` as its time again.
    store::Status restore(Entry& e, int32_t binSerial, const std::string& deletedAt);

    // One entry of many to put back from the bin.
    struct FromBin {
        Entry entry;
        int32_t binSerial = 0;  // 0: not in the bin
        std::string deletedAt;  // its time in the bin, given back when the restore fails
    };
    // Adds `entries` as one batch (their records written and flushed, the count raised once),
    // told to the feed as one step named `step` (GBK: "导入账单"). All or nothing; on success each
    // entry's serial is set.
    store::Status addMany(std::vector<Entry>& entries, const std::string& step);
    // As addMany, for entries that come back from the bin: each bin record's time is emptied
    // first, the records are added as one batch, and only then are the bin records removed, so
    // an entry is in at least one of the two files at every moment. A failed batch leaves the
    // ledger as it was and the bin records with their times again.
    store::Status restoreMany(std::vector<FromBin>& entries, const std::string& step);

    // Several single writes told as one step for the undo history (an undo of many deletes).
    EntryChanges::Batch step(const std::string& what) { return EntryChanges::Batch(&feed_, what); }

  private:
    store::Status appendBatch(std::vector<Entry>& entries);

    store::RecordStore& ledger_;
    RecycleBin* bin_;
    EntryChanges& feed_;
    const EntryIndex* hints_ = nullptr;
};

}  // namespace ledger
