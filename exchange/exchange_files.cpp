/*
 * Puts import's and export's file work through a store::FileAccess and turns each failing
 * store::Status into a reason in UTF-8 for the user. readUserFile reads a bill whole, while
 * UserFileSource opens it once and then reads at offsets, checking the byte limit both at open and
 * on every read. The write functions hand over to the whole_file helpers, and createUserFile
 * counts a file already at the path as a success. PrivateTempDir makes its folder in the
 * constructor and removes it in the destructor.
 */
#include "exchange/exchange_files.h"

#include <filesystem>
#include <system_error>

#include "ledger/entries/gbk.h"
#include "store/whole_file.h"

namespace exchange {

namespace {

// The store's text for a failed file operation, in UTF-8.
std::string reason(const char* what, store::Status status) {
    // The store's error text is GBK, so it is converted before it is joined to `what` with a
    // full-width colon.
    return std::string(what) + "：" + ledger::gbkToUtf8(store::errorText(status));
}

std::string tooLarge(int64_t byteLimit) {
    // Whole megabytes by integer division: a limit of 64 MB reads "64", and a limit under 1 MB
    // reads "0".
    return "文件过大（超过 " + std::to_string(byteLimit / (1024 * 1024)) + " MB）";
}

}  // namespace

bool readUserFile(const std::string& path, int64_t byteLimit, std::string& bytes,
                  std::string& error, store::FileAccess& files) {
    // A negative limit is held at 0 before the cast, so that it never becomes a huge size_t.
    const size_t limit = byteLimit < 0 ? 0 : static_cast<size_t>(byteLimit);
    switch (const store::Status s = store::readWholeFile(files, path, limit, bytes)) {
        case store::Status::Ok:
            return true;
        case store::Status::BadPath:
            error = "不是普通文件";
            return false;
        // NoMemory from the whole-file read is told to the user as the file being too large.
        case store::Status::NoMemory:
            error = tooLarge(byteLimit);
            return false;
        default:
            error = reason("无法打开文件", s);
            return false;
    }
}

bool UserFileSource::open(const std::string& path, int64_t byteLimit, std::string& error,
                          store::FileAccess& files) {
    // Clamped as in readUserFile; read() checks against this stored limit.
    limit_ = byteLimit < 0 ? 0 : byteLimit;
    store::Status s = files.open(path, false, file_);
    if (s == store::Status::Ok) {
        const store::IoResult size = file_->size();
        s = size.status;
        size_ = size.bytes;
    }
    if (s == store::Status::Ok && size_ > limit_) {
        // Dropping the handle here means a later read() fails with NotOpen.
        file_.reset();
        error = tooLarge(byteLimit);
        return false;
    }
    if (s == store::Status::Ok) return true;
    file_.reset();
    error = s == store::Status::BadPath ? std::string("不是普通文件") : reason("无法打开文件", s);
    return false;
}

bool UserFileSource::read(int64_t offset, char* buffer, size_t n, size_t& got, ImportError& error) {
    got = 0;
    if (!file_) {
        error = {0, reason("无法读取文件", store::Status::NotOpen)};
        return false;
    }
    const store::IoResult r = file_->readAt(offset, buffer, n);
    if (!r.ok()) {
        error = {0, reason("无法读取文件", r.status)};
        return false;
    }
    // A file that grew since open is caught here: with a limit of 100, a read at offset 90 that
    // gets 20 bytes reaches 110 and is refused.
    if (offset + r.bytes > limit_) {
        error = {0, tooLarge(limit_)};
        return false;
    }
    got = static_cast<size_t>(r.bytes);
    return true;
}

bool writeUserFile(const std::string& path, const std::string& bytes, std::string& error,
                   store::FileAccess& files) {
    const store::Status s = store::replaceWholeFile(files, path, bytes);
    if (s == store::Status::Ok) return true;
    error = reason("写入文件失败", s);
    return false;
}

bool writeUserFileWith(const std::string& path, const store::WholeFileProducer& produce,
                       std::string& error, store::FileAccess& files) {
    // Cleared first, so a reason that `produce` sets survives; the store's reason is used only
    // when `produce` left none.
    error.clear();
    const store::Status s = store::replaceWholeFileWith(files, path, produce);
    if (s == store::Status::Ok) return true;
    if (error.empty()) error = reason("写入文件失败", s);
    return false;
}

bool createUserFile(const std::string& path, const std::string& bytes, bool& created,
                    std::string& error, store::FileAccess& files) {
    created = false;
    const store::Status s = store::createWholeFile(files, path, bytes);
    if (s == store::Status::Ok) {
        created = true;
        return true;
    }
    // A file that is there already is kept as it is; that is what the caller asked for.
    store::PathInfo info;
    // When creation fails and a regular file is at `path` afterwards, the call still succeeds with
    // `created` false, and the create's status is dropped.
    if (files.stat(path, info) == store::Status::Ok && info.kind == store::PathKind::File) {
        return true;
    }
    error = reason("无法创建文件", s);
    return false;
}

PrivateTempDir::PrivateTempDir() {
    std::filesystem::path made;
    if (store::systemFileAccess()->createTemporaryFolder(made) == store::Status::Ok) {
        // On failure path_ stays empty, and the destructor then removes nothing.
        path_ = store::utf8FromPath(made);
    }
}

PrivateTempDir::~PrivateTempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor; whatever
    // could not be removed stays.
    std::filesystem::remove_all(store::pathFromUtf8(path_), ec);
}

}  // namespace exchange
