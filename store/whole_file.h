#pragma once

// Whole files through the file seam: read one, create one that must not exist yet, replace one
// atomically. Each is built only on the seam's operations, so every layer has them and the fault
// layer reaches each of their steps (a cut anywhere leaves the old file and at most a stray
// temporary file beside it).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "store/file_access.h"

namespace store {

// Reads the regular file at `path` whole into `out`. A file of more than `limit` bytes is refused
// with NoMemory before it is read; anything but a regular file (a folder, a FIFO, a device, a
// link to one) with BadPath, without waiting; a missing file with NotFound. On failure `out` is
// empty.
Status readWholeFile(FileAccess& files, const FilePath& path, size_t limit, std::string& out);

// Creates the file `path` holding `bytes`: written under a temporary name in the same folder,
// flushed to the disk, then given its name only if no file has it (AccessDenied otherwise, the
// existing file untouched), and the folder flushed. On failure no file is left, neither `path`
// nor the temporary one.
Status createWholeFile(FileAccess& files, const FilePath& path, std::string_view bytes);

// Replaces the file `path` (or creates it) with `bytes`: written under a temporary name in the
// same folder, flushed to the disk, renamed over the old file, and the folder flushed. A
// symbolic link is followed and stays a link; the file keeps its permissions. A file without any
// write permission bit is not replaced (AccessDenied), nor is a folder or anything but a file
// (BadPath). On failure the old file (or its absence) is as it was and the temporary file is
// removed; only a failed flush of the folder, the last step, reports failure with the new file
// already in place.
Status replaceWholeFile(FileAccess& files, const FilePath& path, std::string_view bytes);

// Writes one piece of a file being made; a failure ends the making.
using ChunkWriter = std::function<Status(std::string_view chunk)>;
// Hands the new file's bytes, in order and in pieces of its own choosing, to the writer; returns
// the first failure (the writer's, or its own), or Ok once every byte is handed out.
using WholeFileProducer = std::function<Status(const ChunkWriter& write)>;

// As createWholeFile, with the bytes handed out piece by piece by `produce`: a copy of a large
// file that must not land on one already there. When `produce` fails, no file is left.
Status createWholeFileWith(FileAccess& files, const FilePath& path,
                           const WholeFileProducer& produce);

// As replaceWholeFile, with the bytes handed out piece by piece by `produce`, so that a file of
// hundreds of MB is never held in memory whole. When `produce` fails, the old file is as it was.
Status replaceWholeFileWith(FileAccess& files, const FilePath& path,
                            const WholeFileProducer& produce);

}  // namespace store
