#pragma once

// The item box's completion list, for the tests, the benchmarks and the screenshots: a window of
// its own, found by its name among all widgets.

#include <QAbstractItemView>
#include <QApplication>

namespace ui {

inline QAbstractItemView* itemCompletionList() {
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == QStringLiteral("项目候选")) {
            return qobject_cast<QAbstractItemView*>(w);
        }
    }
    return nullptr;
}

}  // namespace ui
