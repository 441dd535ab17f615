#include "ledger/safety/recycle_bin.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_map>

#include "ledger/entries/entry_match.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"
#include "store/coding.h"
#include "store/format.h"
#include "store/whole_file.h"

namespace ledger {

namespace {

namespace fmt = store::format;
using store::Status;

constexpr char kDeletedAtName[] = "\xc9\xbe\xb3\xfd\xca\xb1\xbc\xe4";  // 删除时间
constexpr int32_t kBinRecordLength = kLedgerRecordLength + kDeletedAtWidth;
constexpr char kBinFile[] = "\xbb\xd8\xca\xd5\xd5\xbe\xce\xc4\xbc\xfe\x20";    // "回收站文件 "
constexpr char kCannotUse[] = "\x20\xce\xde\xb7\xa8\xca\xb9\xd3\xc3\xa3\xa8";  // " 无法使用（"
// ），是否不保留副本直接删除？
constexpr char kDeleteWithoutCopy[] =
    "\xa3\xa9\xa3\xac\xca\xc7\xb7\xf1\xb2\xbb\xb1\xa3\xc1\xf4\xb8\xb1\xb1\xbe\xd6\xb1\xbd\xd3\xc9"
    "\xbe\xb3\xfd\xa3\xbf";

store::OpenPolicy binOpenPolicy() {
    store::OpenPolicy p = ledgerOpenPolicy();
    p.fields.push_back({fmt::kText, kLedgerRecordLength, kDeletedAtWidth});
    return p;
}

Status lastError() { return static_cast<Status>(store::RecordStore::lastError()); }

}  // namespace

store::OpenPolicy nineFieldBinPolicy() {
    store::OpenPolicy p = nineFieldOpenPolicy();
    p.fields.push_back({fmt::kText, kNineFieldRecordLength, kDeletedAtWidth});
    return p;
}

std::string binUnusableQuestion(const std::string& binPath, Status why) {
    return kBinFile + utf8ToGbk(binPath).value_or(binPath) + kCannotUse + failureReason(why) +
           kDeleteWithoutCopy;
}

std::string emptyRecycleDatabase() {
    // The ledger's empty database already lays out the first eleven fields; the twelfth descriptor
    // follows theirs and the record grows by its width.
    const std::string ledger = emptyLedgerDatabase();
    std::string bytes = ledger;
    bytes.resize(static_cast<size_t>(fmt::dataStart(kFieldCount + 1)), '\0');
    const int64_t d = fmt::kDescriptorsOffset + fmt::kDescriptorSize * kFieldCount;
    std::memcpy(&bytes[d + fmt::kNameOffset], kDeletedAtName, std::strlen(kDeletedAtName));
    store::coding::encodeU32(&bytes[d + fmt::kTypeOffset], fmt::kText);
    store::coding::encodeU32(&bytes[d + fmt::kFieldOffsetOffset], kLedgerRecordLength);
    store::coding::encodeU32(&bytes[d + fmt::kWidthOffset], kDeletedAtWidth);
    store::coding::encodeU32(&bytes[fmt::kFieldCountOffset], kFieldCount + 1);
    store::coding::encodeU32(&bytes[fmt::kRecordLengthOffset], kBinRecordLength);
    return bytes;
}

std::string deletedAtText(const DateTime& t) {
    return dateText(t.date.year, t.date.month, t.date.day) + hourMinuteText(t.hour, t.minute);
}

RecycleBin::RecycleBin(std::shared_ptr<store::FileAccess> files, std::string path)
    : files_(std::move(files)), path_(std::move(path)), store_(files_) {}

RecycleBin::~RecycleBin() { store_.close(); }

void RecycleBin::setPath(std::string path) {
    store_.close();
    path_ = std::move(path);
}

Status RecycleBin::lastStatus() const { return lastError(); }

Status RecycleBin::open() {
    if (store_.isOpen()) return Status::Ok;
    store::PathInfo info;
    Status s = files_->stat(path_, info);
    if (s != Status::Ok) return s;
    if (info.kind == store::PathKind::Missing) {
        s = store::createWholeFile(*files_, path_, emptyRecycleDatabase());
        // Another instance may have created it meanwhile: then that one is opened.
        if (s != Status::Ok && s != Status::AccessDenied) return s;
    }
    if (!store_.open(path_, binOpenPolicy())) return lastError();
    return Status::Ok;
}

Status RecycleBin::keep(const Entry& e, int32_t& binSerial) {
    binSerial = 0;
    if (Status s = open(); s != Status::Ok) return s;
    std::vector<store::StoreValue> values = entryValues(e);
    values.push_back(store::StoreValue::ofText(""));
    if (!store_.appendRecord(values, &binSerial)) return lastError();
    return Status::Ok;
}

Status RecycleBin::keepMany(const std::vector<Entry>& entries, std::vector<int32_t>& binSerials) {
    binSerials.clear();
    if (Status s = open(); s != Status::Ok) return s;
    std::vector<std::vector<store::StoreValue>> rows;
    rows.reserve(entries.size());
    for (const Entry& e : entries) {
        rows.push_back(entryValues(e));
        rows.back().push_back(store::StoreValue::ofText(""));
    }
    if (!store_.appendRecords(rows, &binSerials)) return lastError();
    return Status::Ok;
}

Status RecycleBin::goToSerial(int32_t binSerial) {
    // A stamp right after its keep finds the cursor on the record already.
    if (store_.currentSerial() == binSerial) return Status::Ok;
    int32_t index = -1;
    if (!readEntries(store_, [&](const EntryView& r) {
            if (r.serial() != binSerial) return true;
            index = r.index();
            return false;
        })) {
        return lastError();
    }
    if (index < 0) return Status::NoCurrentRecord;
    if (!store_.goTo(index + 1)) return lastError();
    return Status::Ok;
}

Status RecycleBin::stamp(int32_t binSerial, const std::string& deletedAt) {
    if (Status s = open(); s != Status::Ok) return s;
    if (Status s = goToSerial(binSerial); s != Status::Ok) return s;
    if (!store_.writeFieldIf(kDeletedAtField, store::StoreValue::ofText(deletedAt), binSerial)) {
        return lastError();
    }
    return Status::Ok;
}

Status RecycleBin::stampMany(const std::vector<int32_t>& binSerials, const std::string& deletedAt) {
    if (binSerials.empty()) return Status::Ok;
    if (Status s = open(); s != Status::Ok) return s;
    const std::set<int32_t> wanted(binSerials.begin(), binSerials.end());
    std::vector<std::pair<int32_t, int32_t>> found;  // position and serial
    if (!readEntries(store_, [&](const EntryView& r) {
            if (wanted.count(r.serial()) != 0) found.emplace_back(r.index(), r.serial());
            return true;
        })) {
        return lastError();
    }
    const store::RecordStore::WriteGroup group(store_);
    for (const auto& [position, serial] : found) {
        // Writes do not move records; another instance's purge may, which the serial check finds.
        if (!store_.goTo(position + 1)) return lastError();
        if (!store_.writeFieldIf(kDeletedAtField, store::StoreValue::ofText(deletedAt), serial)) {
            return lastError();
        }
    }
    return Status::Ok;
}

Status RecycleBin::beginRestore(int32_t binSerial) { return stamp(binSerial, std::string()); }

Status RecycleBin::remove(int32_t binSerial) {
    if (Status s = open(); s != Status::Ok) return s;
    Status s = goToSerial(binSerial);
    if (s == Status::NoCurrentRecord) return Status::Ok;
    if (s != Status::Ok) return s;
    const store::RecordStore::WriteGroup group(store_);
    if (!store_.markDeletedIf(binSerial)) return lastError();
    // Once marked the record is gone for every walk; a purge that fails is finished by the next
    // open.
    store_.purgeDeleted();
    return Status::Ok;
}

Status RecycleBin::removeMany(const std::vector<int32_t>& binSerials) {
    if (binSerials.empty()) return Status::Ok;
    if (Status s = open(); s != Status::Ok) return s;
    if (!store_.deleteRecords(binSerials, store::RecordStore::Missing::Skip)) return lastError();
    return Status::Ok;
}

Status RecycleBin::list(std::vector<BinEntry>& out) {
    out.clear();
    if (Status s = open(); s != Status::Ok) return s;
    const int fields[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, kDeletedAtField};
    const bool ok = store_.readRecords(fields, [&](const store::RecordView& r) {
        if (!r.isDeleted())
            out.push_back({EntryView(r).entry(), std::string(r.text(kDeletedAtField))});
        return true;
    });
    if (!ok) {
        out.clear();
        return lastError();
    }
    // Appended in deletion order, so the newest is last in the file.
    std::reverse(out.begin(), out.end());
    return Status::Ok;
}

int32_t RecycleBin::findCopy(const Entry& e) {
    if (open() != Status::Ok) return 0;
    int32_t found = 0;
    if (!readEntries(store_, [&](const EntryView& r) {
            if (sameFields(r, e)) found = r.serial();
            return true;
        })) {
        return 0;
    }
    return found;
}

namespace {

// The eleven fields as the store holds them, as one key.
std::string fieldsKey(bool income, int64_t year, int64_t month, int64_t day, std::string_view time,
                      std::string_view item, float amount, std::string_view note,
                      std::string_view category, std::string_view account,
                      std::string_view toAccount) {
    std::string k;
    const int64_t numbers[3] = {year, month, day};
    k.push_back(income ? '1' : '0');
    k.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    k.append(reinterpret_cast<const char*>(&amount), sizeof amount);
    for (std::string_view t : {time, item, note, category, account, toAccount}) {
        k.append(t);
        k.push_back('\0');  // a stored text holds no NUL, so one text cannot run into the next
    }
    return k;
}

}  // namespace

std::vector<int32_t> RecycleBin::findCopies(const std::vector<Entry>& entries) {
    std::vector<int32_t> found(entries.size(), 0);
    if (entries.empty() || open() != Status::Ok) return found;
    std::unordered_map<std::string, std::vector<size_t>> wanted;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        wanted[fieldsKey(e.income, e.date.year, e.date.month, e.date.day,
                         storedText(e.time, kTimeWidth), storedText(e.item, kItemWidth), e.amount,
                         storedText(e.note, kNoteWidth), storedText(e.category, kCategoryWidth),
                         storedText(e.account, kAccountWidth),
                         storedText(e.toAccount, kAccountWidth))]
            .push_back(i);
    }
    // Every copy in file order; the newest ones are the last.
    std::unordered_map<std::string, std::vector<int32_t>> copies;
    if (!readEntries(store_, [&](const EntryView& r) {
            std::string k =
                fieldsKey(r.income(), r.year(), r.month(), r.day(), r.time(), r.item(), r.amount(),
                          r.note(), r.category(), r.account(), r.toAccount());
            if (wanted.count(k) != 0) copies[std::move(k)].push_back(r.serial());
            return true;
        })) {
        return found;
    }
    for (auto& [k, at] : wanted) {
        auto it = copies.find(k);
        if (it == copies.end()) continue;
        std::vector<int32_t>& serials = it->second;
        for (size_t i : at) {
            if (serials.empty()) break;
            found[i] = serials.back();
            serials.pop_back();
        }
    }
    return found;
}

Status RecycleBin::clear() {
    if (Status s = open(); s != Status::Ok) return s;
    std::vector<int32_t> all;
    if (!readEntries(store_, [&](const EntryView& r) {
            all.push_back(r.serial());
            return true;
        })) {
        return lastError();
    }
    return removeMany(all);
}

Status RecycleBin::resolveCutMoves(store::RecordStore& ledger, const std::string& now) {
    store::PathInfo info;
    if (files_->stat(path_, info) != Status::Ok || info.kind == store::PathKind::Missing) {
        return Status::Ok;
    }
    if (Status s = open(); s != Status::Ok) return s;
    std::vector<std::pair<int32_t, std::string>> cut;  // bin serial and the entry's fields
    const int fields[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, kDeletedAtField};
    if (!store_.readRecords(fields, [&](const store::RecordView& r) {
            if (r.isDeleted() || !r.text(kDeletedAtField).empty()) return true;
            const EntryView e(r);
            cut.emplace_back(e.serial(), fieldsKey(e.income(), e.year(), e.month(), e.day(),
                                                   e.time(), e.item(), e.amount(), e.note(),
                                                   e.category(), e.account(), e.toAccount()));
            return true;
        })) {
        return lastError();
    }
    if (cut.empty()) return Status::Ok;
    // One walk of the ledger for all of them (an import's undo cut short leaves thousands): each
    // live entry vouches for one bin record of its fields.
    std::unordered_map<std::string, int> live;
    for (const auto& [serial, key] : cut) live.emplace(key, 0);
    if (!readEntries(ledger, [&](const EntryView& r) {
            auto it = live.find(fieldsKey(r.income(), r.year(), r.month(), r.day(), r.time(),
                                          r.item(), r.amount(), r.note(), r.category(), r.account(),
                                          r.toAccount()));
            if (it != live.end()) ++it->second;
            return true;
        })) {
        return lastError();
    }
    std::vector<int32_t> copies, gone;
    for (const auto& [serial, key] : cut) {
        int& held = live[key];
        if (held > 0) {
            --held;
            copies.push_back(serial);
        } else {
            gone.push_back(serial);
        }
    }
    if (Status s = removeMany(copies); s != Status::Ok) return s;
    return stampMany(gone, now);
}

BinFailure moveToBin(store::RecordStore& ledger, RecycleBin* bin, const Entry& e,
                     const std::string& deletedAt,
                     const std::function<bool(store::Status why)>& withoutCopy) {
    int32_t binSerial = 0;
    if (bin) {
        const Status kept = bin->keep(e, binSerial);
        if (kept != Status::Ok && !(withoutCopy && withoutCopy(kept))) return {kept, true};
    }
    const int32_t index = findExact(ledger, e);
    bool marked = false;
    {
        // The mark and its purge are one change: a carried read mark waits out the clock's tick
        // once for both.
        const store::RecordStore::WriteGroup group(ledger);
        // Another instance may purge between the walk and the mark and move the records; the
        // mark checks the serial again under the record's lock.
        marked = index >= 0 && ledger.goTo(index + 1) && ledger.currentSerial() == e.serial &&
                 ledger.markDeletedIf(e.serial);
        // Once marked, the record is gone for every walk, even if the purge fails; the next
        // open purges it.
        if (marked) ledger.purgeDeleted();
    }
    if (!marked) {
        const Status why = index < 0 ? Status::NoCurrentRecord : lastError();
        // The entry stays in the ledger, so its copy must not stay in the bin.
        if (binSerial != 0) bin->remove(binSerial);
        return {why, false};
    }
    // A failed stamp leaves the time empty; the next start stamps it, as the entry is not live.
    if (binSerial != 0) bin->stamp(binSerial, deletedAt);
    return {};
}

BinFailure moveManyToBin(store::RecordStore& ledger, RecycleBin* bin,
                         const std::vector<Entry>& entries, const std::string& deletedAt,
                         const std::function<bool(store::Status why)>& withoutCopy) {
    if (entries.empty()) return {};
    std::vector<int32_t> binSerials;
    if (bin) {
        const Status kept = bin->keepMany(entries, binSerials);
        if (kept != Status::Ok && !(withoutCopy && withoutCopy(kept))) return {kept, true};
    }
    std::unordered_map<int32_t, const Entry*> bySerial;
    std::vector<int32_t> serials;
    for (const Entry& e : entries) {
        bySerial.emplace(e.serial, &e);
        serials.push_back(e.serial);
    }
    // Each record is checked under the same lock as its mark: another instance may have changed
    // or moved it since the caller looked.
    const bool deleted = ledger.deleteRecords(
        serials, store::RecordStore::Missing::Refuse, [&](const store::RecordView& r) {
            auto it = bySerial.find(r.serial());
            return it != bySerial.end() && sameFields(EntryView(r), *it->second);
        });
    if (!deleted) {
        const Status why = lastError();
        // The entries stay in the ledger, so their copies must not stay in the bin.
        if (!binSerials.empty()) bin->removeMany(binSerials);
        return {why, false};
    }
    // A failed stamp leaves times empty; the next start stamps them, as the entries are not live.
    if (!binSerials.empty()) bin->stampMany(binSerials, deletedAt);
    return {};
}

Status restoreFromBin(store::RecordStore& ledger, RecycleBin* bin, const Entry& e,
                      int32_t binSerial, const std::string& deletedAt, int32_t& serial) {
    serial = 0;
    if (binSerial != 0) {
        if (Status s = bin->beginRestore(binSerial); s != Status::Ok) return s;
    }
    serial = appendEntry(ledger, e);
    if (serial == 0) {
        const Status why = holdsEntries(ledger) ? lastError() : Status::NotOpen;
        // Not in the ledger: the bin keeps it, with a time again.
        if (binSerial != 0) bin->stamp(binSerial, deletedAt);
        return why;
    }
    if (binSerial != 0) bin->remove(binSerial);
    return Status::Ok;
}

}  // namespace ledger
