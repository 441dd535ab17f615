#pragma once

// Whether a stored record still holds an entry exactly as this instance knows it: the check an
// undo, a redo and the recycle bin make before they touch a record another instance may have
// changed meanwhile.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "ledger/entries/entry.h"
#include "ledger/entries/ledger_schema.h"

namespace ledger {

// A text as the store reads it back: cut at its field's width and at the first NUL.
inline std::string_view storedText(std::string_view t, int32_t width) {
    t = t.substr(0, static_cast<size_t>(width));
    return t.substr(0, t.find('\0'));
}

// Whether `r` holds the eleven fields of `e` as the store would have written them (the serial is
// not compared). Amounts are compared by their bits, so a stored NaN matches itself.
inline bool sameFields(const EntryView& r, const Entry& e) {
    return r.income() == e.income && r.year() == e.date.year && r.month() == e.date.month &&
           r.day() == e.date.day &&
           std::bit_cast<uint32_t>(r.amount()) == std::bit_cast<uint32_t>(e.amount) &&
           r.time() == storedText(e.time, kTimeWidth) &&
           r.item() == storedText(e.item, kItemWidth) &&
           r.note() == storedText(e.note, kNoteWidth) &&
           r.category() == storedText(e.category, kCategoryWidth) &&
           r.account() == storedText(e.account, kAccountWidth) &&
           r.toAccount() == storedText(e.toAccount, kAccountWidth);
}

// What makes two entries the same payment, as an import (and a redo of one) judges them: kind,
// date, time text, item and the amount's bits, the texts as the store holds them.
inline std::string paymentKey(bool income, const Date& d, std::string_view storedTime,
                              std::string_view storedItem, float amount) {
    std::string k;
    k.reserve(17 + storedTime.size() + 1 + storedItem.size());
    const int32_t numbers[4] = {d.year, d.month, d.day, std::bit_cast<int32_t>(amount)};
    k.push_back(income ? '1' : '0');
    k.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    k += storedTime;
    k += '\0';  // a stored text holds no NUL, so the item cannot shift into the time
    k += storedItem;
    return k;
}
// The key of an entry not (yet) read from the store: its texts cut as the store would cut them.
inline std::string paymentKey(const Entry& e) {
    return paymentKey(e.income, e.date, storedText(e.time, kTimeWidth),
                      storedText(e.item, kItemWidth), e.amount);
}

}  // namespace ledger

namespace ledger {

// The 0-based store position of the live record that holds `e.serial` with all of `e`'s fields;
// -1 when it is gone, holds other fields now, or the walk failed.
inline int32_t findExact(store::RecordStore& s, const Entry& e) {
    int32_t found = -1;
    if (e.serial <= 0) return -1;
    readEntries(s, [&](const EntryView& r) {
        if (r.serial() != e.serial) return true;
        if (sameFields(r, e)) found = r.index();
        return false;
    });
    return found;
}

}  // namespace ledger
