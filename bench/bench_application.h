#pragma once

// The one application object of a window benchmark, made on first use, on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>

inline QApplication* benchApplication(const char* name) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QApplication* a = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return a;
}
