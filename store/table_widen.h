#pragma once

// Widening a table: every record of a database given new fields at one place, with one value for
// all of them, as one change of the whole file. The records keep their serials, their order and
// every byte they held; the header keeps its count, nextSerial and creation time and takes the
// format's current version, so that a program that knows only the old table refuses the file
// rather than read it with the old layout.
//
// All or nothing: the whole file is first copied beside it (named as a repair's copy, so the
// next start files it among the backups), then the widened file is written under a temporary
// name, flushed, and renamed over the old one, and the folder flushed. A cut anywhere leaves the
// old file or the new one at the path, never a mix, and at most a stray temporary file beside.

#include <cstdint>
#include <string>
#include <vector>

#include "store/file_access.h"
#include "store/open_policy.h"
#include "store/status.h"

namespace store {

struct NewField {
    std::string name;  // GBK, at most 16 bytes
    uint32_t type = 0;
    int32_t width = 0;  // the bytes the field occupies (for Text its width)
    std::string value;  // the bytes every record gets, at most `width`; the rest zero
};

struct Widening {
    // The layout the file must have now (record length: their extent); any other is refused with
    // NotADatabase before anything is written.
    std::vector<FieldLayout> from;
    // The 0-based field position the new fields take (from.size(): after the last one); the
    // fields from there on move back by the new fields' widths, in the record and the descriptors.
    int insertAt = 0;
    std::vector<NewField> fields;
};

struct WidenReport {
    std::string copyPath;  // the old file, copied whole before the first write
    int32_t records = 0;   // records carried over
    int64_t bytesBefore = 0, bytesAfter = 0;
};

// Widens the database at `path`. The caller keeps other programs off the file (the store's
// whole-file lock is also held here while the old file is read); a count that names more records
// than the file holds is refused (BadFileSize) — a repair at open deals with that first. Fails
// with the first failure of the file layer: then the file at `path` is the old one, untouched.
Status widenTable(FileAccess& files, const std::string& path, const Widening& widening,
                  WidenReport& report);

}  // namespace store
