/*
 * Serves the store's batch walk as an entry source: each entry the walk hands over is tested
 * against the day range and copied field by field into an EntryRef for `visit`.
 */
#include "ledger/index/entry_source.h"

#include "ledger/entries/entry.h"

namespace ledger {

bool StoreEntrySource::forEachEntry(const DayRange& days,
                                    const std::function<bool(const EntryRef&)>& visit) {
    return readEntries(store_, [&](const EntryView& view) {
        const Date date = view.date();
        // Returning true skips an entry outside the range but keeps the walk going; only `visit`
        // returning false stops it.
        if (!days.holds(date)) return true;
        EntryRef ref;
        ref.serial = view.serial();
        ref.income = view.income();
        ref.date = date;
        ref.amount = view.amount();
        ref.time = view.time();
        ref.item = view.item();
        ref.category = view.category();
        ref.note = view.note();
        ref.account = view.account();
        ref.toAccount = view.toAccount();
        return visit(ref);
    });
}

}  // namespace ledger
