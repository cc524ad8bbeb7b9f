/*
 * Sets up the Qt application and its translations before constructing ConfigApp, whose run()
 * result becomes the process exit code.
 */
#include "ConfigApp.h"
#include "Prompter.h"
#include "Translations.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkor"));
    installTranslations(app, QLocale::system(), QStringLiteral("velkor"));
    QtPrompter prompter;
    ConfigApp configApp(prompter);
    return configApp.run();
}
