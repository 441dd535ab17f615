#pragma once

// A read-only way over every entry of the ledger, for the work that looks at many entries at
// once (statistics, search, the item box's learned items). The store's own walk is one source;
// an index kept in memory is another: both hand out the same EntryRef, so that work is written
// once against this interface.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "ledger/entries/entry.h"
#include "ledger/entries/value_texts.h"
#include "store/record_store.h"

namespace ledger {

// One entry as a source hands it out, valid only during the visit: the texts are views into the
// source's own bytes (GBK, trailing spaces already cut as the store reads them).
struct EntryRef {
    int32_t serial = 0;
    bool income = false;
    Date date;  // as stored: a file edited by hand may hold a month 13 or a day 0
    float amount = 0;
    std::string_view time;
    std::string_view item;
    std::string_view category;
    std::string_view note;
    std::string_view account{};
    std::string_view toAccount{};  // empty unless a transfer
    bool isTransfer() const { return !toAccount.empty(); }
    // The whole entry, texts copied, serial included: for what outlives the visit.
    Entry entry() const {
        return {income,
                date,
                std::string(time),
                std::string(item),
                amount,
                std::string(category),
                std::string(note),
                serial,
                std::string(account),
                std::string(toAccount)};
    }
};

// A day as one ordered number: year, month and day compare in that order.
constexpr int64_t dayKey(const Date& d) {
    return (static_cast<int64_t>(d.year) * 100 + d.month) * 100 + d.day;
}

// The days a walk is limited to, both ends included; an end left out is open.
struct DayRange {
    std::optional<Date> first;
    std::optional<Date> last;
    bool holds(const Date& d) const {
        const int64_t key = dayKey(d);
        return (!first || key >= dayKey(*first)) && (!last || key <= dayKey(*last));
    }
};

class EntrySource {
  public:
    virtual ~EntrySource() = default;
    // Hands `visit` every entry whose date `days` holds, deleted ones never; `visit` returns
    // false to stop. The order is the source's own (store order for the store's walk). Returns
    // false when the walk broke off (the entries before the break have been visited); what went
    // wrong is then the source's to tell.
    virtual bool forEachEntry(const DayRange& days,
                              const std::function<bool(const EntryRef&)>& visit) = 0;
};

// The store's own walk as a source: one batch read of the whole file per call, under the store's
// whole-file lock; `visit` must not call into the store. A failed walk leaves lastError() set.
class StoreEntrySource final : public EntrySource {
  public:
    explicit StoreEntrySource(store::RecordStore& s) : store_(s) {}
    bool forEachEntry(const DayRange& days,
                      const std::function<bool(const EntryRef&)>& visit) override;

  private:
    store::RecordStore& store_;
};

}  // namespace ledger
