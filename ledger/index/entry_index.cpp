#include "ledger/index/entry_index.h"

#include <algorithm>
#include <new>
#include <tuple>
#include <utility>

#include "ledger/entries/entry.h"
#include "ledger/entries/entry_match.h"
#include "ledger/entries/ledger_schema.h"

namespace ledger {

namespace {

// Day order: the day's number first, then the date's own parts (a hand-edited date such as the
// 105th of January may share a number with a real day), then store order.
auto dayOrderKey(const Date& d, uint32_t record) {
    return std::make_tuple(dayKey(d), d.year, d.month, d.day, record);
}

}  // namespace

bool EntryIndex::dayBefore(uint32_t a, uint32_t b) const {
    return dayOrderKey(dateOf(records_[a]), a) < dayOrderKey(dateOf(records_[b]), b);
}

bool EntryIndex::serialBefore(uint32_t a, uint32_t b) const {
    return records_[a].serial < records_[b].serial;
}

template <class Less>
void EntryIndex::sortUnlessInOrder(std::vector<uint32_t>& order, Less less) {
    const auto n = static_cast<uint32_t>(records_.size());
    bool sorted = true;
    for (uint32_t i = 1; i < n && sorted; ++i) sorted = !less(i, i - 1);
    if (sorted) return;
    // A ledger is mostly in order, with the few entries written later for an earlier day out of
    // it: those are taken aside, sorted alone and merged back, which costs a few passes over the
    // records instead of a sort of all of them. (`less` is a total order, so the merge keeps
    // equal keys nowhere: store order is part of the day order's key.)
    std::vector<uint32_t> inOrder;
    std::vector<uint32_t> aside;
    inOrder.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (inOrder.empty() || !less(i, inOrder.back())) {
            inOrder.push_back(i);
        } else {
            aside.push_back(i);
        }
    }
    std::sort(aside.begin(), aside.end(), less);
    order.resize(n);
    std::merge(inOrder.begin(), inOrder.end(), aside.begin(), aside.end(), order.begin(), less);
}

uint32_t EntryIndex::firstWhere(const std::vector<uint32_t>& order,
                                const std::function<bool(const Record&)>& before) const {
    // The records' numbers in `order`, or in store order when it is empty, are split by
    // `before`: every record it holds for comes first.
    uint32_t low = 0;
    uint32_t high = static_cast<uint32_t>(records_.size());
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (before(records_[at(order, mid)])) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

bool EntryIndex::refresh() {
    if (pending_) std::exchange(pending_, {})();
    if (mark_.open != 0 && store_.unchangedSince(mark_)) return true;
    return readAll();
}

void EntryIndex::adopt(EntryIndex&& built) {
    records_ = std::move(built.records_);
    datesAside_ = std::move(built.datesAside_);
    positions_ = std::move(built.positions_);
    dayOrder_ = std::move(built.dayOrder_);
    serialOrder_ = std::move(built.serialOrder_);
    // A deque's move hands over its strings where they are, so the views stay valid.
    texts_ = std::move(built.texts_);
    textViews_ = std::move(built.textViews_);
    textIds_ = std::move(built.textIds_);
    textsAtFullRead_ = built.textsAtFullRead_;
    fileRecords_ = built.fileRecords_;
    reads_ += built.reads_;
    mark_ = store_.vouchForOtherRead(built.mark_);
    built.clear();
    built.mark_ = {};
    carryIfWorthIt();
}

void EntryIndex::clear() {
    textsAtFullRead_ = 0;
    records_.clear();
    datesAside_.clear();
    positions_.clear();
    dayOrder_.clear();
    serialOrder_.clear();
    textIds_.clear();
    textViews_.clear();
    texts_.clear();
}

uint32_t EntryIndex::intern(std::string_view text) {
    auto found = textIds_.find(text);
    if (found != textIds_.end()) return found->second;
    const auto id = static_cast<uint32_t>(texts_.size());
    texts_.emplace_back(text);
    textViews_.push_back(texts_.back());
    textIds_.emplace(texts_.back(), id);
    return id;
}

bool EntryIndex::readAll() {
    ++reads_;
    // A read again mostly finds what the last one did, with a few records changed in place or
    // added at the end: a record found as it was is left as it is, so such a read costs little
    // more than the read itself. The interned texts (and the dates kept aside) are kept across
    // reads; once those no record names any more have piled up, the index starts afresh.
    if (records_.empty() || texts_.size() > 4 * textsAtFullRead_ + 4096 ||
        datesAside_.size() > records_.size() + 4096) {
        clear();
    }
    const bool fromNothing = records_.empty();
    bool ok = false;
    try {
        // The records of a ledger repeat their texts from one to the next, so the last one of
        // each column is kept at hand before the interned set is searched.
        struct Last {
            std::string_view text;
            uint32_t id = 0;
            bool set = false;
        };
        Last time, item, category, note, account, toAccount;
        auto idOf = [&](Last& last, std::string_view text) {
            if (!last.set || last.text != text) {
                last.id = intern(text);
                last.text = textViews_[last.id];
                last.set = true;
            }
            return last.id;
        };
        // Room for every record at once: growing the array step by step would hold the old
        // and the new copy at the same time, and a ledger of a million entries is tens of MB.
        // The count may change before the read; it is only a measure here.
        records_.reserve(static_cast<size_t>(std::max(0, store_.recordCount())));
        int32_t seen = 0;
        size_t live = 0;
        // The records' store positions, kept only from the first one that differs from its
        // number among the live records (a marked record stands before it).
        std::vector<int32_t> positions;
        auto placeAt = [&](int32_t position) {
            if (positions.empty() && position == static_cast<int32_t>(live)) return;
            if (positions.empty()) {
                positions.resize(live);
                for (size_t i = 0; i < live; ++i) positions[i] = static_cast<int32_t>(i);
            }
            positions.push_back(position);
        };
        // Whether a record's place in the day or serial order may differ from the last read's.
        bool moved = false;
        ok = store_.readRecords(
            entry_fields::readableIn(store_),
            [&](const store::RecordView& record) {
                ++seen;
                if (record.isDeleted()) return true;
                const EntryView e(record);
                const Date date{static_cast<int32_t>(e.year()), static_cast<int32_t>(e.month()),
                                static_cast<int32_t>(e.day())};
                if (live < records_.size()) {
                    Record& r = records_[live];
                    if (r.serial == e.serial() && positionAt(live) == e.index() &&
                        dateOf(r) == date && incomeOf(r) == e.income()) {
                        // The same entry in the same place: only what a save may change.
                        r.amount = e.amount();
                        if (!e.timeIs(textViews_[r.time])) r.time = idOf(time, e.time());
                        if (!e.itemIs(textViews_[r.item])) r.item = idOf(item, e.item());
                        if (!e.categoryIs(textViews_[r.category])) {
                            r.category = idOf(category, e.category());
                        }
                        if (!e.noteIs(textViews_[r.note])) r.note = idOf(note, e.note());
                        r.account = idOf(account, e.account());
                        r.toAccount = idOf(toAccount, e.toAccount());
                        placeAt(e.index());
                        ++live;
                        return true;
                    }
                    moved = true;
                    r = recordOf(e.income(), date, e.serial(), e.amount());
                    r.time = idOf(time, e.time());
                    r.item = idOf(item, e.item());
                    r.category = idOf(category, e.category());
                    r.note = idOf(note, e.note());
                    r.account = idOf(account, e.account());
                    r.toAccount = idOf(toAccount, e.toAccount());
                } else {
                    moved = true;
                    Record r = recordOf(e.income(), date, e.serial(), e.amount());
                    r.time = idOf(time, e.time());
                    r.item = idOf(item, e.item());
                    r.category = idOf(category, e.category());
                    r.note = idOf(note, e.note());
                    r.account = idOf(account, e.account());
                    r.toAccount = idOf(toAccount, e.toAccount());
                    records_.push_back(r);
                }
                placeAt(e.index());
                ++live;
                return true;
            },
            mark_);
        if (ok) {
            if (live < records_.size()) {
                records_.resize(live);
                moved = true;
            }
            positions_ = std::move(positions);
            if (moved) {
                // A ledger kept day by day is in day order and in serial order already: then
                // the store order serves as either, and no array of record numbers is kept.
                dayOrder_.clear();
                serialOrder_.clear();
                sortUnlessInOrder(dayOrder_,
                                  [&](uint32_t a, uint32_t b) { return dayBefore(a, b); });
                sortUnlessInOrder(serialOrder_,
                                  [&](uint32_t a, uint32_t b) { return serialBefore(a, b); });
            }
            if (fromNothing) textsAtFullRead_ = texts_.size();
            fileRecords_ = seen;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        // What a broken read collected may be part of the file only: nothing is shown from it,
        // and the next refresh reads again.
        clear();
        mark_ = {};
    }
    carryIfWorthIt();
    return ok;
}

EntryIndex::Record EntryIndex::recordOf(bool income, const Date& date, int32_t serial,
                                        float amount) {
    Record r{date.year, serial, amount, 0, 0, 0, 0, 0, 0, 0, 0, income ? kIncome : uint8_t{0}};
    if (date.month >= 0 && date.month <= UINT8_MAX && date.day >= 0 && date.day <= UINT8_MAX) {
        r.month = static_cast<uint8_t>(date.month);
        r.day = static_cast<uint8_t>(date.day);
    } else {
        r.year = static_cast<int32_t>(datesAside_.size());
        r.flags |= kDateAside;
        datesAside_.push_back(date);
    }
    return r;
}

EntryRef EntryIndex::refOf(const Record& r) const {
    EntryRef ref;
    ref.serial = r.serial;
    ref.income = incomeOf(r);
    ref.date = dateOf(r);
    ref.amount = r.amount;
    ref.time = textViews_[r.time];
    ref.item = textViews_[r.item];
    ref.category = textViews_[r.category];
    ref.note = textViews_[r.note];
    ref.account = textViews_[r.account];
    ref.toAccount = textViews_[r.toAccount];
    return ref;
}

bool EntryIndex::forEachEntry(const DayRange& days,
                              const std::function<bool(const EntryRef&)>& visit) {
    if (!refresh()) return false;
    uint32_t from = 0;
    uint32_t to = static_cast<uint32_t>(records_.size());
    if (days.first) {
        const int64_t key = dayKey(*days.first);
        from = firstWhere(dayOrder_, [&](const Record& r) { return dayKey(dateOf(r)) < key; });
    }
    if (days.last) {
        const int64_t key = dayKey(*days.last);
        to = firstWhere(dayOrder_, [&](const Record& r) { return dayKey(dateOf(r)) <= key; });
    }
    for (uint32_t i = from; i < to; ++i) {
        if (!visit(refOf(records_[at(dayOrder_, i)]))) return false;
    }
    return true;
}

void EntryIndex::followOwnWrites(bool on, size_t fromEntries) {
    following_ = on;
    followFrom_ = fromEntries;
    if (on) {
        carryIfWorthIt();
    } else {
        store_.stopCarrying();
    }
}

void EntryIndex::carryIfWorthIt() {
    // A carried write waits out a clock tick (about 10 ms); reading a small ledger again costs
    // less than that, so below the threshold the next refresh simply reads.
    if (!following_) return;
    if (mark_.open != 0 && records_.size() >= followFrom_) {
        store_.carryAcrossWrites(mark_);
    } else {
        store_.stopCarrying();
    }
}

bool EntryIndex::takeOwnWrite() {
    // The store carried its mark across exactly one write since what this index knows: the one
    // it is being told of. A write it was never told of (or one the store could not carry)
    // leaves the counts apart, and the next refresh reads the file.
    const store::ReadMark& now = store_.carriedMark();
    if (mark_.open == 0 || now.open != mark_.open || now.writes != mark_.writes + 1) {
        forget();
        return false;
    }
    mark_ = now;
    return true;
}

int32_t EntryIndex::recordOf(int32_t serial) const {
    const uint32_t i = firstWhere(serialOrder_, [&](const Record& r) { return r.serial < serial; });
    if (i >= records_.size()) return -1;
    const uint32_t k = at(serialOrder_, i);
    return records_[k].serial == serial ? static_cast<int32_t>(k) : -1;
}

bool EntryIndex::setFields(Record& r, const Entry& e) {
    const std::pair<const std::string&, int32_t> texts[] = {{e.item, kItemWidth},
                                                            {e.note, kNoteWidth},
                                                            {e.category, kCategoryWidth},
                                                            {e.account, kAccountWidth},
                                                            {e.toAccount, kAccountWidth}};
    for (const auto& [text, width] : texts) {
        if (storedText(text, width).size() != text.size()) return false;
    }
    r.item = intern(e.item);
    r.note = intern(e.note);
    r.category = intern(e.category);
    r.account = intern(e.account);
    r.toAccount = intern(e.toAccount);
    r.amount = e.amount;
    return true;
}

void EntryIndex::entryAdded(const Entry& added) {
    if (!takeOwnWrite()) return;
    try {
        Record r = recordOf(added.income, added.date, added.serial, added.amount);
        if (added.serial <= 0 || storedText(added.time, kTimeWidth).size() != added.time.size() ||
            !setFields(r, added)) {
            forget();
            return;
        }
        r.time = intern(added.time);
        const auto n = static_cast<uint32_t>(records_.size());
        // Before the record joins: an empty order stands for store order over the records so
        // far, which the new one may or may not continue.
        auto insertInto = [&](std::vector<uint32_t>& order, auto less) {
            const bool last = n == 0 || !less(n, at(order, n - 1));
            if (order.empty() && last) return;
            if (order.empty()) {
                order.resize(n);
                for (uint32_t i = 0; i < n; ++i) order[i] = i;
            }
            auto place = std::upper_bound(order.begin(), order.end(), n,
                                          [&](uint32_t a, uint32_t b) { return less(a, b); });
            order.insert(place, n);
        };
        // The append's place is past every record of the file, marked ones included.
        if (!positions_.empty() || fileRecords_ != static_cast<int32_t>(n)) {
            if (positions_.empty()) {
                positions_.resize(n);
                for (uint32_t i = 0; i < n; ++i) positions_[i] = static_cast<int32_t>(i);
            }
            positions_.push_back(fileRecords_);
        }
        records_.push_back(r);
        insertInto(dayOrder_, [&](uint32_t a, uint32_t b) { return dayBefore(a, b); });
        insertInto(serialOrder_, [&](uint32_t a, uint32_t b) { return serialBefore(a, b); });
        ++fileRecords_;
    } catch (const std::bad_alloc&) {
        clear();
        forget();
    }
}

void EntryIndex::entryChanged(const Entry& before, const Entry& after) {
    if (!takeOwnWrite()) return;
    const int32_t k = recordOf(before.serial);
    try {
        if (k < 0 || !setFields(records_[static_cast<size_t>(k)], after)) forget();
    } catch (const std::bad_alloc&) {
        clear();
        forget();
    }
}

void EntryIndex::entryDeleted(const Entry& removed) {
    if (!takeOwnWrite()) return;
    const int32_t k = recordOf(removed.serial);
    if (k < 0) {
        forget();
        return;
    }
    const auto gone = static_cast<uint32_t>(k);
    records_.erase(records_.begin() + k);
    for (std::vector<uint32_t>* order : {&dayOrder_, &serialOrder_}) {
        std::erase(*order, gone);
        for (uint32_t& i : *order) i -= i > gone ? 1 : 0;
    }
    // The purge removed every marked record, this one and any a broken delete left, and closed
    // the gaps in store order.
    positions_.clear();
    fileRecords_ = static_cast<int32_t>(records_.size());
}

int32_t EntryIndex::positionOf(int32_t serial) const {
    const uint32_t i = firstWhere(serialOrder_, [&](const Record& r) { return r.serial < serial; });
    if (i >= records_.size()) return -1;
    const uint32_t k = at(serialOrder_, i);
    return records_[k].serial == serial ? positionAt(k) : -1;
}

}  // namespace ledger
