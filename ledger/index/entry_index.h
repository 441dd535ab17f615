#pragma once

// The ledger's entries held in memory, for the work that would otherwise read the whole file:
// the day view's one day, the locate of a record by its serial, the range report, statistics and
// search. Built by one batch read and read again only when the store cannot vouch that the file
// is unchanged since (store/record_store.h states the rule), so a day step on an unchanged
// ledger costs the entries of that day, whatever the ledger's size.
//
// Compact: one small record per entry, the texts interned (items, categories, times and notes
// repeat a lot), the day order and the serial order as arrays of record numbers.
//
// This instance's own writes keep it current without a read when it follows them
// (followOwnWrites): the store carries its own copy of the index's read mark across each write
// while the mark still holds (store/record_store.h), counting the writes, and the index applies
// the add, change or delete the entry writer tells the feed, taking the store's mark after it
// only when that write is the one write since what the index knows. A write the index was not
// told of leaves the counts apart, so it reads the file again: it cannot go on showing the file
// as it was. A batch of changes is not followed: it is read again.
//
// Every place the index's own state (mark_) changes is in entry_index.cpp: a read (readAll),
// a told write taken (takeOwnWrite), and forget().

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledger/entries/entry_changes.h"
#include "ledger/index/entry_source.h"
#include "store/record_store.h"

namespace ledger {

class EntryIndex final : public EntrySource, public EntryChangeListener {
  public:
    // Reads nothing yet; the first refresh reads the open store. `store` outlives the index.
    explicit EntryIndex(store::RecordStore& store) : store_(store) {}
    ~EntryIndex() override {
        if (following_) followOwnWrites(false);
    }
    EntryIndex(const EntryIndex&) = delete;
    EntryIndex& operator=(const EntryIndex&) = delete;

    // Has the store carry this index's read mark across the store's own writes, or stops that.
    // Only for an index told of every entry this store's writes change (subscribed to the feed
    // its writers tell): otherwise a write would leave it showing the file as it was. The mark is
    // carried only while the last read held at least `fromEntries` entries: each carried write
    // waits out a clock tick, which costs more than reading a smaller ledger again.
    static constexpr size_t kFollowFromEntries = 100000;
    void followOwnWrites(bool on, size_t fromEntries = kFollowFromEntries);

    // This instance's changes, applied while the read mark still vouches for the file (a write
    // that could not carry it leaves the next refresh to read). An add is the file's last
    // record; a delete was marked and purged, so every later record moved down one place.
    void entryAdded(const Entry& added) override;
    void entryChanged(const Entry& before, const Entry& after) override;
    void entryDeleted(const Entry& removed) override;
    // A batch (an import, an undo of one, a restore of several from the bin) is read again once
    // it is done: its writes are not carried, since waiting out the clock's tick after each of
    // many writes costs more than one read, and one that fails part way is not told.
    void batchBegun(const std::string& /*what*/) override {
        forget();
        store_.dropCarriedMark();
    }

    // Makes the index describe the file: reads it whole when the store cannot vouch that it is
    // unchanged since the last read, else reads nothing. False when that read failed (a closed
    // store, one without the ledger's fields, a read that broke off): the index then holds no
    // entries, lastError() tells why, and the next refresh reads again.
    bool refresh();

    // Refreshes, then hands `visit` the entries of `days` in day order, in store order within a
    // day. False when the refresh failed (nothing visited) or `visit` stopped the walk.
    bool forEachEntry(const DayRange& days,
                      const std::function<bool(const EntryRef&)>& visit) override;

    // Takes what `built` read, an index of its own on another open of the same file (a store on
    // another thread, so the window's thread never waits for the whole read): its entries, and
    // its read mark where this index's store can vouch for it (RecordStore::vouchForOtherRead).
    // When it cannot, the file changed since, and the next refresh reads again. `built` is left
    // empty.
    void adopt(EntryIndex&& built);

    // Work a refresh finishes first: the building of an index aside (Session's background load),
    // joined and adopted before anything is read, so whoever asks before it ends waits for it
    // rather than reading the file a second time. Run once, then dropped.
    void finishFirst(std::function<void()> pending) { pending_ = std::move(pending); }

    // The 0-based store position the live entry with `serial` had at the last read, -1 when the
    // last read did not hold it. Only a hint: another instance may move records at any moment,
    // so a caller checks the serial it finds there. Does not refresh.
    int32_t positionOf(int32_t serial) const;

    // Entries held and how many reads the index made, for tests and benchmarks.
    size_t size() const { return records_.size(); }
    int64_t reads() const { return reads_; }

  private:
    // 40 bytes an entry. A date is kept as its year, month and day when the month and day fit a
    // byte each (every date a window writes); a date edited by hand past that is kept aside
    // whole, the record holding its number there in place of the year.
    struct Record {
        int32_t year;
        int32_t serial;
        float amount;
        uint32_t time, item, category, note, account, toAccount;  // ids of interned texts
        uint8_t month, day;
        uint8_t flags;
    };
    static constexpr uint8_t kIncome = 1;
    static constexpr uint8_t kDateAside = 2;
    // A record of `e`'s kind, date and serial, its texts not yet set.
    Record recordOf(bool income, const Date& date, int32_t serial, float amount);
    Date dateOf(const Record& r) const {
        if (r.flags & kDateAside) return datesAside_[static_cast<size_t>(r.year)];
        return {r.year, r.month, r.day};
    }
    static bool incomeOf(const Record& r) { return (r.flags & kIncome) != 0; }

    bool readAll();
    // Makes the next refresh read the file.
    void forget() { mark_ = {}; }
    // Whether the write being told is the one own write the store carried its mark across since
    // mark_; takes the store's mark then, else forgets.
    bool takeOwnWrite();
    // The number in records_ of the entry with `serial`, -1 when none holds it.
    int32_t recordOf(int32_t serial) const;
    // Fills r's texts and amount from `e` as the store holds them; false when `e` holds a text
    // the store would cut, which the index does not try to mirror.
    bool setFields(Record& r, const Entry& e);
    uint32_t intern(std::string_view text);
    void clear();
    EntryRef refOf(const Record& r) const;

    store::RecordStore& store_;
    std::function<void()> pending_;
    store::ReadMark mark_;
    int64_t reads_ = 0;
    // Records the file held at the last read (live and marked), kept up by own adds and deletes:
    // the position an append takes.
    int32_t fileRecords_ = 0;
    bool following_ = false;  // the store carries mark_ (while the ledger is large enough)
    size_t followFrom_ = kFollowFromEntries;
    void carryIfWorthIt();

    // The i-th record number of `order`; an empty order is store order.
    static uint32_t at(const std::vector<uint32_t>& order, uint32_t i) {
        return order.empty() ? i : order[i];
    }
    // The orders of records a and b: by day (store order within a day), by serial.
    bool dayBefore(uint32_t a, uint32_t b) const;
    bool serialBefore(uint32_t a, uint32_t b) const;
    template <class Less>
    void sortUnlessInOrder(std::vector<uint32_t>& order, Less less);
    uint32_t firstWhere(const std::vector<uint32_t>& order,
                        const std::function<bool(const Record&)>& before) const;

    std::vector<Record> records_;   // live entries, in store order
    std::vector<Date> datesAside_;  // the dates no record could hold itself
    // Each record's 0-based place in the file; empty while that is its number in records_ (no
    // marked record stands between live ones, as after every purge).
    std::vector<int32_t> positions_;
    int32_t positionAt(size_t k) const {
        return positions_.empty() ? static_cast<int32_t>(k) : positions_[k];
    }
    // records_ by day (store order within a day) and by serial; empty when store order is that.
    std::vector<uint32_t> dayOrder_;
    std::vector<uint32_t> serialOrder_;
    // Interned texts: a deque never moves its strings, so the views keyed on them stay valid.
    std::deque<std::string> texts_;
    std::vector<std::string_view> textViews_;  // texts_ by id, quicker to reach
    std::unordered_map<std::string_view, uint32_t> textIds_;
    // The texts interned when the index was last read from nothing: what a read again, which
    // keeps the texts, lets pile up is measured against it.
    size_t textsAtFullRead_ = 0;
};

}  // namespace ledger
