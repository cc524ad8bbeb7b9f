/*
 * Builds the Qt application, installs translations for the system locale and returns what
 * MonitorApp's run gives.
 */
#include "MonitorApp.h"
#include "Translations.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dimsal"));
    installTranslations(app, QLocale::system(), QStringLiteral("dimsal"));
    return MonitorApp().run();
}
