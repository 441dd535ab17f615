#include "ledger/writer/entry_writer.h"

#include <new>
#include <optional>

#include "ledger/entries/entry_match.h"
#include "ledger/index/entry_index.h"

namespace ledger {

namespace {

using store::Status;

Status lastError() { return static_cast<Status>(store::RecordStore::lastError()); }

// The entry the store's cursor is on, read field by field (the store holds the ledger's fields).
Entry currentEntry(store::RecordStore& s) {
    namespace f = entry_fields;
    Entry e;
    e.income = s.readField(f::kKind).asBool();
    e.date = {static_cast<int32_t>(s.readField(f::kYear).integer),
              static_cast<int32_t>(s.readField(f::kMonth).integer),
              static_cast<int32_t>(s.readField(f::kDay).integer)};
    e.time = s.readField(f::kTime).text;
    e.item = s.readField(f::kItem).text;
    e.amount = s.readField(f::kAmount).asFloat();
    e.note = s.readField(f::kNote).text;
    e.category = s.readField(f::kCategory).text;
    e.serial = s.currentSerial();
    e.account = s.readField(f::kAccount).text;
    e.toAccount = s.readField(f::kToAccount).text;
    return e;
}

}  // namespace

bool EntryWriter::locate(int32_t serial) {
    if (serial <= 0 || !holdsEntries(ledger_)) return false;
    // Where the entries in memory last saw the record is tried first; a record moved since (by
    // another instance's purge) is walked for.
    if (hints_) {
        const int32_t hint = hints_->positionOf(serial);
        if (hint >= 0 && ledger_.goTo(hint + 1) && ledger_.currentSerial() == serial) return true;
    }
    int32_t found = -1;
    readEntries(ledger_, [&](const EntryView& entry) {
        if (entry.serial() != serial) return true;
        found = entry.index();
        return false;
    });
    // Another instance may purge in between and move the records.
    return found >= 0 && ledger_.goTo(found + 1) && ledger_.currentSerial() == serial;
}

Status EntryWriter::add(Entry& e) {
    if (!holdsEntries(ledger_)) return Status::NotOpen;
    const int32_t serial = appendEntry(ledger_, e);
    if (serial == 0) return lastError();
    e.serial = serial;
    feed_.added(e);
    return Status::Ok;
}

Status EntryWriter::change(const Entry& before, Entry& after, bool exact) {
    if (!holdsEntries(ledger_)) return Status::NotOpen;
    Entry stored;
    if (exact) {
        const int32_t index = findExact(ledger_, before);
        if (index < 0 || !ledger_.goTo(index + 1) || ledger_.currentSerial() != before.serial) {
            return Status::NoCurrentRecord;
        }
        stored = before;
    } else {
        if (!locate(before.serial)) return Status::NoCurrentRecord;
        // What the record holds now, not what the caller last showed: the feed is told the
        // entry as it really was.
        stored = currentEntry(ledger_);
        if (stored.serial != before.serial) return Status::NoCurrentRecord;
    }
    Entry changed = stored;
    changed.item = after.item;
    changed.amount = after.amount;
    changed.note = after.note;
    changed.category = after.category;
    // The accounts when `after` names them: a change from a page that shows none keeps them. A
    // transfer stays a transfer and an income or expense stays one. An exact change (an undo)
    // puts back the entry as it was stored, an empty account (现金's) included.
    if (exact || !after.account.empty()) changed.account = after.account;
    if (stored.isTransfer() && after.isTransfer()) changed.toAccount = after.toAccount;
    Status failure = Status::Ok;
    if (!rewriteEntry(ledger_, before.serial, changed, &failure)) return failure;
    feed_.changed(stored, changed);
    after = std::move(changed);
    return Status::Ok;
}

BinFailure EntryWriter::remove(const Entry& e, const std::string& deletedAt,
                               const std::function<bool(Status why)>& withoutCopy) {
    const BinFailure f = moveToBin(ledger_, bin_, e, deletedAt, withoutCopy);
    if (f.status == Status::Ok) feed_.deleted(e);
    return f;
}

BinFailure EntryWriter::removeMany(const std::vector<Entry>& entries, const std::string& deletedAt,
                                   const std::function<bool(Status why)>& withoutCopy,
                                   const std::string& step) {
    if (entries.empty()) return {};
    const BinFailure f = moveManyToBin(ledger_, bin_, entries, deletedAt, withoutCopy);
    if (f.status != Status::Ok) return f;
    const EntryChanges::Batch batch(&feed_, step);
    for (const Entry& e : entries) feed_.deleted(e);
    return f;
}

Status EntryWriter::restore(Entry& e, int32_t binSerial, const std::string& deletedAt) {
    int32_t serial = 0;
    const Status s = restoreFromBin(ledger_, bin_, e, binSerial, deletedAt, serial);
    if (s != Status::Ok) return s;
    e.serial = serial;
    feed_.added(e);
    return Status::Ok;
}

Status EntryWriter::appendBatch(std::vector<Entry>& entries) {
    if (!holdsEntries(ledger_)) return Status::NotOpen;
    std::vector<int32_t> serials;
    try {
        std::vector<std::vector<store::StoreValue>> rows;
        rows.reserve(entries.size());
        for (const Entry& e : entries) rows.push_back(entryValues(e));
        if (!ledger_.appendRecords(rows, &serials)) return lastError();
    } catch (const std::bad_alloc&) {
        return Status::NoMemory;
    }
    for (size_t i = 0; i < entries.size(); ++i) entries[i].serial = serials[i];
    return Status::Ok;
}

Status EntryWriter::addMany(std::vector<Entry>& entries, const std::string& step) {
    if (entries.empty()) return Status::Ok;
    if (Status s = appendBatch(entries); s != Status::Ok) return s;
    const EntryChanges::Batch batch(&feed_, step);
    for (const Entry& e : entries) feed_.added(e);
    return Status::Ok;
}

Status EntryWriter::restoreMany(std::vector<FromBin>& entries, const std::string& step) {
    if (entries.empty()) return Status::Ok;
    if (!holdsEntries(ledger_)) return Status::NotOpen;
    // Each bin record's time is emptied first: a crash from here on leaves records the next
    // start resolves (a copy of a live entry goes, any other gets its time back).
    std::vector<int32_t> binSerials;
    for (const FromBin& b : entries) {
        if (b.binSerial != 0) binSerials.push_back(b.binSerial);
    }
    auto giveTimesBack = [&](size_t upTo) {
        for (size_t i = 0; i < upTo; ++i) {
            if (entries[i].binSerial != 0) bin_->stamp(entries[i].binSerial, entries[i].deletedAt);
        }
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].binSerial == 0) continue;
        if (bin_ == nullptr) return Status::NotOpen;
        if (Status s = bin_->beginRestore(entries[i].binSerial); s != Status::Ok) {
            giveTimesBack(i);
            return s;
        }
    }
    std::vector<Entry> back;
    back.reserve(entries.size());
    for (const FromBin& b : entries) back.push_back(b.entry);
    if (Status s = appendBatch(back); s != Status::Ok) {
        giveTimesBack(entries.size());
        return s;
    }
    // In the ledger now: the bin's copies go. One that stays (a failed purge) is a copy of a
    // live entry, which the next start removes.
    if (bin_ && !binSerials.empty()) bin_->removeMany(binSerials);
    const EntryChanges::Batch batch(&feed_, step);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].entry.serial = back[i].serial;
        feed_.added(entries[i].entry);
    }
    return Status::Ok;
}

}  // namespace ledger
