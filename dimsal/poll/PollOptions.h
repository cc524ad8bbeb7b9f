#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command line of qzv-poll, the monitor's poll cycle without a window.
struct PollOptions {
    enum class Format { Tsv, Csv };

    QStringList configPaths;  // one per transducer on the line, polled in this order
    QString port = QStringLiteral("COM1");  // a COM name or a device path
    std::optional<unsigned> periodMs;       // none: the minimum period of the configuration
    unsigned count = 0;                     // polls, 0 for no limit
    QString duration;                       // "hh : mm : ss" as the monitor's record time; empty for none
    bool physicalUnits = false;
    double nominalVoltage = 100.0;
    double nominalCurrent = 5.0;
    bool log = false;
    QString logFile;  // empty: a new log in the monitor's folder, named by the time
    Format format = Format::Tsv;
    bool keepGoing = false;
    bool quiet = false;
    bool help = false;
};

struct PollOptionsResult {
    std::optional<PollOptions> options;  // empty on an error
    QString error;                       // what was wrong, for standard error
};

// The arguments without the program name. Options take their value as the next argument or
// after '='; --log takes a file only as --log=FILE, so that a bare --log before the
// configuration file cannot swallow it; "--" ends the options. The error names the first fault
// in the order given.
PollOptionsResult parsePollOptions(const QStringList& args);

QString pollHelpText();
