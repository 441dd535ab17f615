#pragma once

// The one application object of a window benchmark, made on first use, on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise; the window's hooks that answer every question and stand
// the clock at noon of `today`; and letting the window work off what it queued.

#include <QApplication>
#include <QDate>
#include <QDateTime>

#include "ui/window_hooks.h"

inline QApplication* benchApplication(const char* name) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QApplication* a = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return a;
}

inline ui::WindowHooks quietHooks(QDate today) {
    ui::WindowHooks h;
    h.messageBox = [](const ui::MessageBoxRequest&) { return true; };
    h.clock = [today] { return QDateTime(today, QTime(12, 0)); };
    h.quit = [] {};
    return h;
}

inline void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}
