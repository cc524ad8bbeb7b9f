#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Where and how qzv-poll publishes to an MQTT broker.
struct MqttTarget {
    QString host;
    int port = 1883;
    bool tls = false;      // mqtts://
    QString prefix;        // the topics' first levels, without a trailing '/'
    QString line;          // the line's level of the topics; empty: made from the port's name
    int qos = 1;
    unsigned queueLimit = 100000;  // messages kept while the broker is away
    QString user;
    QString passwordFile;  // read at the start; never given on the command line
    QString caFile;        // empty: the system's CA store
};

// The command line of qzv-poll, the monitor's poll cycle without a window.
struct PollOptions {
    enum class Format { Tsv, Csv, Influx };

    QStringList configPaths;  // one per transducer on the line, polled in this order
    QString port = QStringLiteral("COM1");  // a COM name, a device path, tcp:// or modbus-tcp://
    unsigned connectTimeoutMs = 3000;       // how long opening a network line may wait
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
    unsigned silentTurns = 3;  // failed turns in a row before a transducer is not answering
    bool quiet = false;
    bool help = false;
    std::optional<MqttTarget> mqtt;

    // --scan: find the transducers on the line instead of polling.
    bool scan = false;
    std::vector<std::uint8_t> scanSettings;   // empty: the factory's 0x15; --settings all: every one
    std::vector<std::uint8_t> scanAddresses;  // in the order to ask them [1..247]
    bool scanFirst = false;                   // stop at the first transducer found
    unsigned scanAllowanceMs = 50;            // turnaround allowed beyond the wire time
    unsigned statsEverySeconds = 60;  // the line's statistics to the broker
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
