#pragma once

// Which folder holds the ledger (Database.edb, pz.ini, Recycle.edb and backup/).
//
// Definitions:
//   program folder   the folder the program file is in.
//   portable use     the program folder may be written and holds Database.edb or a file named
//                    `portable`: the ledger stays beside the program, as on a USB stick that
//                    carries both.
//   user data folder $XDG_DATA_HOME/Tamvelo (an absolute XDG_DATA_HOME only), else
//                    ~/.local/share/Tamvelo; on Windows %LOCALAPPDATA%\Tamvelo.
//   remembered folder the folder the user last chose on the settings page (更改位置...), kept in
//                    a small file of the user's configuration folder.
//
// The order: --data, then portable use, then the remembered folder when it still holds a ledger
// that may be written, then the user data folder. A remembered folder that is gone is not
// forgotten: the stick may be back at the next start.

#include <optional>
#include <string>

#include "store/file_access.h"

namespace ledger {

inline constexpr char kLedgerFileName[] = "Database.edb";
inline constexpr char kSettingsFileName[] = "pz.ini";
inline constexpr char kPortableMarkName[] = "portable";
inline constexpr char kAppFolderName[] = "Tamvelo";
// The file in the user's configuration folder that names the remembered folder: the path's bytes
// followed by one line feed.
inline constexpr char kRememberedFolderFile[] = "ledger-folder";

// The environment values the rule reads; empty when unset.
struct UserEnvironment {
    std::string xdgDataHome;
    std::string xdgConfigHome;
    std::string home;
    std::string localAppData;  // Windows
    bool windows = false;
};
// The running process's values.
UserEnvironment processEnvironment();

// $XDG_DATA_HOME/Tamvelo or ~/.local/share/Tamvelo (Windows: %LOCALAPPDATA%\Tamvelo); empty when
// the environment names no home.
std::string userDataFolder(const UserEnvironment& env);
// $XDG_CONFIG_HOME/Tamvelo or ~/.config/Tamvelo (Windows: %LOCALAPPDATA%\Tamvelo); empty when
// the environment names no home.
std::string userConfigFolder(const UserEnvironment& env);

// Why a remembered folder cannot be used now.
enum class RememberedState {
    Usable,
    Missing,    // nothing there (a stick taken out, a share not mounted)
    NotFolder,  // a file or something else
    NoLedger,   // a folder without Database.edb (an empty mount point)
    ReadOnly,   // the folder or its Database.edb may not be written
};

// What the rule needs to know of the disk; gatherFolderFacts reads it.
struct FolderFacts {
    std::string programFolder;
    bool programFolderWritable = false;
    bool programFolderHoldsLedger = false;  // Database.edb or `portable` there
    std::optional<std::string> dataOption;  // --data DIR
    std::optional<std::string> remembered;  // the remembered folder, when one is kept
    RememberedState rememberedState = RememberedState::Usable;
    UserEnvironment env;
};

enum class FolderSource {
    DataOption,  // --data
    Portable,    // beside the program
    Remembered,  // the folder the user chose
    UserData,    // the user data folder
};

struct FolderChoice {
    std::string folder;
    FolderSource source = FolderSource::UserData;
    // The remembered folder that could not be used, and why; empty when there was none or it was
    // used.
    std::string unusableRemembered;
    RememberedState unusableState = RememberedState::Usable;
};

// The rule itself, on facts alone: no file is touched. Without a home (no user data folder) the
// ledger stays in the program folder.
FolderChoice chooseLedgerFolder(const FolderFacts& facts);

// The folder this start uses, and what it must tell the user (UTF-8; empty when all is as
// chosen): a remembered folder that could not be used, named with why and with the folder used
// instead.
struct LedgerPlace {
    FolderChoice choice;
    std::string notice;
};
// The rule on the facts as they are now (gatherFolderFacts); the user data folder, when it is the
// one, is made when missing (a --data folder never is).
LedgerPlace placeLedger(store::FileAccess& files, const std::string& programFolder,
                        const std::optional<std::string>& dataOption, const UserEnvironment& env);

// Reads what chooseLedgerFolder needs through `files`: the program folder's state and the
// remembered folder (from userConfigFolder(env)) and its state.
FolderFacts gatherFolderFacts(store::FileAccess& files, const std::string& programFolder,
                              const std::optional<std::string>& dataOption,
                              const UserEnvironment& env);

// How a remembered folder stands now.
RememberedState rememberedFolderState(store::FileAccess& files, const std::string& folder);

// Whether `folder` holds a Database.edb (a file, or something else in its place).
bool folderHoldsLedger(store::FileAccess& files, const std::string& folder);

// Whether the two folders name one place: the same folder by another spelling or through a link.
bool sameFolder(const std::string& a, const std::string& b);

// Creates `folder` and every missing folder above it. Ok when it is a folder at the end.
store::Status makeFolders(store::FileAccess& files, const std::string& folder);

// The remembered folder kept in `configFolder`; nullopt when none is kept or the file cannot be
// read as one absolute path.
std::optional<std::string> readRememberedFolder(store::FileAccess& files,
                                                const std::string& configFolder);
// Keeps `folder` as the remembered one in `configFolder` (made when missing), replaced
// atomically: a cut leaves the old choice or the new one.
store::Status rememberFolder(store::FileAccess& files, const std::string& configFolder,
                             const std::string& folder);

// The user's words for why a remembered folder cannot be used, in UTF-8.
std::string rememberedStateText(RememberedState state);

}  // namespace ledger
