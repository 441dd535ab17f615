/*
 * Rewrites a fixed-record database file so that every record gains the same new field bytes at one
 * position. The function opens and locks the file, then reads the header and field descriptors and
 * refuses any layout that differs from `w.from`. It then builds the widened header and descriptors
 * in memory and copies the whole file beside itself. Finally it streams the records through
 * `replaceWholeFileWith`, reading each chunk from the still-open old file and splicing the padded
 * values in at one byte offset. Every check comes before the first write.
 */
#include "store/table_widen.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "store/coding.h"
#include "store/format.h"
#include "store/open_repair.h"
#include "store/whole_file.h"

namespace store {

namespace fmt = format;

namespace {

Status readExactly(File& file, int64_t at, void* into, size_t n) {
    IoResult r = file.readAt(at, into, n);
    if (!r.ok()) return r.status;
    // A short read is reported as `ReadRecordFailed`; the header and descriptor reads turn that
    // into `NotADatabase`.
    return r.bytes == static_cast<int64_t>(n) ? Status::Ok : Status::ReadRecordFailed;
}

// Takes the whole-file lock as the store does: retried for the store's lock time.
Status lockWholeFile(FileAccess& files, File& file) {
    const int64_t until = files.nowMs() + fmt::kLockRetryMs;
    for (;;) {
        Status s = file.lock(fmt::kWholeFileLockOffset, fmt::kWholeFileLockLength);
        // Only `LockViolation` is retried. Any other status returns at once, and once the deadline
        // passes the last `LockViolation` is returned.
        if (s != Status::LockViolation || files.nowMs() >= until) return s;
        files.sleepMs(fmt::kLockPauseMinMs);
    }
}

}  // namespace

Status widenTable(FileAccess& files, const std::string& path, const Widening& w,
                  WidenReport& report) {
    report = {};
    std::unique_ptr<File> file;
    if (Status s = files.open(path, true, file); s != Status::Ok) return s;
    if (Status s = lockWholeFile(files, *file); s != Status::Ok) return s;

    // This buffer covers every byte before the first descriptor.
    std::string head(static_cast<size_t>(fmt::kDescriptorsOffset), '\0');
    if (Status s = readExactly(*file, 0, head.data(), head.size()); s != Status::Ok) {
        return s == Status::ReadRecordFailed ? Status::NotADatabase : s;
    }
    auto at = [&](int64_t offset) { return reinterpret_cast<unsigned char*>(&head[offset]); };
    if (std::memcmp(at(fmt::kMagicOffset), fmt::kMagic, fmt::kMagicSize) != 0) {
        return Status::NotADatabase;
    }
    if (coding::decodeU32(at(fmt::kVersionOffset)) > fmt::kVersion) return Status::VersionTooHigh;
    const int32_t count = coding::decodeI32(at(fmt::kCountOffset));
    const int32_t length = coding::decodeI32(at(fmt::kRecordLengthOffset));
    const int32_t nFields = coding::decodeI32(at(fmt::kFieldCountOffset));
    // `nFields` must equal `from.size()`, so the indexing of `w.from` below stays in range, and
    // `insertAt` may be anything from 0 to `nFields`.
    if (count < 0 || nFields != static_cast<int32_t>(w.from.size()) || w.insertAt < 0 ||
        w.insertAt > nFields) {
        return Status::NotADatabase;
    }
    std::string descriptors(static_cast<size_t>(fmt::kDescriptorSize * nFields), '\0');
    if (Status s =
            readExactly(*file, fmt::kDescriptorsOffset, descriptors.data(), descriptors.size());
        s != Status::Ok) {
        return s == Status::ReadRecordFailed ? Status::NotADatabase : s;
    }
    // The record length must equal the farthest field end, and never less than the serial. For
    // example, fields at 4+8 and 12+4 give 16.
    int32_t extent = static_cast<int32_t>(fmt::kSerialSize);
    for (int32_t i = 0; i < nFields; ++i) {
        const auto* d =
            reinterpret_cast<const unsigned char*>(&descriptors[fmt::kDescriptorSize * i]);
        const uint32_t type = coding::decodeU32(d + fmt::kTypeOffset);
        const int32_t offset = coding::decodeI32(d + fmt::kFieldOffsetOffset);
        const int32_t width =
            type == fmt::kText ? coding::decodeI32(d + fmt::kWidthOffset) : fmt::fixedWidth(type);
        if (FieldLayout{type, offset, width} != w.from[static_cast<size_t>(i)]) {
            return Status::NotADatabase;
        }
        extent = std::max(extent, offset + width);
    }
    if (extent != length) return Status::NotADatabase;

    int32_t added = 0;
    for (const NewField& f : w.fields) {
        // A new field needs a positive width, a value no longer than that width, and a name that
        // fits the descriptor.
        if (f.value.size() > static_cast<size_t>(f.width) || f.width <= 0 ||
            f.name.size() > static_cast<size_t>(fmt::kNameMaxLength)) {
            return Status::TypeMismatch;
        }
        added += f.width;
    }
    const int32_t insertOffset =
        w.insertAt < nFields ? w.from[static_cast<size_t>(w.insertAt)].offset : length;
    const int64_t oldStart = fmt::dataStart(nFields);
    const int64_t newStart = fmt::dataStart(nFields + static_cast<int32_t>(w.fields.size()));
    IoResult size = file->size();
    if (!size.ok()) return size.status;
    // Bytes past the last counted record are not carried over; `bytesAfter` below counts only the
    // records.
    if (oldStart + int64_t{count} * length > size.bytes) return Status::BadFileSize;

    // The header and descriptors of the widened file.
    std::string newHead = head;
    coding::encodeU32(reinterpret_cast<unsigned char*>(&newHead[fmt::kVersionOffset]),
                      fmt::kVersion);
    coding::encodeI32(reinterpret_cast<unsigned char*>(&newHead[fmt::kRecordLengthOffset]),
                      length + added);
    coding::encodeI32(reinterpret_cast<unsigned char*>(&newHead[fmt::kFieldCountOffset]),
                      nFields + static_cast<int32_t>(w.fields.size()));
    std::string newDescriptors;
    auto moved = [&](int32_t i) {
        std::string d = descriptors.substr(static_cast<size_t>(fmt::kDescriptorSize * i),
                                           static_cast<size_t>(fmt::kDescriptorSize));
        auto* p = reinterpret_cast<unsigned char*>(&d[fmt::kFieldOffsetOffset]);
        // Fields at or after the insert point move back by the total new width. With `added` 12, a
        // field at 20 moves to 32.
        if (i >= w.insertAt) coding::encodeI32(p, coding::decodeI32(p) + added);
        return d;
    };
    for (int32_t i = 0; i < w.insertAt; ++i) newDescriptors += moved(i);
    int32_t offset = insertOffset;
    std::string values;
    for (const NewField& f : w.fields) {
        std::string d(static_cast<size_t>(fmt::kDescriptorSize), '\0');
        // The descriptor starts zeroed, so a short name is followed by zero bytes.
        std::memcpy(&d[fmt::kNameOffset], f.name.data(), f.name.size());
        auto* p = reinterpret_cast<unsigned char*>(d.data());
        coding::encodeU32(p + fmt::kTypeOffset, f.type);
        coding::encodeI32(p + fmt::kFieldOffsetOffset, offset);
        coding::encodeI32(p + fmt::kWidthOffset, f.type == fmt::kText ? f.width : 0);
        newDescriptors += d;
        offset += f.width;
        values += f.value;
        // Each value is zero-padded to its field's width. For example, a 3-byte value in a width
        // of 8 gets 5 zero bytes.
        values.resize(values.size() + static_cast<size_t>(f.width) - f.value.size(), '\0');
    }
    for (int32_t i = w.insertAt; i < nFields; ++i) newDescriptors += moved(i);

    // The copy is taken before anything is written, and its name lands in the report.
    if (Status s = copyBeside(files, *file, path, size.bytes, report.copyPath); s != Status::Ok) {
        return s;
    }
    // At least one record goes in each chunk, even when a record is longer than the chunk size.
    const int64_t perChunk = std::max<int64_t>(1, fmt::kChunkBytes / length);
    Status s = replaceWholeFileWith(files, path, [&](const ChunkWriter& write) {
        if (Status h = write(newHead); h != Status::Ok) return h;
        if (Status d = write(newDescriptors); d != Status::Ok) return d;
        std::string in, out;
        for (int64_t first = 0; first < count; first += perChunk) {
            const int64_t n = std::min<int64_t>(perChunk, count - first);
            in.resize(static_cast<size_t>(n * length));
            // The old file is read through the handle opened above while the new bytes go to a
            // temporary file, so the source stays intact.
            if (Status r = readExactly(*file, oldStart + first * length, in.data(), in.size());
                r != Status::Ok) {
                return r;
            }
            out.clear();
            for (int64_t i = 0; i < n; ++i) {
                const std::string_view record(in.data() + i * length, static_cast<size_t>(length));
                // Each output record is the old bytes before the insert point, then the new
                // values, then the rest.
                out += record.substr(0, static_cast<size_t>(insertOffset));
                out += values;
                out += record.substr(static_cast<size_t>(insertOffset));
            }
            if (Status o = write(out); o != Status::Ok) return o;
        }
        return Status::Ok;
    });
    if (s != Status::Ok) return s;
    report.records = count;
    report.bytesBefore = size.bytes;
    // This size is computed from the layout, not measured from the written file.
    report.bytesAfter = newStart + int64_t{count} * (length + added);
    return Status::Ok;
}

}  // namespace store
