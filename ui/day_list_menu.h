#pragma once

// The day list's context menu: 修改 and 删除 for the row under the pointer, then 撤销 and 重做
// naming what they would do ("撤销删除：买菜 12.50元"), each disabled when there is nothing, then
// 设为每月重复… for the row's entry.

#include <QObject>
#include <QPoint>

#include "ledger/entries/entry.h"

class QMenu;
class QTableView;

namespace ledger {
class DayPage;
class UndoHistory;
}  // namespace ledger

namespace ui {

class DayPageWidget;

class DayListMenu : public QObject {
    Q_OBJECT
  public:
    // Gives `view` (the day page's list) this menu. All four outlive the menu.
    DayListMenu(QTableView* view, DayPageWidget* page, ledger::DayPage& dayPage,
                const ledger::UndoHistory& history);

    // The menu for a click at `pos` in the view's viewport; the row there, if any, is chosen
    // first. The caller owns it.
    QMenu* buildMenu(const QPoint& pos);

  signals:
    void undoRequested();
    void redoRequested();
    // 设为每月重复…: a recurring rule is to be made from the chosen row's entry.
    void repeatRequested(const ledger::Entry& e);

  private:
    QTableView* view_;
    DayPageWidget* page_;
    ledger::DayPage& dayPage_;
    const ledger::UndoHistory& history_;
};

}  // namespace ui
