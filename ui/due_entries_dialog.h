#pragma once

// The list of recurring entries that fell due (到期的重复记账), each ticked: 记入 adds the ticked
// ones and skips the unticked ones for good; 以后再说 leaves them all for the next time.

#include <QDialog>
#include <vector>

#include "ledger/recurring/recurring_book.h"

class QListWidget;

namespace ui {

class DueEntriesDialog : public QDialog {
    Q_OBJECT
  public:
    // Lists `due` ("每月房租 3000.00元 12月1日", the year shown when not `thisYear`).
    DueEntriesDialog(std::vector<ledger::DueEntry> due, int thisYear, QWidget* parent);

    const std::vector<ledger::DueEntry>& due() const { return due_; }
    // One flag per due entry: whether it is ticked.
    std::vector<bool> ticks() const;

  private:
    std::vector<ledger::DueEntry> due_;
    QListWidget* list_ = nullptr;
};

}  // namespace ui
