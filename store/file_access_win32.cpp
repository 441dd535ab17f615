// The Windows side of the file seam (file_access.h): every path is handed to the system as wide
// text (the std::filesystem::path's own form), files are opened so that others may read, write,
// rename and delete them meanwhile, reads and writes name their offset, and byte-range locks are
// LockFileEx locks of the handle.
//
// Windows locks differ from the POSIX ones in two ways that the lock layout has to allow for
// (docs/file-format.md, "Locks on Windows"): they are mandatory (a range locked exclusively by one
// handle can be neither read nor written through another, and a shared one cannot be written
// through any), and a lock cannot be turned between shared and exclusive in place.

#include <time.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "store/file_access.h"

namespace store {

namespace {

namespace fs = std::filesystem;

// The class of failure a system error code stands for.
Status statusFromError(DWORD err) {
    switch (err) {
        case ERROR_SUCCESS:
            return Status::Ok;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return Status::NotFound;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_DRIVE:
            return Status::BadPath;
        case ERROR_TOO_MANY_OPEN_FILES:
            return Status::TooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_FILE_EXISTS:  // a name an exclusive create or rename may not take
        case ERROR_ALREADY_EXISTS:
            return Status::AccessDenied;
        case ERROR_INVALID_HANDLE:
            return Status::InvalidHandle;
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK:
        case ERROR_INVALID_PARAMETER:
            return Status::SeekFailed;
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
        case ERROR_GEN_FAILURE:
            return Status::HardwareFault;
        case ERROR_SHARING_VIOLATION:
            return Status::SharingViolation;
        case ERROR_LOCK_VIOLATION:
            return Status::LockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_NOT_ENOUGH_QUOTA:
            return Status::DiskFull;
        default:
            return Status::Unknown;
    }
}

Status lastError() { return statusFromError(GetLastError()); }

// Whether the error means the name is taken.
bool nameTaken(DWORD err) { return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS; }

OVERLAPPED at(int64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return o;
}

// A FILETIME (100 ns steps since 1601) as nanoseconds since 1970.
int64_t nanoseconds(const LARGE_INTEGER& t) {
    constexpr int64_t kFrom1601To1970 = 116444736000000000;  // in 100 ns steps
    return (t.QuadPart - kFrom1601To1970) * 100;
}

int64_t realtimeNs() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    LARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = static_cast<LONG>(ft.dwHighDateTime);
    return nanoseconds(t);
}

// NTFS keeps times in 100 ns steps but sets them from the system clock, which moves in ticks of
// about 16 ms; FAT keeps two seconds, and a time without a fraction is taken to be from there.
constexpr int64_t kWholeSecondsNs = 2000000000;
constexpr int64_t kTickNs = 40000000;

int64_t granularityNs(int64_t modifiedNs, int64_t changedNs) {
    constexpr int64_t kSecond = 1000000000;
    if (modifiedNs % kSecond == 0 || changedNs % kSecond == 0) return kWholeSecondsNs;
    return kTickNs;
}

// The most bytes one ReadFile or WriteFile call is given.
constexpr size_t kMostPerCall = 1u << 30;

class Win32File : public File {
  public:
    Win32File(HANDLE h, bool writable) : h_(h), writable_(writable) {}
    ~Win32File() override { CloseHandle(h_); }

    IoResult readAt(int64_t offset, void* buffer, size_t n) override {
        auto* p = static_cast<char*>(buffer);
        size_t done = 0;
        while (done < n) {
            OVERLAPPED o = at(offset + static_cast<int64_t>(done));
            DWORD got = 0;
            const DWORD ask = static_cast<DWORD>(std::min(n - done, kMostPerCall));
            if (!ReadFile(h_, p + done, ask, &got, &o)) {
                if (GetLastError() == ERROR_HANDLE_EOF) break;
                return {static_cast<int64_t>(done), lastError()};
            }
            if (got == 0) break;
            done += got;
        }
        return {static_cast<int64_t>(done), Status::Ok};
    }

    IoResult writeAt(int64_t offset, const void* buffer, size_t n) override {
        const auto* p = static_cast<const char*>(buffer);
        size_t done = 0;
        while (done < n) {
            OVERLAPPED o = at(offset + static_cast<int64_t>(done));
            DWORD put = 0;
            const DWORD ask = static_cast<DWORD>(std::min(n - done, kMostPerCall));
            if (!WriteFile(h_, p + done, ask, &put, &o)) {
                return {static_cast<int64_t>(done), lastError()};
            }
            if (put == 0) return {static_cast<int64_t>(done), Status::DiskFull};
            done += put;
        }
        return {static_cast<int64_t>(done), Status::Ok};
    }

    IoResult size() override {
        LARGE_INTEGER n;
        if (!GetFileSizeEx(h_, &n)) return {0, lastError()};
        return {static_cast<int64_t>(n.QuadPart), Status::Ok};
    }

    Status stamp(FileStamp& out) override {
        FILE_BASIC_INFO basic{};
        BY_HANDLE_FILE_INFORMATION id{};
        if (!GetFileInformationByHandleEx(h_, FileBasicInfo, &basic, sizeof basic) ||
            !GetFileInformationByHandle(h_, &id)) {
            return lastError();
        }
        out.device = id.dwVolumeSerialNumber;
        out.inode = (static_cast<uint64_t>(id.nFileIndexHigh) << 32) | id.nFileIndexLow;
        out.size =
            static_cast<int64_t>((static_cast<uint64_t>(id.nFileSizeHigh) << 32) | id.nFileSizeLow);
        out.modifiedNs = nanoseconds(basic.LastWriteTime);
        out.changedNs = nanoseconds(basic.ChangeTime);
        out.racy =
            std::max(out.modifiedNs, out.changedNs) + granularityNs(out.modifiedNs, out.changedNs) >
            realtimeNs();
        return Status::Ok;
    }

    Status truncate(int64_t length) override {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = length;
        return SetFileInformationByHandle(h_, FileEndOfFileInfo, &end, sizeof end) ? Status::Ok
                                                                                   : lastError();
    }

    Status sync() override { return FlushFileBuffers(h_) ? Status::Ok : lastError(); }

    Status lock(int64_t offset, int64_t length) override {
        return take(offset, length, writable_ ? Mode::Exclusive : Mode::Shared);
    }

    Status lockShared(int64_t offset, int64_t length) override {
        return take(offset, length, Mode::Shared);
    }

    Status unlock(int64_t offset, int64_t length) override {
        held_.erase({offset, length});
        return release(offset, length);
    }

    bool writable() const override { return writable_; }

  private:
    enum class Mode { Shared, Exclusive };

    Status place(int64_t offset, int64_t length, Mode mode) {
        OVERLAPPED o = at(offset);
        DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
        if (mode == Mode::Exclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
        const auto len = static_cast<uint64_t>(length);
        if (LockFileEx(h_, flags, 0, static_cast<DWORD>(len & 0xFFFFFFFFu),
                       static_cast<DWORD>(len >> 32), &o)) {
            return Status::Ok;
        }
        const DWORD err = GetLastError();
        // A file system without byte-range locks counts as locked.
        if (err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION) return Status::Ok;
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return Status::LockViolation;
        return statusFromError(err);
    }

    Status release(int64_t offset, int64_t length) {
        OVERLAPPED o = at(offset);
        const auto len = static_cast<uint64_t>(length);
        if (UnlockFileEx(h_, 0, static_cast<DWORD>(len & 0xFFFFFFFFu),
                         static_cast<DWORD>(len >> 32), &o)) {
            return Status::Ok;
        }
        const DWORD err = GetLastError();
        if (err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION) return Status::Ok;
        return statusFromError(err);
    }

    // Takes the range in `mode`. A range this handle holds already is turned: Windows cannot turn
    // a lock in place (a second lock of the same handle over its own exclusive one fails, and a
    // shared one would stack), so it is let go of and taken again the other way; when that fails
    // the old way is taken back, so that a failed turn leaves the lock as it was unless another
    // open took the range in between (file_access.h says who keeps that from happening).
    Status take(int64_t offset, int64_t length, Mode mode) {
        const auto key = std::make_pair(offset, length);
        auto it = held_.find(key);
        if (it != held_.end()) {
            if (it->second == mode) return Status::Ok;
            const Mode old = it->second;
            Status s = release(offset, length);
            if (s != Status::Ok) return s;
            s = place(offset, length, mode);
            if (s == Status::Ok) {
                it->second = mode;
                return s;
            }
            if (place(offset, length, old) != Status::Ok) held_.erase(it);
            return s;
        }
        Status s = place(offset, length, mode);
        if (s == Status::Ok) held_[key] = mode;
        return s;
    }

    HANDLE h_;
    bool writable_;
    // The ranges this handle holds, and how: what a second take of one of them turns.
    std::map<std::pair<int64_t, int64_t>, Mode> held_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE createFile(const fs::path& path, DWORD access, DWORD disposition) {
    return CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Gives `from` the name `to`, replacing the file there even while it is open (this program's
// own store holds the ledger open while a restore replaces it): the POSIX way of renaming, which
// Windows 10 from 1709 on offers on NTFS. Unknown where the system or the file system has no such
// rename (older systems, FAT, Wine), so that the caller falls back to MoveFileExW.
Status replaceOpenFile(const fs::path& from, const fs::path& to) {
    const std::wstring target = fs::absolute(to).wstring();
    HANDLE h = CreateFileW(from.c_str(), DELETE | GENERIC_WRITE | SYNCHRONIZE, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    const size_t bytes = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(bytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    constexpr DWORD kReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
    constexpr DWORD kPosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS
    constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);  // FileRenameInfoEx
    info->Flags = kReplaceIfExists | kPosixSemantics;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), info->FileName);
    Status s = Status::Ok;
    if (!SetFileInformationByHandle(h, kRenameInfoEx, info, static_cast<DWORD>(bytes))) {
        const DWORD err = GetLastError();
        s = err == ERROR_INVALID_PARAMETER || err == ERROR_NOT_SUPPORTED ||
                    err == ERROR_INVALID_FUNCTION
                ? Status::Unknown
                : statusFromError(err);
    } else if (!FlushFileBuffers(h)) {  // the new name, with the file's metadata, on the disk
        s = lastError();
    }
    CloseHandle(h);
    return s;
}

class Win32FileAccess : public FileAccess {
  public:
    Status open(const FilePath& path, bool writable, std::unique_ptr<File>& out) override {
        // A folder cannot be opened as a file at all; it is told apart first, so that it fails
        // as what it is rather than as access denied.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return Status::BadPath;
        }
        HANDLE h = createFile(path, GENERIC_READ | (writable ? GENERIC_WRITE : 0), OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) return lastError();
        if (GetFileType(h) != FILE_TYPE_DISK) {  // a device, a pipe, a console
            CloseHandle(h);
            return Status::BadPath;
        }
        out = std::make_unique<Win32File>(h, writable);
        return Status::Ok;
    }

    Status createTemporary(const FilePath& beside, fs::path& name,
                           std::unique_ptr<File>& out) override {
        static std::atomic<unsigned> counter{0};
        // A read-only file's replacement is read-only too: the one permission Windows keeps in
        // the attributes.
        const DWORD old = GetFileAttributesW(beside.c_str());
        const bool readOnly = old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY) &&
                              (old & FILE_ATTRIBUTE_READONLY);
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path candidate = beside;
            candidate += L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"." +
                         std::to_wstring(counter++);
            HANDLE h = createFile(candidate, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
            if (h == INVALID_HANDLE_VALUE) {
                if (nameTaken(GetLastError())) continue;
                return lastError();
            }
            if (readOnly) {
                FILE_BASIC_INFO basic{};
                basic.FileAttributes = FILE_ATTRIBUTE_READONLY;
                if (!SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)) {
                    Status s = lastError();
                    CloseHandle(h);
                    DeleteFileW(candidate.c_str());
                    return s;
                }
            }
            name = candidate;
            out = std::make_unique<Win32File>(h, true);
            return Status::Ok;
        }
        return Status::AccessDenied;
    }

    Status rename(const FilePath& from, const FilePath& to, bool replace) override {
        if (replace) {
            const Status s = replaceOpenFile(from, to);
            if (s != Status::Unknown) return s;
        }
        // Write-through: the call returns once the new name is on the disk. It refuses to
        // replace a file that is open anywhere, even one opened to share deleting.
        DWORD flags = MOVEFILE_WRITE_THROUGH;
        if (replace) flags |= MOVEFILE_REPLACE_EXISTING;
        if (MoveFileExW(from.c_str(), to.c_str(), flags)) return Status::Ok;
        const DWORD err = GetLastError();
        // A read-only file at `to` is not replaced: the same refusal as a taken name.
        return nameTaken(err) ? Status::AccessDenied : statusFromError(err);
    }

    Status removeFile(const FilePath& path) override {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return Status::BadPath;
        }
        return DeleteFileW(path.c_str()) ? Status::Ok : lastError();
    }

    Status createFolder(const FilePath& path) override {
        if (CreateDirectoryW(path.c_str(), nullptr)) return Status::Ok;
        if (!nameTaken(GetLastError())) return lastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? Status::Ok
                   : Status::BadPath;
    }

    Status syncFolder(const FilePath& /*path*/) override {
        // NTFS writes a folder's names through its journal, and a rename made with
        // MOVEFILE_WRITE_THROUGH is on the disk when it returns; a folder cannot be flushed
        // through a handle of its own.
        return Status::Ok;
    }

    Status stat(const FilePath& path, PathInfo& out) override {
        out = {};
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
            const DWORD err = GetLastError();
            if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ||
                err == ERROR_INVALID_NAME) {
                return Status::Ok;
            }
            return statusFromError(err);
        }
        const DWORD a = data.dwFileAttributes;
        if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link: what it leads to decides. Opening it follows it.
            HANDLE h = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                out.kind = PathKind::Other;  // a link that leads nowhere still takes the name
                return Status::Ok;
            }
            FILE_BASIC_INFO basic{};
            std::wstring target(32768, L'\0');
            const bool known =
                GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) != 0;
            const DWORD n =
                GetFinalPathNameByHandleW(h, target.data(), static_cast<DWORD>(target.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            CloseHandle(h);
            if (!known) return lastError();
            if (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                out.kind = PathKind::Folder;
                out.writable = true;
                return Status::Ok;
            }
            out.kind = PathKind::File;
            out.writable = !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY);
            target.resize(n > 0 && n < target.size() ? n : 0);
            // The final path comes as \\?\C:\...; the plain form names the same file.
            if (target.rfind(L"\\\\?\\", 0) == 0) target.erase(0, 4);
            out.target = target.empty() ? fs::path(path) : fs::path(target);
            return Status::Ok;
        }
        if (a & FILE_ATTRIBUTE_DIRECTORY) {
            out.kind = PathKind::Folder;
            // A folder's read-only attribute says nothing of its files (Explorer uses it to mark
            // customised folders); whether files may be made in it shows only when one is made.
            out.writable = true;
        } else if (a & FILE_ATTRIBUTE_DEVICE) {
            out.kind = PathKind::Other;
        } else {
            out.kind = PathKind::File;
            out.writable = !(a & FILE_ATTRIBUTE_READONLY);
            out.target = path;
        }
        return Status::Ok;
    }

    Status listFiles(const FilePath& folder, std::vector<fs::path>& names) override {
        names.clear();
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, 0);
        if (find == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (err == ERROR_FILE_NOT_FOUND) return Status::Ok;  // a folder without any name
            if (err == ERROR_DIRECTORY) return Status::BadPath;
            return statusFromError(err);
        }
        Status s = Status::Ok;
        do {
            const fs::path name(found.cFileName);
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                    names.push_back(name);
                } else {
                    // A link counts when it leads to a file.
                    PathInfo info;
                    if (stat(folder / name, info) == Status::Ok && info.kind == PathKind::File) {
                        names.push_back(name);
                    }
                }
            }
        } while (FindNextFileW(find, &found));
        if (GetLastError() != ERROR_NO_MORE_FILES) s = lastError();
        FindClose(find);
        if (s != Status::Ok) {
            names.clear();
            return s;
        }
        std::sort(names.begin(), names.end());
        return s;
    }

    Status createTemporaryFolder(fs::path& out) override {
        std::wstring base(MAX_PATH + 1, L'\0');
        const DWORD n = GetTempPathW(static_cast<DWORD>(base.size()), base.data());
        if (n == 0 || n > base.size()) return lastError();
        base.resize(n);
        static std::atomic<unsigned> counter{0};
        // The user's own temporary folder is already closed to other users; a new name in it
        // is enough.
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path candidate =
                fs::path(base) / (L"tamvelo." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                  std::to_wstring(counter++));
            if (CreateDirectoryW(candidate.c_str(), nullptr)) {
                out = candidate;
                return Status::Ok;
            }
            if (!nameTaken(GetLastError())) return lastError();
        }
        return Status::AccessDenied;
    }
};

}  // namespace

std::shared_ptr<FileAccess> win32FileAccess() {
    static std::shared_ptr<FileAccess> access = std::make_shared<Win32FileAccess>();
    return access;
}

std::shared_ptr<FileAccess> systemFileAccess() { return win32FileAccess(); }

bool localTime(std::time_t t, std::tm& out) { return ::localtime_s(&out, &t) == 0; }

}  // namespace store
