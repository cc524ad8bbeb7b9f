#pragma once

#include <QCoreApplication>

// The one application object of a test program that needs an event loop and timers but no
// window (the sessions' tests), made on first use.
inline QCoreApplication& coreTestApp()
{
    static int argc = 1;
    static char name[] = "qzv-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = qApp ? qApp : new QCoreApplication(argc, argv);
    return *app;
}
