/*
 * Sets up Qt and its translations, then hands control to ConfigApp, whose result becomes the exit
 * code.
 */
#include "ConfigApp.h"
#include "FontConfiguration.h"
#include "Prompter.h"
#include "Translations.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    FontConfigurationReader fonts;  // beside Qt's start
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkor"));
    installTranslations(app, QLocale::system(), QStringLiteral("velkor"));
    fonts.wait();
    // Declared before configApp, which is constructed with it, and so destroyed after it.
    QtPrompter prompter;
    ConfigApp configApp(prompter);
    return configApp.run();
}
