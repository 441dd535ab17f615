#pragma once

// The day list's context menu: 修改 and 删除 for the row under the pointer, then 撤销 and 重做
// naming what they would do ("撤销删除：买菜 12.50元"), each disabled when there is nothing.

#include <QObject>
#include <QPoint>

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

  private:
    QTableView* view_;
    DayPageWidget* page_;
    ledger::DayPage& dayPage_;
    const ledger::UndoHistory& history_;
};

}  // namespace ui
