#pragma once

// The recycle bin: Recycle.edb beside Database.edb, a database of the same store format whose
// records hold the ledger's eleven fields and a twelfth, 删除时间 (Text, 20 bytes), the date-time
// text of the deletion ("2026年12月11日14时35分"). Every entry leaves the ledger through the bin
// and comes back from it, so an entry is always in at least one of the two files:
//
// - A delete appends the entry to the bin with an empty deletion time (flushed), deletes it from
//   the ledger, and only then writes the time.
// - A restore first empties the bin record's time, appends the entry to the ledger, and only then
//   removes the bin record.
//
// So a bin record with an empty time is a move that was cut short. The next start resolves it
// (resolveCutMoves): when a live ledger entry has all eleven of its fields, the bin record is a
// copy and is removed (the entry stays in the ledger); otherwise the entry left the ledger and
// the record gets the start's time. Nothing is ever removed that is not a copy of a live entry.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ledger/entries/entry.h"
#include "store/file_access.h"
#include "store/record_store.h"
#include "store/status.h"

namespace ledger {

inline constexpr char kRecycleFile[] = "Recycle.edb";
inline constexpr int kDeletedAtField = 12;
inline constexpr int32_t kDeletedAtWidth = 20;

// The bin's table before entries had accounts: the ledger's nine fields, then 删除时间 at
// offset 299. Converted as the ledger is (ledger_convert.h).
store::OpenPolicy nineFieldBinPolicy();

// The bytes of an empty bin (the ledger's empty database with the tenth field declared).
std::string emptyRecycleDatabase();

// One entry in the bin: its eleven fields (entry.serial is the bin record's serial) and when it
// was deleted.
struct BinEntry {
    Entry entry;
    std::string deletedAt;
};

class RecycleBin {
  public:
    RecycleBin(std::shared_ptr<store::FileAccess> files, std::string path);
    ~RecycleBin();

    const std::string& path() const { return path_; }
    // Closes the bin and works on the file at `path` from the next call on (the ledger moved).
    void setPath(std::string path);

    // Opens the bin, first creating an empty one when no file is there. Ok, or why it cannot be
    // used: a damaged or foreign file is left exactly as it is (NotADatabase and the like).
    store::Status open();

    // Appends `e` with an empty deletion time, flushed; `binSerial` receives the record's serial.
    store::Status keep(const Entry& e, int32_t& binSerial);
    // Appends every entry of `entries` with an empty deletion time as one batch: all of them or
    // none. `binSerials` receives their serials, one per entry.
    store::Status keepMany(const std::vector<Entry>& entries, std::vector<int32_t>& binSerials);
    // Writes the deletion time of the record `binSerial` once the ledger's delete is done.
    store::Status stamp(int32_t binSerial, const std::string& deletedAt);
    // stamp for each of `binSerials`, with one walk to find them; the first failure ends it.
    store::Status stampMany(const std::vector<int32_t>& binSerials, const std::string& deletedAt);
    // Removes the record `binSerial` (a restore's last step, a delete that did not happen, or
    // 彻底删除). A record that is gone already is a success.
    store::Status remove(int32_t binSerial);
    // Removes the records of `binSerials` with one walk, one write and one purge (a restore of
    // several). Records that are gone already are a success.
    store::Status removeMany(const std::vector<int32_t>& binSerials);
    // Empties the deletion time of `binSerial`: the first step of a restore.
    store::Status beginRestore(int32_t binSerial);
    // Every entry in the bin, newest first.
    store::Status list(std::vector<BinEntry>& out);
    // The newest record whose eleven fields equal `e`'s; 0 when there is none or the bin cannot be
    // read.
    int32_t findCopy(const Entry& e);
    // findCopy for each of `entries` with one walk: the newest copies, no bin record given to two
    // entries; 0 for an entry without one (or all 0 when the bin cannot be read).
    std::vector<int32_t> findCopies(const std::vector<Entry>& entries);
    // Removes every record (清空).
    store::Status clear();

    // The start's repair of moves cut short, described above; `now` is the deletion time given
    // to records whose entry left the ledger. A bin that is missing or cannot be opened is left
    // alone.
    store::Status resolveCutMoves(store::RecordStore& ledger, const std::string& now);

  private:
    store::Status lastStatus() const;
    store::Status goToSerial(int32_t binSerial);

    std::shared_ptr<store::FileAccess> files_;
    std::string path_;
    store::RecordStore store_;
};

// The question a delete asks when the bin cannot be written: 回收站文件 <path> 无法使用（<why>），
// 是否不保留副本直接删除？ (GBK; the path as the file system names it, converted when it can be).
std::string binUnusableQuestion(const std::string& binPath, store::Status why);

// The deletion time text of `t`: "2026年12月11日14时35分".
std::string deletedAtText(const DateTime& t);

// Moves the live ledger record that holds `e` exactly (serial and fields) into the bin: keep,
// mark the ledger record deleted and purge, stamp. When the bin cannot be written, `withoutCopy`
// decides, told why (asked only then): true deletes without keeping a copy; without a bin nothing
// is kept and nothing asked. Returns Ok once the entry is out of the ledger; on any failure the
// ledger keeps the entry and no bin copy is left behind. A record that is gone or holds other
// fields now: NoCurrentRecord.
struct BinFailure {
    store::Status status = store::Status::Ok;
    bool inBin = false;  // the failure was the bin's, not the ledger's
};
BinFailure moveToBin(store::RecordStore& ledger, RecycleBin* bin, const Entry& e,
                     const std::string& deletedAt,
                     const std::function<bool(store::Status why)>& withoutCopy);

// As moveToBin for several entries as one change (the undo of an import): the bin keeps them all
// as one batch, the ledger's records are marked with one write and purged, then the times are
// written. A crash at any write leaves every entry in the ledger (the bin's copies of live
// entries are removed at the next start) or every entry out of it and in the bin. When any of
// them is gone or holds other fields now, nothing is deleted: NoCurrentRecord.
BinFailure moveManyToBin(store::RecordStore& ledger, RecycleBin* bin,
                         const std::vector<Entry>& entries, const std::string& deletedAt,
                         const std::function<bool(store::Status why)>& withoutCopy);

// Puts the bin record `binSerial` holding `e` back into the ledger (a new serial, returned in
// `serial`) and removes it from the bin. With `binSerial` 0 only the append is done. When the
// append fails the bin record keeps the entry, with `deletedAt` as its time again.
store::Status restoreFromBin(store::RecordStore& ledger, RecycleBin* bin, const Entry& e,
                             int32_t binSerial, const std::string& deletedAt, int32_t& serial);

}  // namespace ledger
