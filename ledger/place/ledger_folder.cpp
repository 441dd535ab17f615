/*
 * Decides which folder holds the ledger and reports why. gatherFolderFacts does every file check
 * (program folder, portable mark, remembered folder and its state), chooseLedgerFolder then picks
 * from those facts alone, in the order data option, portable program folder, usable remembered
 * folder, per-user data folder, program folder. placeLedger joins the two, creates a chosen
 * per-user folder and builds a notice when a remembered folder had to be passed over. The
 * remembered folder is one absolute path on one line in the user's config folder, written by
 * rememberFolder and read back by readRememberedFolder.
 */
#include "ledger/place/ledger_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "store/whole_file.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;

// The UTF-8 text of an environment variable; on Windows read wide, since the narrow environment
// is in the system's code page.
std::string env(const char* name) {
#ifdef _WIN32
    // Each byte of the name is widened to one wchar_t, which holds for the ASCII variable names
    // this file passes.
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    return value ? store::utf8FromPath(fs::path(value)) : "";
#else
    const char* value = std::getenv(name);
    return value ? value : "";
#endif
}

std::string inFolder(const std::string& folder, const char* name) {
    return store::utf8Join(folder, name);
}

// A remembered file of more than this is no path the program wrote.
constexpr size_t kRememberedLimit = 4096;

}  // namespace

UserEnvironment processEnvironment() {
    UserEnvironment e;
    e.xdgDataHome = env("XDG_DATA_HOME");
    e.xdgConfigHome = env("XDG_CONFIG_HOME");
    e.home = env("HOME");
    e.localAppData = env("LOCALAPPDATA");
#ifdef _WIN32
    e.windows = true;
#endif
    return e;
}

std::string userDataFolder(const UserEnvironment& e) {
    // On Windows only LOCALAPPDATA counts; when it is empty the result is "", which
    // chooseLedgerFolder turns into the program folder.
    if (e.windows) return e.localAppData.empty() ? "" : inFolder(e.localAppData, kAppFolderName);
    // A relative XDG value is to be ignored: it would move with the working folder.
    if (store::pathFromUtf8(e.xdgDataHome).is_absolute())
        return inFolder(e.xdgDataHome, kAppFolderName);
    // For example, HOME=/home/a with no absolute XDG_DATA_HOME gives /home/a/.local/share/
    // followed by kAppFolderName.
    if (e.home.empty()) return "";
    return store::utf8Join(store::utf8Join(store::utf8Join(e.home, ".local"), "share"),
                           kAppFolderName);
}

std::string userConfigFolder(const UserEnvironment& e) {
    // On Windows the config folder is the same folder as the data folder.
    if (e.windows) return e.localAppData.empty() ? "" : inFolder(e.localAppData, kAppFolderName);
    if (store::pathFromUtf8(e.xdgConfigHome).is_absolute())
        return inFolder(e.xdgConfigHome, kAppFolderName);
    if (e.home.empty()) return "";
    return store::utf8Join(store::utf8Join(e.home, ".config"), kAppFolderName);
}

FolderChoice chooseLedgerFolder(const FolderFacts& facts) {
    FolderChoice c;
    if (facts.dataOption) {
        c.folder = *facts.dataOption;
        c.source = FolderSource::DataOption;
        return c;
    }
    if (facts.programFolderWritable && facts.programFolderHoldsLedger) {
        c.folder = facts.programFolder;
        c.source = FolderSource::Portable;
        return c;
    }
    // A remembered folder is only looked at when neither a data option nor a portable program
    // folder applies.
    if (facts.remembered) {
        if (facts.rememberedState == RememberedState::Usable) {
            c.folder = *facts.remembered;
            c.source = FolderSource::Remembered;
            return c;
        }
        // The unusable folder and its state are kept for placeLedger's notice while the choice
        // falls through to the per-user folder.
        c.unusableRemembered = *facts.remembered;
        c.unusableState = facts.rememberedState;
    }
    c.folder = userDataFolder(facts.env);
    c.source = FolderSource::UserData;
    // An empty per-user folder means the environment gave no usable base, so the program folder is
    // used even though it was not found portable.
    if (c.folder.empty()) {
        c.folder = facts.programFolder;
        c.source = FolderSource::Portable;
    }
    return c;
}

RememberedState rememberedFolderState(store::FileAccess& files, const std::string& folder) {
    store::PathInfo info;
    // A failed stat is reported as Missing, like a path that does not exist.
    if (files.stat(folder, info) != store::Status::Ok) return RememberedState::Missing;
    switch (info.kind) {
        case store::PathKind::Missing:
            return RememberedState::Missing;
        case store::PathKind::Folder:
            break;
        default:
            return RememberedState::NotFolder;
    }
    if (!info.writable) return RememberedState::ReadOnly;
    store::PathInfo ledgerInfo;
    // A failed stat of the ledger file counts as no ledger; a ledger that exists but is not a file
    // passes the read-only check below.
    if (files.stat(inFolder(folder, kLedgerFileName), ledgerInfo) != store::Status::Ok ||
        ledgerInfo.kind == store::PathKind::Missing) {
        return RememberedState::NoLedger;
    }
    if (ledgerInfo.kind == store::PathKind::File && !ledgerInfo.writable) {
        return RememberedState::ReadOnly;
    }
    return RememberedState::Usable;
}

bool folderHoldsLedger(store::FileAccess& files, const std::string& folder) {
    store::PathInfo info;
    return files.stat(inFolder(folder, kLedgerFileName), info) == store::Status::Ok &&
           info.kind != store::PathKind::Missing;
}

FolderFacts gatherFolderFacts(store::FileAccess& files, const std::string& programFolder,
                              const std::optional<std::string>& dataOption,
                              const UserEnvironment& env) {
    FolderFacts f;
    f.programFolder = programFolder;
    f.dataOption = dataOption;
    f.env = env;
    // With a data option nothing is checked; the other facts keep their defaults, which
    // chooseLedgerFolder never reads in that case.
    if (dataOption) return f;
    store::PathInfo info;
    f.programFolderWritable = files.stat(programFolder, info) == store::Status::Ok &&
                              info.kind == store::PathKind::Folder && info.writable;
    store::PathInfo mark;
    // The program folder counts as holding a ledger when either the ledger file or the portable
    // mark exists there.
    f.programFolderHoldsLedger =
        folderHoldsLedger(files, programFolder) ||
        (files.stat(inFolder(programFolder, kPortableMarkName), mark) == store::Status::Ok &&
         mark.kind != store::PathKind::Missing);
    const std::string config = userConfigFolder(env);
    // Without a config folder there is nowhere to read a remembered folder from, so none is
    // considered.
    if (!config.empty()) f.remembered = readRememberedFolder(files, config);
    if (f.remembered) f.rememberedState = rememberedFolderState(files, *f.remembered);
    return f;
}

LedgerPlace placeLedger(store::FileAccess& files, const std::string& programFolder,
                        const std::optional<std::string>& dataOption, const UserEnvironment& env) {
    LedgerPlace place;
    place.choice = chooseLedgerFolder(gatherFolderFacts(files, programFolder, dataOption, env));
    // A folder that cannot be made is left for the ledger's open to report.
    if (place.choice.source == FolderSource::UserData) makeFolders(files, place.choice.folder);
    // The notice is only set when chooseLedgerFolder recorded a remembered folder it could not
    // use.
    if (!place.choice.unusableRemembered.empty()) {
        place.notice = "上次选择的账本位置现在无法使用（" +
                       rememberedStateText(place.choice.unusableState) + "）：\n" +
                       place.choice.unusableRemembered + "\n\n本次使用：\n" + place.choice.folder +
                       "\n\n那里的文件没有改动。等它能用时（插上U盘或连上共享文件夹）重新启动"
                       "程序，就会回到那里。";
    }
    return place;
}

bool sameFolder(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    // absolute then weakly_canonical resolve the existing part of each path, so two spellings of
    // one folder, such as a trailing "." or a symbolic link, compare equal.
    const fs::path ca = fs::weakly_canonical(fs::absolute(store::pathFromUtf8(a), ec1), ec1);
    const fs::path cb = fs::weakly_canonical(fs::absolute(store::pathFromUtf8(b), ec2), ec2);
    // When either path cannot be resolved, the comparison falls back to the lexically normal
    // forms, which follow no links.
    if (ec1 || ec2) {
        return store::pathFromUtf8(a).lexically_normal() ==
               store::pathFromUtf8(b).lexically_normal();
    }
    return ca == cb;
}

store::Status makeFolders(store::FileAccess& files, const std::string& folder) {
    store::PathInfo info;
    store::Status s = files.stat(folder, info);
    if (s != store::Status::Ok) return s;
    if (info.kind == store::PathKind::Folder) return store::Status::Ok;
    // An existing path that is not a folder cannot become one, so nothing is created.
    if (info.kind != store::PathKind::Missing) return store::Status::BadPath;
    const fs::path path = store::pathFromUtf8(folder);
    const fs::path parent = path.parent_path();
    // The parent is made first, recursively; the check stops at a root, whose parent_path is
    // itself ("/" gives "/"), and at a bare relative name, whose parent is empty.
    if (!parent.empty() && parent != path) {
        s = makeFolders(files, store::utf8FromPath(parent));
        if (s != store::Status::Ok) return s;
    }
    return files.createFolder(folder);
}

std::optional<std::string> readRememberedFolder(store::FileAccess& files,
                                                const std::string& configFolder) {
    std::string bytes;
    if (store::readWholeFile(files, inFolder(configFolder, kRememberedFolderFile), kRememberedLimit,
                             bytes) != store::Status::Ok) {
        return std::nullopt;
    }
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    // A path with an inner line break, a NUL byte or no root is rejected as not one the program
    // wrote.
    if (bytes.empty() || bytes.find('\n') != std::string::npos ||
        bytes.find('\0') != std::string::npos || !store::pathFromUtf8(bytes).is_absolute()) {
        return std::nullopt;
    }
    return bytes;
}

store::Status rememberFolder(store::FileAccess& files, const std::string& configFolder,
                             const std::string& folder) {
    // With no config folder there is nowhere to remember the choice.
    if (configFolder.empty()) return store::Status::BadPath;
    store::Status s = makeFolders(files, configFolder);
    if (s != store::Status::Ok) return s;
    // The trailing newline is stripped again by readRememberedFolder.
    return store::replaceWholeFile(files, inFolder(configFolder, kRememberedFolderFile),
                                   folder + "\n");
}

std::string rememberedStateText(RememberedState state) {
    switch (state) {
        case RememberedState::Usable:
            return "";
        case RememberedState::Missing:
            return "找不到这个文件夹";
        case RememberedState::NotFolder:
            return "它不是文件夹";
        case RememberedState::NoLedger:
            return "文件夹里没有账本";
        case RememberedState::ReadOnly:
            return "无法写入";
    }
    // Reached only for a value outside the enumerators, which gets no text.
    return "";
}

}  // namespace ledger
