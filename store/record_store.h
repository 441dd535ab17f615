#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/coding.h"
#include "store/field_codec.h"
#include "store/file_access.h"
#include "store/format.h"
#include "store/open_policy.h"
#include "store/status.h"
#include "store/store_value.h"
#include "store/whole_file.h"

// Words of the write path, defined once:
// - read mark: what one batch read of every record saw, the open it read through and the file's
//   stamp under the read's lock (ReadMark). It vouches that the file is unchanged while the
//   file's stamp still equals it (unchangedSince).
// - racy: a stamp taken within the file system's time stamp granularity of the file's last
//   write; another write in the same tick could leave it unchanged, so it vouches for nothing.
// - carried mark: the store's own copy of a read mark, kept vouching across this open's own
//   writes (each made under the whole-file lock while the mark still holds, the clock's tick
//   waited out afterwards). The store owns it and hands it out (carriedMark); nobody else writes
//   into it. Its `writes` counts the own writes carried since the read.
// - write group: several writes that make one change (a save's fields, a mark and its purge),
//   carried as one write: one lock, one check, one wait for the clock's tick.
// - batch append: many records written and flushed, then the count raised once and flushed
//   (appendRecords), so a crash leaves all of them counted or none.
// - batch delete: many records marked with one write, then purged (deleteRecords), so a crash
//   leaves all of them marked, for the next open to purge, or none.

namespace store {

// One record as the batch read hands it to its visitor. Valid only during the visit.
class RecordView {
  public:
    int32_t index() const { return index_; }  // 0-based position in store order
    // Positive for a live record, negated when marked deleted.
    int32_t serial() const { return coding::decodeI32(bytes_ + format::kSerialOffset); }
    bool isDeleted() const { return serial() < 0; }
    // The field at 1-based position p decoded by its type, as readField would return it.
    StoreValue field(int p) const;
    // Cheap typed reads of field p (no allocation): integers and Bool as int64, Float and Double
    // as the widened real, Text as the bytes up to the first NUL.
    int64_t integer(int p) const {
        const FieldSlot* f = slot(p);
        if (f && f->kind == FieldSlot::kInt32) return coding::decodeI32(bytes_ + f->offset);
        if (f && f->kind == FieldSlot::kBool) return bytes_[f->offset] != 0 ? 1 : 0;
        return anyInteger(p);
    }
    double real(int p) const {
        const FieldSlot* f = slot(p);
        return f && f->kind == FieldSlot::kFloat32 ? coding::decodeFloat(bytes_ + f->offset)
                                                   : anyReal(p);
    }
    std::string_view text(int p) const;
    // Whether text(p) is exactly `text`, without measuring the stored text first: the cheap
    // check of a reader that already holds what the record held before.
    bool textIs(int p, std::string_view text) const {
        const FieldSlot* f = slot(p);
        if (f == nullptr || f->kind != FieldSlot::kText) return text == this->text(p);
        const auto width = static_cast<size_t>(f->width);
        const unsigned char* at = bytes_ + f->offset;
        // The stored text ends at its first NUL or at the field's end; `text` holds no NUL when
        // the stored bytes it equals hold none.
        if (text.size() > width || (text.size() < width && at[text.size()] != 0)) return false;
        // Eight bytes at a time while they last: equal, and none of them a NUL.
        size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            uint64_t stored, wanted;
            std::memcpy(&stored, at + i, 8);
            std::memcpy(&wanted, text.data() + i, 8);
            constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
            if (stored != wanted || ((stored - kOnes) & ~stored & kHighs) != 0) return false;
        }
        for (; i < text.size(); ++i) {
            if (at[i] != static_cast<unsigned char>(text[i]) || at[i] == 0) return false;
        }
        return true;
    }

  private:
    friend class RecordStore;
    const FieldSlot* slot(int p) const {
        return p >= 1 && p <= static_cast<int>(layout_->places.size())
                   ? &layout_->places[static_cast<size_t>(p - 1)]
                   : nullptr;
    }
    int64_t anyInteger(int p) const;
    double anyReal(int p) const;
    const Field* viewed(int p) const;
    const RecordLayout* layout_ = nullptr;
    const unsigned char* bytes_ = nullptr;
    int32_t index_ = 0;
};

// What one batch read saw: the open it read through and the file's stamp, taken under the read's
// whole-file lock, so that it describes exactly the bytes that were read.
//
// The change check's rule: the file is unchanged since a read when this store is still the same
// open (a close and reopen, of the same file or one put in its place, is a change) and the open
// file's stamp (device, inode, size, modification and change times) equals the read's, the read's
// stamp not racy. A stamp is racy when its times lie within the file system's time stamp
// granularity of the moment it was taken: another write in that moment could leave every field
// as it was, so such a read is never trusted and the next check says "changed" once more, as a
// build tool re-checks a file it stamped in the same tick it was written. Every write of any
// instance, this one included, moves the times (or, within the granularity, leaves the read
// racy), so appends, purges, marks and a changed amount in place (the same size) are all seen.
//
// A mark carried across this open's own writes (carryAcrossWrites) keeps vouching for the
// file after them: each write is made under the whole-file lock, only while the mark still holds
// by the rule above, and the stamp the mark takes afterwards is read under the same lock once it
// is no longer racy (waiting a few ms for that, at most kCarryWaitMs). No other instance can
// write while the whole file is held, and any write after the lock is released falls in a later
// tick of the clock, so it moves the times. A write made while the mark did not hold, one that
// failed or was done in part, and one whose stamp stayed racy (a file system keeping whole
// seconds) drop the mark (open 0) instead, so that the next check says "changed". Whoever
// carries a mark keeps what it derived from the read current with the writes itself.
//
// Several writes that make one change (the fields of one entry, a mark and its purge) are
// grouped (WriteGroup) so that they carry the mark as one write: the whole file is taken once
// and the mark checked once before the first, every write of the group is made under that lock,
// and only after the last, when the mark held and every write succeeded, is the clock's tick
// waited out once and the new stamp taken, still under the lock. A write of the group that fails
// drops the mark and releases the whole file at once, so the group's later writes are made as
// without a mark; so do a close of the store and a change of the carried mark inside the group.
// A mark found stale at the group's start is dropped there, and the whole file released; without
// a mark (none carried, or one dropped already) a group takes no lock at all.
struct ReadMark {
    uint64_t open = 0;  // 0: nothing was read, nothing is known
    FileStamp stamp;
    // The own writes (single writes and write groups) carried since the read. Whoever keeps
    // what it derived from the read current with those writes checks that it was told of each
    // of them: a carried mark whose count ran ahead of what it applied vouches for a write it
    // never learned of.
    uint64_t writes = 0;
};

// The longest span of records deleteRecords marks with one write.
inline constexpr int64_t kOneWriteMarkBytes = int64_t{64} << 20;

// How long a carried mark's write waits at most for a stamp that is no longer racy.
inline constexpr int kCarryWaitMs = 60;

// The open database and its cursor. Not safe for overlapping calls from several threads:
// callers keep their uses apart. Failures are reported by result and lastError(), never by
// exceptions.
class RecordStore {
  public:
    explicit RecordStore(std::shared_ptr<FileAccess> files = systemFileAccess());
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Opens an existing database for reading and writing, checks its header and descriptors and
    // repairs what an interrupted append, delete or purge leaves (open_repair.h): the count is
    // made to name the whole records, uncounted whole valid records with serials of their own
    // are counted, nextSerial is raised above every serial present, and only provable copies are
    // removed. Before its first change it copies the file aside whole; lastRepair() says what it
    // did. A file that may only be read is opened read-only (nothing changed; shorter than its
    // count: BadFileSize). Opening while open on another path closes that one first; on the same
    // path (ignoring case): AlreadyOpen. A repair whose copy cannot be made fails the open with
    // the copy's failure, named in lastRepair().copyFailure; the file can still be opened with
    // OpenPolicy::readOnly.
    // On failure returns false, sets lastError(), leaves the store closed and the file unchanged
    // (a repair that fails after its copy leaves every record in the file).
    bool open(const std::string& path);
    // As open(path), with what the opener knows of the table (open_policy.h).
    bool open(const std::string& path, const OpenPolicy& policy);
    // What the last writable open changed, with the path of the copy it made first.
    const RepairReport& lastRepair() const;
    // Closes the store if `path` names it (ignoring case) or is empty; writes nothing.
    void close(const std::string& path = {});
    bool isOpen() const;

    // Records in the file, live and marked alike, read from the file each time; 0 on failure.
    int32_t recordCount();
    // Puts the cursor on the first record (position 0); reads nothing.
    void goToFirst();
    // Puts the cursor on 1-based record n, limited to the records present (0 when empty).
    bool goTo(int32_t n);
    // Moves the cursor by n, not past -1 or recordCount(); fails with -26/-25 when already past.
    bool skip(int32_t n = 1);
    // The current record's field p. No open store or no such field stops the program through the
    // fatal handler; other failures give the type's zero value and set lastError().
    StoreValue readField(int p);
    // Rewrites only field p of the current record and flushes it. On failure nothing is written
    // (or, when only the flush failed, the field may not be on disk).
    bool writeField(int p, const StoreValue& value);
    // As writeField, but only while the current record still holds `serial` (checked under the
    // record's lock, as for markDeletedIf); a record that holds another serial now is left
    // alone: false with -60.
    bool writeFieldIf(int p, const StoreValue& value, int32_t serial);
    // Appends one record built from `values` in field order; fields past the last value stay
    // zero. The record is written and flushed before the count is raised, and the count is
    // flushed before success, so a crash leaves only uncounted bytes and success means on disk. On
    // failure returns false, sets lastError(), and the count is unchanged. A file whose nextSerial
    // is INT32_MAX takes no more records (-1): no serial could follow. `serial`, when given,
    // receives the serial the record was given: once the locks are released another instance's
    // purge may move the record away from the cursor.
    bool appendRecord(const std::vector<StoreValue>& values, int32_t* serial = nullptr);
    // Appends one record per row of `rows`, in order, as one change: every record is written and
    // flushed once, then the count and nextSerial are raised once and flushed. A crash leaves all
    // of them counted or none (uncounted bytes only), and success means all are on disk. On
    // failure returns false, sets lastError(), and the count is unchanged. `serials`, when given,
    // receives the serials given, one per row (consecutive). The cursor ends on the last record.
    // An empty `rows` writes nothing and succeeds.
    bool appendRecords(const std::vector<std::vector<StoreValue>>& rows,
                       std::vector<int32_t>* serials = nullptr);
    // Marks the current record deleted (negates its serial); the cursor stays.
    bool markDeleted();
    // Marks the current record deleted only while it still holds `serial`, checked under the
    // record's lock: another instance's purge may have moved the records since this one located
    // it. A record that holds another serial now is left alone: false with -60.
    bool markDeletedIf(int32_t serial);
    // Removes every marked record, keeping the order and serials of the others; cursor 0.
    // Records move down in file order, so a cut-short purge leaves every live record at least
    // once and the old count; the next open for writing drops the lower copies. A chunk that
    // cannot be read ends the walk: moved records stay moved, the slots they left are marked
    // deleted, the count stays, and the unread records stay counted in place (-62). A failed
    // write marks the duplicate copies at once when it can (else the next open does).
    bool purgeDeleted();

    // What deleteRecords does when a serial it is given holds no live record now.
    enum class Missing { Refuse, Skip };
    // Deletes the live records of `serials` as one change: under the whole-file lock it finds
    // them with one walk, marks them all with one write (the bytes from the first to the last of
    // them written once, those between as they were) and purges. A crash leaves all of them
    // marked, which the next open purges, or none. With Missing::Refuse, a serial that no live
    // record holds, or a record that `holds` (when given) turns down, writes nothing: false with
    // NoCurrentRecord. With Missing::Skip those are passed over; `deleted` (when given) receives
    // how many were marked. Once marked the records are gone for every walk, so a failing purge
    // still succeeds (the next open finishes it). A span past kOneWriteMarkBytes is marked a
    // record at a time. Cursor 0 afterwards; nothing to delete writes nothing.
    bool deleteRecords(std::span<const int32_t> serials, Missing missing = Missing::Refuse,
                       const std::function<bool(const RecordView&)>& holds = {},
                       int32_t* deleted = nullptr);

    // The serial of the current record (negative when marked); 0 with lastError() set when there
    // is no current record.
    int32_t currentSerial();

    // Batch read for walks: hands `visit` every record in store order, under one whole-file lock,
    // reading the record area in chunks; the cursor does not move. `fields` names the 1-based
    // fields the visitor reads (each must exist, else -61). The visitor returns false to stop
    // early. It runs while the whole file is locked, so it must not call back into the store or
    // process window events (another instance's operations wait meanwhile, up to 2000 ms). On a
    // failure the records read so far have been visited; returns false with lastError() set.
    bool readRecords(std::span<const int> fields,
                     const std::function<bool(const RecordView&)>& visit);
    // As readRecords, and `mark` receives what the read saw when it read every record; a read
    // that stopped early or failed leaves it empty (open 0).
    bool readRecords(std::span<const int> fields,
                     const std::function<bool(const RecordView&)>& visit, ReadMark& mark);
    // Whether the file is, by the rule above, certainly as the read that filled `mark` saw it.
    // Takes no lock and reads only the open file's metadata; false when it cannot tell.
    bool unchangedSince(const ReadMark& mark);
    // A read mark another open of the same file filled (a store on another thread), made this
    // open's: what that read saw vouches for this open too while the file's stamp still equals
    // the read's, by the same rule. Empty (open 0) when it cannot vouch: the mark is racy or
    // empty, or the file changed since, or this store is not open.
    ReadMark vouchForOtherRead(const ReadMark& other);

    // Carries a copy of `from` (a read's mark) across this store's own mutating operations
    // (appendRecord, appendRecords, writeField, writeFieldIf, markDeleted, markDeletedIf,
    // purgeDeleted), by the rule beside ReadMark, counting them in its `writes`. One mark at a
    // time: a second call replaces the first. A mark from before a close and reopen is dropped by
    // the next write. Without a carried mark the operations take their locks as they always do.
    void carryAcrossWrites(const ReadMark& from);
    // Stops carrying; carriedMark() is then empty.
    void stopCarrying();
    // The carried mark as it stands now: open 0 when none is carried, or the last write could not
    // carry it (made while it did not hold, failed, or its stamp stayed racy).
    const ReadMark& carriedMark() const;
    // Drops the carried mark (open 0) until the next carryAcrossWrites.
    void dropCarriedMark();

    // Groups this store's mutating operations made while it lives into one write for the carried
    // mark, by the rule beside ReadMark. A group made inside another joins it: the outermost one
    // ends the write. Ending a group leaves lastError() as the group's last operation set it.
    class WriteGroup {
      public:
        explicit WriteGroup(RecordStore& store) : store_(store) { store_.beginWriteGroup(); }
        ~WriteGroup() { store_.endWriteGroup(); }
        WriteGroup(const WriteGroup&) = delete;
        WriteGroup& operator=(const WriteGroup&) = delete;

      private:
        RecordStore& store_;
    };

    // Reads the whole file, header to last byte, into `out` under the whole-file lock, so that no
    // other instance writes into the middle of it: a copy of one moment, for a backup. A file of
    // more than `limit` bytes is refused with NoMemory before it is read. Moves no cursor and
    // writes nothing. On failure returns false, sets lastError(), and `out` is empty.
    bool copyWholeFile(std::string& out, size_t limit);
    // As copyWholeFile(out, limit), handing the bytes to `write` a piece at a time (at most
    // `piece` bytes each) while the whole file stays locked, so that a copy of a ledger of
    // hundreds of MB never holds it in memory. The first failure of `write` ends the copy and is
    // the result (lastError()).
    bool copyWholeFile(const ChunkWriter& write, size_t piece = size_t{1} << 20);
    // As copyWholeFile(write, piece), with the whole file locked only while a piece is read, so
    // that writers, of this process or another, get in between the pieces however long `write`
    // takes. The copy is of one moment when the file's stamp, taken not racy under the first
    // piece's lock, is the same under every later piece's (the rule beside ReadMark). When it is
    // not, or no stamp that is not racy could be had, the copy stops and returns false with
    // lastError() 0 and `changed` set; the pieces handed out so far are then no copy at all.
    bool copyWholeFileBetweenWrites(const ChunkWriter& write, bool& changed,
                                    size_t piece = size_t{1} << 20);

    // What was read at open (0 when closed).
    int32_t fieldCount() const;
    int32_t recordLength() const;

    // The code of the most recent operation on this thread, 0 for success (a Status value;
    // errorText gives its text).
    static int32_t lastError();

  private:
    struct Impl;
    // Runs one mutating operation, carrying the carried mark across it.
    template <class Operation>
    bool carrying(Operation operation);
    void beginWriteGroup();
    void endWriteGroup();
    std::unique_ptr<Impl> impl_;
};

// Called for the two fatal misuses of readField with the GBK message text; must not return.
// The default writes the message to standard error and ends the process with exit code -1.
using FatalHandler = void (*)(const std::string& message);
void setFatalHandler(FatalHandler handler);

}  // namespace store
