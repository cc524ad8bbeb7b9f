// Builds and shows one program's main window exactly as its main() does (the real prompter,
// clock and a modal exec), and reports the first paint; see ShownReporter.
#include "ShownReporter.h"

#include "FontConfiguration.h"
#include "Prompter.h"

#include <QApplication>

#if defined(PROBE_VELKOR)
#include "ConfigDialog.h"
#elif defined(PROBE_DIMSAL)
#include "Clock.h"
#include "MonitorDialog.h"
#endif

int main(int argc, char** argv)
{
    FontConfigurationReader fonts;
    QApplication app(argc, argv);
#if defined(PROBE_VELKOR)
    QApplication::setApplicationName(QStringLiteral("Velkor"));
    fonts.wait();
    QtPrompter prompter;
    ConfigDialog dialog(prompter);
#elif defined(PROBE_DIMSAL)
    QApplication::setApplicationName(QStringLiteral("dimsal"));
    fonts.wait();
    QtPrompter prompter;
    SystemClock clock;
    MonitorDialog dialog(prompter, clock, PollEngine::Placement::OwnThread);
#endif
    bench::ShownReporter reporter(&dialog, [&dialog] { static_cast<QDialog&>(dialog).done(0); });
    dialog.exec();
    return 0;
}
