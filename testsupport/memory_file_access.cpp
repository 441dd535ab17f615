/*
 * Keeps a whole file system in memory: a map from each path's normalised absolute key to a shared
 * byte string, plus a set of folders that were created. Each MemoryFile handle holds the same
 * shared string as the map, so writes through any open handle show at once in bytes(), and a
 * rename moves that string so open handles follow the file. A folder exists once it is created or
 * once some file's direct parent equals its key. Temporaries are entered in the map as soon as
 * they are made, so later names never collide with them.
 */
#include "testsupport/memory_file_access.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace testsupport {

using store::IoResult;
using store::Status;
namespace fs = std::filesystem;

namespace {

class MemoryFile : public store::File {
  public:
    MemoryFile(std::shared_ptr<std::string> data, bool writable)
        : data_(std::move(data)), writable_(writable) {}

    IoResult readAt(int64_t offset, void* buffer, size_t n) override {
        // Reading at or past the end gives 0 bytes with Ok; a short tail is cut down, e.g. size
        // 10, offset 8, n 5 gives got = 2.
        if (offset < 0) return {0, Status::SeekFailed};
        int64_t size = static_cast<int64_t>(data_->size());
        if (offset >= size) return {0, Status::Ok};
        size_t got = static_cast<size_t>(std::min<int64_t>(size - offset, static_cast<int64_t>(n)));
        std::memcpy(buffer, data_->data() + offset, got);
        return {static_cast<int64_t>(got), Status::Ok};
    }
    IoResult writeAt(int64_t offset, const void* buffer, size_t n) override {
        if (!writable_) return {0, Status::AccessDenied};
        if (offset < 0) return {0, Status::SeekFailed};
        // The limit is checked before anything changes, so a write that would pass kMaxFile leaves
        // the bytes as they were.
        if (offset + static_cast<int64_t>(n) > MemoryFileAccess::kMaxFile) {
            return {0, Status::DiskFull};
        }
        size_t end = static_cast<size_t>(offset) + n;
        // A write past the end fills the gap with zeros: size 4, 2 bytes at offset 10 gives size
        // 12 with bytes 4 to 9 zero; an empty write at offset 10 still grows the file to 10.
        if (data_->size() < end) data_->resize(end, '\0');
        if (n > 0) std::memcpy(data_->data() + offset, buffer, n);
        return {static_cast<int64_t>(n), Status::Ok};
    }
    IoResult size() override { return {static_cast<int64_t>(data_->size()), Status::Ok}; }
    Status truncate(int64_t length) override {
        if (!writable_) return Status::AccessDenied;
        if (length < 0) return Status::SeekFailed;
        if (length > MemoryFileAccess::kMaxFile) return Status::DiskFull;
        data_->resize(static_cast<size_t>(length), '\0');
        return Status::Ok;
    }
    Status sync() override { return Status::Ok; }
    Status lock(int64_t, int64_t) override { return Status::Ok; }
    Status lockShared(int64_t, int64_t) override { return Status::Ok; }
    Status unlock(int64_t, int64_t) override { return Status::Ok; }
    bool writable() const override { return writable_; }
    // A file in memory has no clock: its bytes' hash stands for the modification time, exact
    // for every change, so no stamp is racy.
    Status stamp(store::FileStamp& out) override {
        out.device = 0;
        // The string's address serves as the inode: it is the same for every handle on one file
        // and it stays with the file across renames.
        out.inode = reinterpret_cast<uintptr_t>(data_.get());
        out.size = static_cast<int64_t>(data_->size());
        out.modifiedNs = static_cast<int64_t>(std::hash<std::string>{}(*data_));
        out.changedNs = out.modifiedNs;
        out.racy = false;
        return Status::Ok;
    }

  private:
    std::shared_ptr<std::string> data_;
    bool writable_;
};

}  // namespace

std::string MemoryFileAccess::key(const fs::path& path) {
    // Absolute, as the store makes every path it opens: on Windows "/x" still lacks its drive.
    std::error_code ec;
    // Trailing slashes are trimmed but a lone "/" is kept, so "/a/b/" and "/a/./b" give the same
    // key "/a/b".
    std::string k = fs::absolute(path, ec).lexically_normal().generic_string();
    while (k.size() > 1 && k.back() == '/') k.pop_back();
    return k;
}

bool MemoryFileAccess::isFolder(const std::string& k) const {
    if (k.empty() || k == "." || folders_.count(k)) return true;
    // Only direct parents count: a file "/a/b/c" makes "/a/b" a folder but not "/a", unless "/a"
    // was created.
    for (const auto& [name, data] : files_) {
        if (fs::path(name).parent_path().string() == k) return true;
    }
    return false;
}

void MemoryFileAccess::put(const fs::path& path, std::string bytes) {
    files_[key(path)] = std::make_shared<std::string>(std::move(bytes));
}

std::string MemoryFileAccess::bytes(const fs::path& path) const {
    auto it = files_.find(key(path));
    return it == files_.end() ? std::string() : *it->second;
}

bool MemoryFileAccess::has(const fs::path& path) const { return files_.count(key(path)) > 0; }

Status MemoryFileAccess::open(const store::FilePath& path, bool writable,
                              std::unique_ptr<store::File>& out) {
    std::string k = key(path);
    auto it = files_.find(k);
    // A missing name that is a folder answers BadPath, not NotFound.
    if (it == files_.end()) return isFolder(k) ? Status::BadPath : Status::NotFound;
    out = std::make_unique<MemoryFile>(it->second, writable);
    return Status::Ok;
}

Status MemoryFileAccess::createTemporary(const store::FilePath& beside, fs::path& name,
                                         std::unique_ptr<store::File>& out) {
    std::string folder = fs::path(key(beside)).parent_path().string();
    if (!isFolder(folder.empty() ? "." : folder)) return Status::NotFound;
    std::string k;
    do {
        // The counter only grows, so "/d/x.edb" gives "/d/x.edb.tmp0", then ".tmp1", and so on,
        // skipping names that are already taken.
        k = key(beside) + ".tmp" + std::to_string(temporaries_++);
    } while (files_.count(k));
    auto data = std::make_shared<std::string>();
    // The empty file is in the map before it is handed out, so has() and listFiles() see it right
    // away.
    files_[k] = data;
    name = k;
    out = std::make_unique<MemoryFile>(data, true);
    return Status::Ok;
}

Status MemoryFileAccess::rename(const store::FilePath& from, const store::FilePath& to,
                                bool replace) {
    auto it = files_.find(key(from));
    if (it == files_.end()) return Status::NotFound;
    std::string target = key(to);
    // A name that is taken, by a file or a folder, refuses a rename that may not replace.
    if (!replace && (files_.count(target) || isFolder(target))) return Status::AccessDenied;
    // With replace set, an existing file is overwritten, but a folder still refuses the rename.
    if (isFolder(target)) return Status::BadPath;
    std::shared_ptr<std::string> data = it->second;
    // The erase comes before the insert, so a rename of a file onto itself with replace set keeps
    // the file.
    files_.erase(it);
    files_[target] = std::move(data);
    return Status::Ok;
}

Status MemoryFileAccess::removeFile(const store::FilePath& path) {
    std::string k = key(path);
    // Only files are removed; entries in folders_ stay.
    if (files_.erase(k) > 0) return Status::Ok;
    return isFolder(k) ? Status::BadPath : Status::NotFound;
}

Status MemoryFileAccess::createFolder(const store::FilePath& path) {
    std::string k = key(path);
    // Creating a folder that already exists succeeds; creating one over a file's name does not.
    if (files_.count(k)) return Status::BadPath;
    folders_.insert(k);
    return Status::Ok;
}

Status MemoryFileAccess::syncFolder(const store::FilePath& path) {
    return isFolder(key(path)) ? Status::Ok : Status::NotFound;
}

Status MemoryFileAccess::stat(const store::FilePath& path, store::PathInfo& out) {
    // A missing path still answers Ok, with out left at its defaults.
    out = {};
    std::string k = key(path);
    if (files_.count(k)) {
        out.kind = store::PathKind::File;
        out.writable = true;
        out.target = k;
    } else if (isFolder(k)) {
        out.kind = store::PathKind::Folder;
        out.writable = true;
    }
    return Status::Ok;
}

Status MemoryFileAccess::listFiles(const store::FilePath& folder, std::vector<fs::path>& names) {
    names.clear();
    std::string k = key(folder);
    if (files_.count(k)) return Status::BadPath;
    if (!isFolder(k)) return Status::NotFound;
    for (const auto& [name, data] : files_) {
        fs::path p(name);
        std::string parent = p.parent_path().string();
        // Only files directly in the folder are listed, not sub-folders; the names are sorted so
        // the order is the same on every run.
        if (parent == k || (parent.empty() && k == ".")) names.push_back(p.filename());
    }
    std::sort(names.begin(), names.end());
    return Status::Ok;
}

}  // namespace testsupport
