/*
 * Builds the day list's context menu fresh on each right-click. The constructor switches the view
 * to custom context menus; each request builds a menu, runs it modally at the pointer and then
 * deletes it. buildMenu first chooses the row under the pointer. It enables 修改, 删除 and 设为每月重复…
 * only while the ledger's day list has a chosen row, and 撤销 and 重做 from the undo history.
 */
#include "ui/day_list_menu.h"

#include <QMenu>
#include <QTableView>

#include "ledger/days/day_page.h"
#include "ledger/history/undo_history.h"
#include "ui/day_page_widget.h"
#include "ui/gbk_text.h"

namespace ui {

DayListMenu::DayListMenu(QTableView* view, DayPageWidget* page, ledger::DayPage& dayPage,
                         const ledger::UndoHistory& history)
    : QObject(view), view_(view), page_(page), dayPage_(dayPage), history_(history) {
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = buildMenu(pos);
        menu->exec(view_->viewport()->mapToGlobal(pos));
        delete menu;
    });
}

QMenu* DayListMenu::buildMenu(const QPoint& pos) {
    const QModelIndex at = view_->indexAt(pos);
    if (at.isValid()) view_->selectRow(at.row());
    // Read back from the ledger rather than from `at`: selectRow reaches the ledger through the
    // page's selection handler, and a click on empty space keeps the row chosen before.
    const bool row = dayPage_.dayList().selected() >= 0;

    auto* menu = new QMenu(view_);
    menu->setObjectName(QStringLiteral("菜单_收支"));
    QAction* modify = menu->addAction(QStringLiteral("修改"));
    modify->setEnabled(row);
    connect(modify, &QAction::triggered, this, [this] { dayPage_.beginModify(); });
    QAction* remove = menu->addAction(QStringLiteral("删除"));
    remove->setEnabled(row);
    connect(remove, &QAction::triggered, page_, &DayPageWidget::requestDelete);
    menu->addSeparator();

    // The history's texts are GBK; with nothing to undo the plain word stands.
    const QString undoText =
        history_.canUndo() ? fromGbk(history_.undoText()) : QStringLiteral("撤销");
    QAction* undo = menu->addAction(undoText + QStringLiteral("\tCtrl+Z"));
    undo->setEnabled(history_.canUndo());
    connect(undo, &QAction::triggered, this, &DayListMenu::undoRequested);
    const QString redoText =
        history_.canRedo() ? fromGbk(history_.redoText()) : QStringLiteral("重做");
    QAction* redo = menu->addAction(redoText + QStringLiteral("\tCtrl+Y"));
    redo->setEnabled(history_.canRedo());
    connect(redo, &QAction::triggered, this, &DayListMenu::redoRequested);
    menu->addSeparator();
    QAction* repeat = menu->addAction(QStringLiteral("设为每月重复…"));
    repeat->setEnabled(row);
    connect(repeat, &QAction::triggered, this, [this] {
        // Read again when triggered; a choice lost meanwhile emits nothing.
        const int chosen = dayPage_.dayList().selected();
        if (chosen >= 0) emit repeatRequested(dayPage_.dayList().entry(chosen));
    });
    return menu;
}

}  // namespace ui
