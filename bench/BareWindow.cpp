// The yardstick of the start-up figures: a bare QApplication showing a plain QWidget.
#include "ShownReporter.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    bench::ShownReporter reporter(&window, [] { QCoreApplication::quit(); });
    window.show();
    return app.exec();
}
