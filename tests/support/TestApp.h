#pragma once

#include <QApplication>
#include <QString>

#include <ostream>

// The one QApplication of a widget test program, made on first use (offscreen under ctest).
inline QApplication& testApp()
{
    static int argc = 1;
    static char name[] = "qzv-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? qobject_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    return *app;
}

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
