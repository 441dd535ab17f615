#pragma once

// What an opener may ask of a writable open beyond the format's own checks, and what a repair at
// open did to the file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/format.h"
#include "store/status.h"

namespace store {

class RecordView;

// A field as a table's layout fixes it: its type code, where it begins in the record and the
// bytes it occupies (for a Text field its width, for the others the type's size).
struct FieldLayout {
    uint32_t type = 0;
    int32_t offset = 0;
    int32_t width = 0;
    bool operator==(const FieldLayout&) const = default;
};

// What the opener knows of the table it expects.
struct OpenPolicy {
    // The fields the table must have, in position order; empty for any table. When given, a file
    // whose descriptors lay out other fields, or whose record length is not their extent, is
    // refused with -22 and left untouched, read-only or not.
    std::vector<FieldLayout> fields;
    // Whether a well-formed record holds a valid entry of the table. A repair counts a record
    // found past the count, or trusts a record as the original of its copies, only when this
    // holds. Empty: every well-formed record does.
    std::function<bool(const RecordView&)> validEntry;
    // Purges records marked deleted at a writable open: for a table whose writers purge right
    // after they mark, so that a mark found at open is a delete that was cut short.
    bool purgeMarked = false;
    // Opens the file for reading only, whatever its permissions: nothing is repaired or written,
    // and every change is refused.
    bool readOnly = false;
    // The highest format version the opener reads; a file of a higher one is refused with -23
    // before its descriptors are read. Lower it to open as a program of that version would.
    uint32_t highestVersion = format::kVersion;
};

// What the last writable open changed in the file; nothing when changed() is false.
struct RepairReport {
    std::string copyPath;  // the whole file as it was, written before the first change
    int32_t countBefore = 0, countAfter = 0;
    int32_t nextSerialBefore = 0, nextSerialAfter = 0;
    int32_t uncountedKept = 0;      // whole, valid records past the count, now counted
    int32_t copiesRemoved = 0;      // lower copies left by an interrupted purge
    int32_t markedPurged = 0;       // records marked deleted before the open
    int32_t serialsGiven = 0;       // records that held serial 0, given a serial of their own
    int32_t emptySlotsRemoved = 0;  // counted slots of zero bytes only
    int64_t bytesCut = 0;           // bytes past the last counted record, cut away
    // A repair that was needed but refused, because its copy could not be made: why, and the
    // bytes the copy needs. The open then failed and changed nothing.
    Status copyFailure = Status::Ok;
    int64_t copyBytes = 0;
    bool changed() const { return !copyPath.empty(); }
};

}  // namespace store
