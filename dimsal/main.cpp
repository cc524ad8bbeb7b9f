/*
 * Runs font reading alongside Qt's start, then returns the monitor's result as the exit status.
 */
#include "MonitorApp.h"
#include "FontConfiguration.h"
#include "Translations.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    FontConfigurationReader fonts;  // beside Qt's start
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dimsal"));
    // Must precede MonitorApp: tr() translates at the moment it is called.
    installTranslations(app, QLocale::system(), QStringLiteral("dimsal"));
    fonts.wait();
    return MonitorApp().run();
}
