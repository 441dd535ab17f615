#pragma once

// The one file interface of the program. Every byte the store reads or writes, every lock it
// takes, every pause of a lock retry, and every file the rest of the program reads, creates,
// replaces, lists or removes (the settings file, the first start's database) goes through it, so
// that tests can fail any single call or stop a write path part-way (testsupport/
// fault_file_access.h). Paths are std::filesystem paths; a path the program holds as text is UTF-8
// and becomes one through pathFromUtf8 (and back through utf8FromPath), which on Windows gives the
// wide path the system takes. The POSIX layer is file_access_posix.cpp, the Win32 one
// file_access_win32.cpp; the build takes one of them. Whole-file reads, exclusive creates and
// atomic replaces are built on these operations in whole_file.h.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/status.h"

namespace store {

// The path named by UTF-8 text, and the UTF-8 text of a path. std::filesystem reads a plain
// std::string in the system's narrow code page, which on Windows is not UTF-8, so text that names
// a file is turned into a path here.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

class FilePath;
// The UTF-8 text of the path of `name` in `folder`.
std::string utf8Join(const FilePath& folder, const FilePath& name);

// A path as the seam takes it: a std::filesystem path as it is, or text, which the program holds
// paths as, read as UTF-8. Text never reaches std::filesystem's own reading of a narrow string,
// which on Windows takes the system's code page and turns a Chinese name into another file's.
class FilePath : public std::filesystem::path {
  public:
    FilePath(const std::filesystem::path& path) : std::filesystem::path(path) {}
    FilePath(std::filesystem::path&& path) : std::filesystem::path(std::move(path)) {}
    FilePath(const std::string& utf8) : std::filesystem::path(pathFromUtf8(utf8)) {}
    FilePath(std::string_view utf8) : std::filesystem::path(pathFromUtf8(utf8)) {}
    FilePath(const char* utf8) : std::filesystem::path(pathFromUtf8(utf8)) {}
};

// The outcome of a read, a write or a size query: `bytes` done (or the size), and the status,
// Ok on success. A read that meets the end of the file is a success with fewer bytes.
struct IoResult {
    int64_t bytes = 0;
    Status status = Status::Ok;
    bool ok() const { return status == Status::Ok; }
};

// What an open file's metadata says of its version: which file it is (device and inode) and when
// and how its data last changed. Two stamps that compare equal, the first of them not racy, name
// the same bytes: every write changes the modification time, unless it falls within the time
// stamps' granularity of the last one, which `racy` guards against.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;  // the data's last change, nanoseconds since 1970
    int64_t changedNs = 0;   // the last change of the data or the metadata
    // The modification time lies within the granularity of the file system's time stamps of the
    // moment the stamp was taken (or in the future): a write made right after could leave the
    // stamp as it is, so an equal stamp taken later proves nothing.
    bool racy = true;
    bool sameVersion(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
};

// One open file, shared for reading and writing with other processes.
class File {
  public:
    virtual ~File() = default;
    // Reads up to n bytes at offset; fewer only at the end of the file.
    virtual IoResult readAt(int64_t offset, void* buffer, size_t n) = 0;
    // Writes all n bytes at offset; on failure `bytes` says how many were written.
    virtual IoResult writeAt(int64_t offset, const void* buffer, size_t n) = 0;
    virtual IoResult size() = 0;
    // Sets the file's length.
    virtual Status truncate(int64_t length) = 0;
    // Returns once everything written so far, and the file's length, is on the disk itself.
    virtual Status sync() = 0;
    // Takes an exclusive lock of [offset, offset + length) without waiting: LockViolation when
    // another open of the file holds part of it. Locks belong to this open, not to the process.
    virtual Status lock(int64_t offset, int64_t length) = 0;
    // Takes a shared lock of [offset, offset + length) without waiting: other opens may share it,
    // none may hold it exclusively (LockViolation). Over a lock this open holds of the same range,
    // it turns that one into a shared one; lock() turns it back, when no other open shares it.
    // On POSIX the turn is one step; Windows has none, so there it lets go of the range and takes
    // it again the other way, and takes the old way back when that fails: between the two steps
    // another open may take the range, and callers that turn locks keep each other out
    // (ledger/safety/instance_lock.h).
    virtual Status lockShared(int64_t offset, int64_t length) = 0;
    virtual Status unlock(int64_t offset, int64_t length) = 0;
    // Whether the file was opened for writing.
    virtual bool writable() const = 0;
    // The open file's stamp, read from the file itself (not its path, which may name another file
    // by now). A file that cannot say fails (Unknown by default): its every version counts as new.
    virtual Status stamp(FileStamp& /*out*/) { return Status::Unknown; }
};

// What a path names, with symbolic links followed.
enum class PathKind {
    Missing,  // nothing there
    File,     // a regular file
    Folder,
    Other,  // a device, a FIFO, a socket, or a link that leads nowhere
};

struct PathInfo {
    PathKind kind = PathKind::Missing;
    // A File that has at least one write permission bit; one without counts as read-only, for
    // every user. A Folder in which this process may create and remove files.
    bool writable = false;
    // A File's own path with every symbolic link followed: where a replacement must go for the
    // link to stay a link.
    std::filesystem::path target;
};

// Opens, creates and names files, and keeps the clock of the lock retry. An access a session runs
// on may be used from two threads at once, each on files it opened itself (the window reads a bill
// to import on a thread of its own while its session goes on): the POSIX layer keeps no state of
// its own and the fault layer guards its counters with a lock (the in-memory layer of the store's
// tests does not, and serves one thread). One File stays with one thread.
class FileAccess {
  public:
    virtual ~FileAccess() = default;

    // Opens an existing regular file, for reading and writing or read-only; never creates one and
    // never waits: anything but a regular file (a folder, a FIFO, a device, or a link to one)
    // fails with BadPath, a missing one with NotFound.
    virtual Status open(const FilePath& path, bool writable, std::unique_ptr<File>& out) = 0;
    // Creates a new empty file, open for writing, under a name no file has yet, in the folder of
    // `beside`; `name` receives its path. When `beside` is a file, the new one takes its
    // permissions. On failure nothing is created.
    virtual Status createTemporary(const FilePath& beside, std::filesystem::path& name,
                                   std::unique_ptr<File>& out) = 0;
    // Gives file `from` the path `to`, in one step. With `replace`, a file at `to` is replaced;
    // without, an existing `to` fails with AccessDenied. On failure both stay as they were.
    virtual Status rename(const FilePath& from, const FilePath& to, bool replace) = 0;
    // Removes a file (not a folder: BadPath); a missing one fails with NotFound.
    virtual Status removeFile(const FilePath& path) = 0;
    // Creates a folder in an existing one; a folder that is there already is a success, a file
    // there fails with BadPath.
    virtual Status createFolder(const FilePath& path) = 0;
    // Returns once the folder's list of names is on the disk itself, so that a file created,
    // renamed or removed in it stays so after a power cut.
    virtual Status syncFolder(const FilePath& path) = 0;
    // What `path` names. A missing path is a success with kind Missing.
    virtual Status stat(const FilePath& path, PathInfo& out) = 0;
    // The names (without the folder) of the files in `folder`, links to files included, sorted.
    virtual Status listFiles(const FilePath& folder, std::vector<std::filesystem::path>& names) = 0;

    // Creates a new folder that only this user may enter, under the system's folder for temporary
    // files, and gives its path.
    virtual Status createTemporaryFolder(std::filesystem::path& out);

    // A millisecond clock and a pause, used between the attempts of a lock.
    virtual int64_t nowMs();
    virtual void sleepMs(int ms);
};

// The file access of the system the program runs on.
std::shared_ptr<FileAccess> systemFileAccess();

#ifndef _WIN32
// The Linux file access: pread/pwrite, ftruncate and open-file-description locks (F_OFD_SETLK),
// which, unlike classic fcntl locks, are not dropped when some other descriptor of the file is
// closed, and which keep two opens of one file apart even within one process.
std::shared_ptr<FileAccess> posixFileAccess();
#else
// The Windows file access: CreateFileW opens that share reading, writing and deleting, reads and
// writes at an offset, LockFileEx byte-range locks, FlushFileBuffers, MoveFileExW renames.
std::shared_ptr<FileAccess> win32FileAccess();
#endif

// The local calendar time of `t`, as the system's thread-safe localtime gives it; false when
// the system cannot say.
bool localTime(std::time_t t, std::tm& out);

}  // namespace store
