#include "ConfigApp.h"
#include "Prompter.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkor"));
    QtPrompter prompter;
    ConfigApp configApp(prompter);
    return configApp.run();
}
