#include "ledger/place/ledger_move.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "ledger/entries/gbk.h"
#include "ledger/place/ledger_folder.h"
#include "ledger/safety/backups.h"
#include "ledger/safety/recycle_bin.h"
#include "store/whole_file.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;
using store::Status;

constexpr size_t kPiece = size_t{1} << 20;

struct OneCopy {
    std::string from;
    std::string to;
    bool database = false;
};

CopyOutcome outcome(CopyOutcome::Result result, Status status = Status::Ok, std::string file = {}) {
    CopyOutcome o;
    o.result = result;
    o.status = status;
    o.file = std::move(file);
    return o;
}

bool exists(store::FileAccess& files, const std::string& path, Status& s) {
    store::PathInfo info;
    s = files.stat(path, info);
    return s == Status::Ok && info.kind != store::PathKind::Missing;
}

// Hands the bytes of the file at `path` to `write`, a piece at a time, to its end.
Status readPieces(store::FileAccess& files, const std::string& path,
                  const store::ChunkWriter& write) {
    std::unique_ptr<store::File> file;
    Status s = files.open(path, false, file);
    if (s != Status::Ok) return s;
    std::vector<char> buffer(kPiece);
    for (int64_t at = 0;;) {
        store::IoResult r = file->readAt(at, buffer.data(), buffer.size());
        if (!r.ok()) return r.status;
        if (r.bytes == 0) return Status::Ok;
        s = write(std::string_view(buffer.data(), static_cast<size_t>(r.bytes)));
        if (s != Status::Ok) return s;
        at += r.bytes;
    }
}

// The bytes of the original as the copy must hold them: the database through the store.
Status readOriginal(store::FileAccess& files, store::RecordStore& store, const OneCopy& c,
                    const store::ChunkWriter& write) {
    if (!c.database) return readPieces(files, c.from, write);
    return store.copyWholeFile(write, kPiece)
               ? Status::Ok
               : static_cast<Status>(store::RecordStore::lastError());
}

// Reads the copy back against the original; `same` is false when a byte or the length differs.
Status checkCopy(store::FileAccess& files, store::RecordStore& store, const OneCopy& c,
                 bool& same) {
    same = true;
    std::unique_ptr<store::File> copy;
    Status s = files.open(c.to, false, copy);
    if (s != Status::Ok) return s;
    std::vector<char> buffer;
    int64_t at = 0;
    s = readOriginal(files, store, c, [&](std::string_view piece) {
        buffer.resize(piece.size());
        store::IoResult r = copy->readAt(at, buffer.data(), piece.size());
        if (!r.ok()) return r.status;
        if (static_cast<size_t>(r.bytes) != piece.size() ||
            std::memcmp(buffer.data(), piece.data(), piece.size()) != 0) {
            same = false;
            return Status::Unknown;  // ends the walk; `same` says why
        }
        at += r.bytes;
        return Status::Ok;
    });
    if (!same) return Status::Ok;
    if (s != Status::Ok) return s;
    store::IoResult size = copy->size();
    if (!size.ok()) return size.status;
    same = size.bytes == at;
    return Status::Ok;
}

void removeCopies(store::FileAccess& files, const std::vector<std::string>& made) {
    for (const std::string& path : made) files.removeFile(path);
}

}  // namespace

LedgerFiles ledgerFilesIn(const std::string& folder) {
    return {store::utf8Join(folder, kLedgerFileName), store::utf8Join(folder, kSettingsFileName),
            store::utf8Join(folder, kRecycleFile), store::utf8Join(folder, kBackupFolderName)};
}

CopyOutcome copyLedgerFiles(store::FileAccess& files, store::RecordStore& openStore,
                            const LedgerFiles& from, const std::string& toFolder) {
    using R = CopyOutcome::Result;
    const std::string fromFolder =
        store::utf8FromPath(store::pathFromUtf8(from.ledgerPath).parent_path());
    if (sameFolder(fromFolder, toFolder)) return outcome(R::SameFolder);
    Status s = makeFolders(files, toFolder);
    if (s == Status::BadPath) return outcome(R::TargetNotUsable, s, toFolder);
    if (s != Status::Ok) return outcome(R::Failed, s, toFolder);
    store::PathInfo folderInfo;
    s = files.stat(toFolder, folderInfo);
    if (s != Status::Ok) return outcome(R::Failed, s, toFolder);
    if (folderInfo.kind != store::PathKind::Folder || !folderInfo.writable) {
        return outcome(R::TargetNotUsable, Status::AccessDenied, toFolder);
    }

    // What there is to copy: the database, the settings file and the bin when they are there,
    // and every file of the backup folder.
    const LedgerFiles to = ledgerFilesIn(toFolder);
    std::vector<OneCopy> plan{{from.ledgerPath, to.ledgerPath, true}};
    for (const auto& [source, target] :
         {std::pair{from.settingsPath, to.settingsPath}, std::pair{from.binPath, to.binPath}}) {
        if (exists(files, source, s)) plan.push_back({source, target, false});
        if (s != Status::Ok) return outcome(R::Failed, s, source);
    }
    std::vector<fs::path> backups;
    s = files.listFiles(from.backupFolder, backups);
    if (s == Status::NotFound) {
        backups.clear();
    } else if (s != Status::Ok) {
        return outcome(R::Failed, s, from.backupFolder);
    }
    for (const fs::path& name : backups) {
        plan.push_back({store::utf8Join(from.backupFolder, name),
                        store::utf8Join(to.backupFolder, name), false});
    }
    // Nothing of the target is replaced: a name taken stops the move before its first copy.
    for (const OneCopy& c : plan) {
        if (exists(files, c.to, s)) return outcome(R::TargetTaken, Status::AccessDenied, c.to);
        if (s != Status::Ok) return outcome(R::Failed, s, c.to);
    }
    if (!backups.empty()) {
        s = files.createFolder(to.backupFolder);
        if (s == Status::BadPath) return outcome(R::TargetTaken, s, to.backupFolder);
        if (s != Status::Ok) return outcome(R::Failed, s, to.backupFolder);
    }

    std::vector<std::string> made;
    for (const OneCopy& c : plan) {
        s = store::createWholeFileWith(files, c.to, [&](const store::ChunkWriter& write) {
            return readOriginal(files, openStore, c, write);
        });
        if (s != Status::Ok) {
            // A failed flush of the folder leaves the named copy behind: it goes too.
            if (s != Status::AccessDenied) files.removeFile(c.to);
            removeCopies(files, made);
            return outcome(s == Status::AccessDenied ? R::TargetTaken : R::Failed, s, c.to);
        }
        made.push_back(c.to);
    }
    // Only copies read back whole and equal count: a disk that took the writes but lost bytes,
    // or another instance that wrote meanwhile, stops the move here.
    for (const OneCopy& c : plan) {
        bool same = true;
        s = checkCopy(files, openStore, c, same);
        if (s != Status::Ok || !same) {
            removeCopies(files, made);
            return s != Status::Ok ? outcome(R::Failed, s, c.to) : outcome(R::Changed, s, c.from);
        }
    }
    CopyOutcome copied = outcome(R::Copied);
    copied.made = std::move(made);
    return copied;
}

void removeCopies(store::FileAccess& files, const CopyOutcome& outcome) {
    removeCopies(files, outcome.made);
}

std::string copyFailureText(const CopyOutcome& o) {
    using R = CopyOutcome::Result;
    const std::string file = o.file;
    switch (o.result) {
        case R::Copied:
            return "";
        case R::SameFolder:
            return "账本已经在这个文件夹里。";
        case R::TargetNotUsable:
            return "无法在这个文件夹里写入文件：" + file;
        case R::TargetTaken:
            return "这个文件夹里已有同名的文件，没有覆盖它：" + file;
        case R::Failed:
            return "复制失败：" + file + "（" + gbkToUtf8(store::errorText(o.status)) + "）";
        case R::Changed:
            return "复制后的文件与原文件不一致（可能有另一个窗口正在修改）：" + file;
    }
    return "";
}

}  // namespace ledger
