#pragma once

// The recycle bin's window (回收站), opened from the settings page: the deleted entries, newest
// first (deleted at, date, kind, item, amount, category, note), with 恢复 (back into the ledger
// and out of the bin), 彻底删除 and 清空, each asking first. Its rows are read from Recycle.edb
// every time something changes, so it shows what another instance did too.

#include <QDialog>
#include <vector>

#include "ledger/entries/entry_changes.h"
#include "ledger/safety/recycle_bin.h"

class QPushButton;
class QStandardItemModel;
class QTableView;

namespace ledger {
class Session;
}

namespace ui {

struct WindowHooks;

class RecycleBinWindow : public QDialog, private ledger::EntryChangeListener {
    Q_OBJECT
  public:
    // Shows the bin of `session`; questions and messages go through `hooks`. Both outlive the
    // window. A bin that cannot be opened is named in a message and left as it is.
    RecycleBinWindow(ledger::Session& session, const WindowHooks& hooks, QWidget* parent);
    ~RecycleBinWindow() override;

    // Reads the bin again and shows it.
    void reload();

  signals:
    // Entries went back into the ledger: the day page shows them.
    void entriesRestored();

  private:
    // A delete, an undo or a restore of this run moves entries into or out of the bin: while the
    // window is shown, its rows follow once the change is done, without a message when the bin
    // cannot be read then.
    void entryAdded(const ledger::Entry&) override { reloadSoon(); }
    void entryDeleted(const ledger::Entry&) override { reloadSoon(); }
    void batchEnded() override { reloadSoon(); }
    void reloadSoon();
    void showRows(bool tellFailure);
    bool reloadQueued_ = false;

    void restoreSelected();
    void removeSelected();
    void clearAll();
    std::vector<ledger::BinEntry> selectedEntries() const;
    bool ask(const QString& text);
    void tell(const QString& text);
    void showFailure(const QString& action, store::Status why);

    ledger::Session& session_;
    const WindowHooks& hooks_;
    std::vector<ledger::BinEntry> entries_;  // the rows, as last read
    QStandardItemModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* clear_ = nullptr;
};

}  // namespace ui
