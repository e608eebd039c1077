// The one QApplication of a test program, made on first use as the real
// program makes its own; closing the last window does not end it.
#pragma once

#include <QApplication>

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "kre_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        auto* made = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return made;
    }();
    return *application;
}
