/*
 * Reads the options, then runs either a scan or a poll in Qt's event loop until the chosen runner
 * says it has finished. Both paths keep one order: prepare, hook up the signals, start, enter the
 * loop, return the runner's status. Bad options or a failed prepare() end with status 2 before the
 * loop is entered.
 */
#include "Clock.h"
#include "PollOptions.h"
#include "PollRunner.h"
#include "ScanRunner.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const PollOptionsResult parsed = parsePollOptions(args);
    if (!parsed.options) {
        std::fprintf(stderr, "qzv-poll: %s\nTry 'qzv-poll --help'.\n", qPrintable(parsed.error));
        return PollRunner::UsageOrFileError;
    }
    if (parsed.options->help) {
        std::fputs(qPrintable(pollHelpText()), stdout);
        return 0;
    }

    SystemClock clock;
    if (parsed.options->scan) {
        ScanRunner scan(*parsed.options, clock, stdout, stderr, ::isatty(STDOUT_FILENO) == 1);
        if (!scan.prepare())
            return PollRunner::UsageOrFileError;
        interruptOnSignals([&scan] { scan.interrupt(); }, &scan);
        // Queued, because quit() has no effect before exec() runs: a finished() emitted from
        // within start() waits in the event queue and still ends the loop.
        QObject::connect(&scan, &ScanRunner::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        scan.start();
        app.exec();
        return scan.exitStatus();
    }
    PollRunner runner(*parsed.options, clock, stdout, stderr, ::isatty(STDOUT_FILENO) == 1);
    if (!runner.prepare())
        return PollRunner::UsageOrFileError;
    interruptOnSignals([&runner] { runner.interrupt(); }, &runner);
    QObject::connect(&runner, &PollRunner::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    runner.start();
    app.exec();
    return runner.exitStatus();
}
