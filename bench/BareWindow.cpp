// The yardsticks of the start-up figures: a bare QApplication showing a plain QWidget, and (built
// with BARE_WITH_TEXT) the same window showing one line of text. A window without text never loads
// the font database, which any window with a label pays for before its first paint; the second
// yardstick tells that fixed cost apart from the programs' own.
#include "ShownReporter.h"

#include <QApplication>
#include <QWidget>
#if defined(BARE_WITH_TEXT)
#include <QLabel>
#include <QVBoxLayout>
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
#if defined(BARE_WITH_TEXT)
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Текст"), &window));
#endif
    bench::ShownReporter reporter(&window, [] { QCoreApplication::quit(); });
    window.show();
    return app.exec();
}
