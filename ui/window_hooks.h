#pragma once

// What the window and its pages do outside themselves; tests replace these.

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

#include "ledger/place/ledger_folder.h"
#include "ledger/place/start_memory.h"
#include "ledger/session/session.h"
#include "store/status.h"
#include "ui/backup_actions.h"
#include "ui/exchange_actions.h"
#include "ui/message_boxes.h"

namespace ui {

// Where the ledger's folder came from, and how the settings page's 更改位置... asks for another
// one and remembers it.
struct FolderHooks {
    // The settings page names it; beside the program (portable use) the folder goes with the
    // program, and 更改位置... is not offered.
    ledger::FolderSource source = ledger::FolderSource::DataOption;
    // Said once the window is up (a remembered folder that could not be used), UTF-8.
    std::string startNotice;
    // Asks for a folder, starting at `current`; empty when the user cancels. Default: the
    // platform's folder dialog.
    std::function<QString(const QString& current)> chooseFolder;
    // Keeps `folder` as the user's choice for the next start. Default: the file in the user's
    // configuration folder (ledger_folder.h).
    std::function<store::Status(const std::string& folder)> remember;
};

// What the last run left for this one (start_memory.h). Without `recall` the window has no memory:
// it opens in income mode and offers no starter categories, as the defined window does; the
// program itself passes the memory of the user's configuration folder.
struct StartHooks {
    std::function<ledger::StartMemory()> recall;
    // Keeps `memory` for the next start; a failure only means the next start does not know.
    std::function<void(const ledger::StartMemory& memory)> remember;
};

struct WindowHooks {
    // Shows a message box; for a Yes/No question returns true for Yes. Default: showMessageBox
    // over the window.
    std::function<bool(const MessageBoxRequest&)> messageBox;
    // Opens a link. Default: QDesktopServices.
    std::function<void(const QUrl&)> openUrl;
    // The local clock. Default: QDateTime::currentDateTime.
    std::function<QDateTime()> clock;
    // The toolbar's "退出". Default: closes the window and ends the event loop with code 0.
    std::function<void()> quit;
    // The file dialogs and the preview of 导出... and 导入账单....
    ExchangeHooks exchange;
    FolderHooks folder;
    StartHooks start;
    // From how many records a start reads the ledger's entries on a thread of its own while the
    // window shows (Session::loadAside).
    int32_t loadAsideFromRecords = ledger::Session::kLoadAsideFromRecords;
    // 立即备份's second folder: how it is chosen and kept.
    BackupHooks backup;
};

}  // namespace ui
