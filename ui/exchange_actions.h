#pragma once

// The window's 导出... (query page) and 导入账单... (settings page): the dialogs they open and what
// they do with the ledger. Kept out of the window so that a page widget can call them as they are.

#include <QString>
#include <functional>
#include <string>

#include "exchange/ledger_export.h"
#include "ledger/session/session.h"
#include "store/record_store.h"

class QWidget;

namespace ui {

class CategoryRulesWindow;
class ImportPreviewDialog;

// What the two actions do outside the window; tests replace these.
struct ExchangeHooks {
    // The file to export to, with its extension, offered `suggested` (a path in the documents
    // folder named after the range); empty when cancelled. Default: ExportFileDialog.
    std::function<QString(QWidget* parent, const QString& suggested)> chooseExportFile;
    // The file to import; empty when cancelled. Default: an open-file dialog.
    std::function<QString(QWidget* parent)> chooseImportFile;
    // Shows the preview; true when the user confirms. Default: the dialog's exec().
    std::function<bool(ImportPreviewDialog& preview)> confirmImport;
    // Shows the window of the category rules. Default: its exec().
    std::function<void(CategoryRulesWindow& window)> showCategoryRules;
};

// How an action tells the user the outcome (UTF-8 text; `error` for a failure).
using Tell = std::function<void(const QString& text, bool error)>;

// 导出...: asks for a file and exports the entries `filter` takes to it; tells the number written
// or the reason it failed. Nothing is written when the user cancels.
void exportEntries(QWidget* parent, ledger::Session& session, const exchange::ExportFilter& filter,
                   const ExchangeHooks& hooks, const Tell& tell);

// 导入账单...: asks for a file, reads it off the window's thread with a progress dialog that can
// cancel it (import_progress.h), plans it against the session's ledger (a file that does not read
// is told with its line and reason), shows the preview and, on confirm, adds the ticked rows in
// one batch through the session (all or nothing), then calls `added`. Cancelling at any step
// changes nothing.
void importBill(QWidget* parent, ledger::Session& session, const ExchangeHooks& hooks,
                const Tell& tell, const std::function<void()>& added);

// 类别规则...: the window of the rules an import chooses categories by, over the session's
// settings file and categories.
void openCategoryRules(QWidget* parent, ledger::Session& session, const ExchangeHooks& hooks);

}  // namespace ui
