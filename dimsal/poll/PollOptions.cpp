/*
 * Turns the poller's command line into PollOptions, or into one message about what is wrong with
 * it. setLogFilesAside() first rewrites --log=FILE into a form that QCommandLineParser can read.
 * readArguments() then parses a leading part of the line, and applyOption() checks and stores each
 * option found in it; working on leading parts lets a fault be pinned on the argument that ends
 * the part. Rules that join several options are checked last, once the whole line has been read.
 * In the helpers' results an empty string means no error.
 */
#include "PollOptions.h"

#include "DeviceSettings.h"
#include "FirstFault.h"
#include "LineScan.h"
#include "PollTiming.h"

#include <QCommandLineParser>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kProgram = QStringLiteral("qzv-poll");

// A whole decimal number within 1..max, nothing else in the text.
std::optional<unsigned> positiveNumber(const QString& text, unsigned max)
{
    bool ok = false;
    // Read in 64 bits and compared before the cast, so 4294967296 is refused instead of becoming
    // 0.
    const qulonglong n = text.toULongLong(&ok, 10);
    // toULongLong() accepts a leading plus, so "+5" needs a test of its own.
    if (!ok || n == 0 || n > max || text.startsWith(u'+'))
        return std::nullopt;
    return static_cast<unsigned>(n);
}

// A positive real number with a dot ("0.5", "380").
std::optional<double> positiveReal(const QString& text)
{
    bool ok = false;
    const double x = text.toDouble(&ok);
    if (!ok || !std::isfinite(x) || x <= 0 || x > 1e6)
        return std::nullopt;
    return x;
}

const QString kLog = QStringLiteral("log");
const QString kLogOption = QStringLiteral("--log");
const QString kLogWithFile = QStringLiteral("--log=");
// A name in this list is registered as taking a value, and readArguments() looks one up for it. A
// new name also needs a branch in applyOption(), which would otherwise accept it and store
// nothing.
const QStringList kValueOptions = {
    QStringLiteral("port"),      QStringLiteral("period"),     QStringLiteral("count"),
    QStringLiteral("duration"),  QStringLiteral("units"),      QStringLiteral("voltage"),
    QStringLiteral("current"),   QStringLiteral("format"),     QStringLiteral("mqtt"),
    QStringLiteral("mqtt-line"), QStringLiteral("mqtt-qos"),   QStringLiteral("mqtt-queue"),
    QStringLiteral("mqtt-user"), QStringLiteral("mqtt-password-file"), QStringLiteral("mqtt-ca"),
    QStringLiteral("stats-every"), QStringLiteral("settings"), QStringLiteral("addresses"),
    QStringLiteral("allowance"), QStringLiteral("silent-turns"), QStringLiteral("connect-timeout")};


// mqtt://HOST[:PORT]/PREFIX or mqtts://…; none for anything else.
std::optional<MqttTarget> parseMqttUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // A user or password inside the URL is refused: the user name has an option of its own, and
    // the password is given as a file.
    if (!url.isValid() || (scheme != QStringLiteral("mqtt") && scheme != QStringLiteral("mqtts")) || url.host().isEmpty()
        || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    MqttTarget target;
    target.tls = scheme == QStringLiteral("mqtts");
    target.host = url.host();
    // A port in the URL wins; without one, mqtts gets 8883 and mqtt gets 1883.
    target.port = url.port(target.tls ? 8883 : 1883);
    // The path without its leading slash: "/plant/hall/" ends up as "plant/hall". Trailing slashes
    // go because the topics add one after the prefix, and two in a row would make an empty level.
    // A path of slashes alone leaves nothing and is refused below.
    target.prefix = url.path().mid(1);
    while (target.prefix.endsWith(u'/'))
        target.prefix.chop(1);
    // A wildcard in a topic a client publishes to is refused by every broker.
    if (target.prefix.isEmpty() || target.prefix.contains(u'+') || target.prefix.contains(u'#'))
        return std::nullopt;
    return target;
}

// Single-dash words are read as the parser does by default, letter by letter: "-h" is help and
// "-port" is unknown, not --port.
void addOptions(QCommandLineParser& parser)
{
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    // To the parser --log is a flag like the others, although it may name a file;
    // setLogFilesAside() takes care of that.
    for (const QString& flag : {kLog, QStringLiteral("keep-going"), QStringLiteral("quiet"), QStringLiteral("scan"),
                                QStringLiteral("first")})
        parser.addOption(QCommandLineOption(flag));
    for (const QString& name : kValueOptions)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
}

// Whether the parser reads what follows `before` as an option, not as the value of the option
// before it nor, after "--", as a file.
bool readsAnOptionAfter(QCommandLineParser& parser, const QStringList& before)
{
    // Decided by counting the option names with and without a trailing --log. After "--port" the
    // added word becomes the port's value, and after "--" a file, so the count stays the same. The
    // parser is left holding this trial, so its results mean nothing until the next parse().
    parser.parse(before);
    const qsizetype options = parser.optionNames().size();
    parser.parse(before + QStringList{kLogOption});
    return parser.optionNames().size() > options;
}

// The parser gives an option a value always or never, and --log takes a file only as --log=FILE,
// so a --log=FILE that it would read as an option reaches it as --log, the file kept aside (the
// last one counts). An empty FILE is left in, for the parser to refuse.
QStringList setLogFilesAside(QCommandLineParser& parser, const QStringList& args, QString& logFile)
{
    // parse() takes the first argument for the program's name, so the list needs one while it is
    // tried out. It is removed again at the end, as readArguments() adds its own.
    QStringList out{kProgram};
    for (const QString& arg : args) {
        // "--log=a --log=b" becomes --log twice, with b as the file; in "--port --log=a" the text
        // stays, being the port's value. One argument replaces one, so the number and the order of
        // the arguments do not change. The trial uses the part already rewritten.
        if (arg.startsWith(kLogWithFile) && arg.size() > kLogWithFile.size() && readsAnOptionAfter(parser, out)) {
            logFile = arg.mid(kLogWithFile.size());
            out.append(kLogOption);
        } else {
            out.append(arg);
        }
    }
    out.removeFirst();
    return out;
}

// Applies one option as the parser found it; what is wrong with it, empty when nothing is. `value`
// is empty for an option that takes none and for one whose value the line lacks.
QString applyOption(PollOptions& o, const QString& name, const std::optional<QString>& value)
{
    const QString option = QStringLiteral("--") + name;
    const QString v = value.value_or(QString());
    // Gives messages such as: --count: '0' is not a number of polls.
    auto refuse = [&](const QString& what) {
        return option + QStringLiteral(": '") + v + QStringLiteral("' is not ") + what;
    };

    // optionNames() gives the name as it was typed, so both spellings arrive here.
    if (name == QStringLiteral("h") || name == QStringLiteral("help")) {
        o.help = true;
    } else if (name == kLog) {
        o.log = true;
    } else if (name == QStringLiteral("keep-going")) {
        o.keepGoing = true;
    } else if (name == QStringLiteral("quiet")) {
        o.quiet = true;
    } else if (name == QStringLiteral("scan")) {
        o.scan = true;
    } else if (name == QStringLiteral("first")) {
        o.scanFirst = true;
    } else if (!value) {
        // The flags are handled above, so from here on a value is required and v holds it. An
        // empty value is not a missing one: it goes on to its own branch, which refuses it.
        return option + QStringLiteral(" needs a value");
    } else if (name == QStringLiteral("port")) {
        if (v.isEmpty())
            return refuse(QStringLiteral("a port"));
        o.port = v;
    } else if (name == QStringLiteral("period")) {
        // The maximum is the largest signed 32-bit number. A refused text leaves periodMs empty,
        // which is what the next test looks at.
        o.periodMs = positiveNumber(v, 0x7FFFFFFF);
        if (!o.periodMs)
            return refuse(QStringLiteral("a period in milliseconds"));
    } else if (name == QStringLiteral("count")) {
        // Zero is refused, which leaves o.count == 0 free to mean that no count was given.
        const auto n = positiveNumber(v, std::numeric_limits<unsigned>::max());
        if (!n)
            return refuse(QStringLiteral("a number of polls"));
        o.count = *n;
    } else if (name == QStringLiteral("duration")) {
        const RecordTime t = parseRecordTime(v);
        // Three fields are demanded here, so "10:00" fails whatever parseRecordTime() makes of it.
        // 00:00:00 passes the tests of the single fields and fails on the total.
        if (v.split(u':').size() != 3 || !t.ok || t.hours < 0 || t.minutes < 0 || t.seconds < 0
            || t.totalSeconds() <= 0)
            return refuse(QStringLiteral("a duration HH:MM:SS (at most 24:60:60)"));
        // Kept as text, rewritten from the parsed fields; an empty text means that no duration was
        // given.
        o.duration = formatRecordTime(t.hours, t.minutes, t.seconds);
    } else if (name == QStringLiteral("units")) {
        if (v == QStringLiteral("codes"))
            o.physicalUnits = false;
        else if (v == QStringLiteral("physical"))
            o.physicalUnits = true;
        else
            return refuse(QStringLiteral("codes or physical"));
    } else if (name == QStringLiteral("voltage") || name == QStringLiteral("current")) {
        // Voltage and current share the check; the name picks the field only once the number is
        // good.
        const auto x = positiveReal(v);
        if (!x)
            return refuse(QStringLiteral("a positive number"));
        (name == QStringLiteral("voltage") ? o.nominalVoltage : o.nominalCurrent) = *x;
    } else if (name == QStringLiteral("format")) {
        if (v == QStringLiteral("tsv"))
            o.format = PollOptions::Format::Tsv;
        else if (v == QStringLiteral("csv"))
            o.format = PollOptions::Format::Csv;
        else if (v == QStringLiteral("influx"))
            o.format = PollOptions::Format::Influx;
        else
            return refuse(QStringLiteral("tsv, csv or influx"));
    } else if (name == QStringLiteral("mqtt")) {
        // A repeated --mqtt replaces TLS, host, port and prefix and keeps the rest. A new
        // MqttTarget field that the URL does not set has to be copied below as well, or it is lost
        // when its option comes first.
        const MqttTarget before = o.mqtt.value_or(MqttTarget{});
        auto target = parseMqttUrl(v);
        if (!target)
            return refuse(QStringLiteral("mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX"));
        // The options about the broker may come before the broker itself.
        target->line = before.line;
        target->qos = before.qos;
        target->queueLimit = before.queueLimit;
        target->user = before.user;
        target->passwordFile = before.passwordFile;
        target->caFile = before.caFile;
        o.mqtt = target;
    } else if (name.startsWith(QStringLiteral("mqtt-"))) {
        // When --mqtt has not come yet, this makes a target with no host. parsePollOptions()
        // refuses it if the URL never follows.
        MqttTarget& target = o.mqtt ? *o.mqtt : o.mqtt.emplace();
        if (name == QStringLiteral("mqtt-line")) {
            // The name is one level of the topic: a slash in it would add a level and move the
            // address that follows.
            if (v.isEmpty() || v.contains(u'/') || v.contains(u'+') || v.contains(u'#'))
                return refuse(QStringLiteral("a topic level (no '/', '+' or '#')"));
            target.line = v;
        } else if (name == QStringLiteral("mqtt-qos")) {
            // Compared as text, so "01" and "+1" are refused as well as 2.
            if (v != QStringLiteral("0") && v != QStringLiteral("1"))
                return refuse(QStringLiteral("0 or 1"));
            target.qos = v.toInt();
        } else if (name == QStringLiteral("mqtt-queue")) {
            const auto n = positiveNumber(v, 100000000);
            if (!n)
                return refuse(QStringLiteral("a number of messages"));
            target.queueLimit = *n;
        } else if (name == QStringLiteral("mqtt-user")) {
            if (v.isEmpty())
                return refuse(QStringLiteral("a user name"));
            target.user = v;
        } else if (name == QStringLiteral("mqtt-password-file")) {
            if (v.isEmpty())
                return refuse(QStringLiteral("a file"));
            // Only the path is stored; the file is not opened here.
            target.passwordFile = v;
        } else if (name == QStringLiteral("mqtt-ca")) {
            if (v.isEmpty())
                return refuse(QStringLiteral("a file"));
            target.caFile = v;
        }
    } else if (name == QStringLiteral("settings")) {
        if (v == QStringLiteral("all")) {
            o.scanSettings = allScanSettings();
        } else {
            bool ok = false;
            // Hexadecimal only with a lower-case 0x: "0x97" and "151" are the same byte, while
            // "97" is decimal.
            const unsigned byte = v.startsWith(QStringLiteral("0x")) ? v.mid(2).toUInt(&ok, 16) : v.toUInt(&ok, 10);
            // The low four bits select the baud rate, 7 in the case of 0x97. A byte whose low bits
            // have no rate text is refused, even though it fits in eight bits.
            if (!ok || byte > 0xFF || LinkSettings::baudText(static_cast<int>(byte & 0x0F)).isEmpty())
                return refuse(QStringLiteral("a link settings byte (0x15, 0x97, ...) or all"));
            o.scanSettings = {static_cast<std::uint8_t>(byte)};
        }
    } else if (name == QStringLiteral("addresses")) {
        const auto addresses = parseScanAddresses(v);
        if (!addresses)
            return refuse(QStringLiteral("addresses 1..247 (1-247, 1,3,17)"));
        o.scanAddresses = *addresses;
    } else if (name == QStringLiteral("silent-turns")) {
        const auto n = positiveNumber(v, 1000000);
        if (!n)
            return refuse(QStringLiteral("a number of turns"));
        o.silentTurns = *n;
    } else if (name == QStringLiteral("connect-timeout")) {
        // The bound is ten minutes.
        const auto n = positiveNumber(v, 600000);
        if (!n)
            return refuse(QStringLiteral("a time in milliseconds"));
        o.connectTimeoutMs = *n;
    } else if (name == QStringLiteral("allowance")) {
        // The bound is ten seconds for each probe.
        const auto n = positiveNumber(v, 10000);
        if (!n)
            return refuse(QStringLiteral("a time in milliseconds"));
        o.scanAllowanceMs = *n;
    } else if (name == QStringLiteral("stats-every")) {
        // The bound is one day.
        const auto n = positiveNumber(v, 86400);
        if (!n)
            return refuse(QStringLiteral("a number of seconds"));
        o.statsEverySeconds = *n;
    }
    return {};
}

// Reads the first `count` arguments into `o`; what is wrong in them, empty when nothing is. A value
// still to come after the last of them is missing only when they are the whole line.
QString readArguments(QCommandLineParser& parser, const QStringList& args, qsizetype count, PollOptions& o)
{
    const bool wellFormed = parser.parse(QStringList{kProgram} + args.first(count));
    // The argument that the messages below name. That is right only when the shorter parts of the
    // line have been found good before. For a count of 0, value() gives an empty string.
    const QString last = args.value(count - 1);
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("unknown option '") + last + u'\'';
    o.configPaths = parser.positionalArguments();
    // optionNames() lists a repeated option each time and values() holds all its values, so the
    // n-th name is paired with the n-th value: "--port COM1 --port COM2" applies COM1 and then
    // COM2, which stays.
    QHash<QString, qsizetype> valuesTaken;
    bool valueToCome = false;
    for (const QString& name : parser.optionNames()) {
        std::optional<QString> value;
        if (kValueOptions.contains(name)) {
            const QStringList values = parser.values(name);
            qsizetype& taken = valuesTaken[name];
            if (taken < values.size()) {
                value = values[taken++];
            } else if (count < args.size()) {
                // For "--port COM2" with a count of 1, the value is the next argument. The option
                // is passed over here and applied when a longer part is read.
                valueToCome = true;
                continue;
            }
        }
        if (const QString error = applyOption(o, name, value); !error.isEmpty())
            return error;
    }
    // Qt fails a line for an unknown name, a missing value or a value given to an option that
    // takes none; only the last is left.
    if (!wellFormed && !valueToCome) {
        // The part before the equals sign: "--quiet=yes" is reported as "--quiet takes no value".
        // "--log=" arrives here too, because setLogFilesAside() leaves an empty file name in
        // place.
        const QString option = last.section(u'=', 0, 0);
        if (option == kLogOption)
            return QStringLiteral("--log: '' is not a file name");
        return option + QStringLiteral(" takes no value");
    }
    return {};
}

}  // namespace

// The arguments come without the program's name; the helpers add one where the parser wants it.
PollOptionsResult parsePollOptions(const QStringList& args)
{
    QCommandLineParser parser;
    addOptions(parser);
    QString logFile;
    const QStringList given = setLogFilesAside(parser, args, logFile);

    PollOptionsResult bad;
    PollOptions o;
    bad.error = firstFault(given.size(), [&](qsizetype count) {
        // Each reading starts from the defaults, so nothing applied for another part of the line
        // lingers.
        o = PollOptions{};
        return readArguments(parser, given, count, o);
    });
    if (!bad.error.isEmpty())
        return bad;
    // Set only now, because each reading replaces o. Without a --log=FILE it stays empty, and
    // o.log alone says that a log is wanted.
    o.logFile = logFile;
    if (o.scan && !parser.positionalArguments().isEmpty()) {
        bad.error = QStringLiteral("--scan takes no configuration file");
        return bad;
    }
    if (!o.scan && (!o.scanSettings.empty() || !o.scanAddresses.empty() || o.scanFirst)) {
        bad.error = QStringLiteral("--settings, --addresses and --first go with --scan");
        return bad;
    }
    // Filled in only for a scan; in an ordinary run both lists stay empty. The text is a constant
    // in the accepted form, so the result is used without a test.
    if (o.scan && o.scanAddresses.empty())
        o.scanAddresses = *parseScanAddresses(QStringLiteral("1-247"));
    if (o.scan && o.scanSettings.empty())
        o.scanSettings = {LinkSettings::kFactory};
    // Asked of the parser, which has just read the whole line: an empty name is still a name given.
    if (!o.help && !o.scan && parser.positionalArguments().isEmpty()) {
        // This is the one check that --help lifts: a bad option beside --help is still an error.
        bad.error = QStringLiteral("no configuration file given");
        return bad;
    }
    // Zero and an empty text can only mean "not given", since applyOption() refuses both as
    // values.
    if (o.count != 0 && !o.duration.isEmpty()) {
        bad.error = QStringLiteral("--count and --duration exclude each other");
        return bad;
    }
    // parseMqttUrl() never returns an empty host, so this target was made by an --mqtt-* option
    // alone.
    if (o.mqtt && o.mqtt->host.isEmpty()) {
        bad.error = QStringLiteral("the --mqtt-* options need --mqtt");
        return bad;
    }
    // The two sides differ when exactly one of them is empty: a user alone or a password file
    // alone is refused, while both or neither pass.
    if (o.mqtt && o.mqtt->passwordFile.isEmpty() != o.mqtt->user.isEmpty()) {
        bad.error = QStringLiteral("--mqtt-user and --mqtt-password-file go together");
        return bad;
    }
    PollOptionsResult good;
    good.options = o;
    return good;
}

QString pollHelpText()
{
    // The defaults and limits are plain text here, not taken from the code, so a change to one
    // must be made in both places. The raw string ends at the first closing parenthesis followed
    // by a double quote, so the text must not contain that pair.
    return QStringLiteral(
        R"(Usage: qzv-poll CONFIG.dat [CONFIG.dat...] [--port COMn|PATH|URL] [--period MS]
                [--count N | --duration HH:MM:SS] [--units codes|physical] [--voltage V] [--current A] [--log[=FILE]]
                [--format tsv|csv|influx] [--keep-going] [--silent-turns N] [--quiet]
                [--mqtt mqtt[s]://HOST[:PORT]/PREFIX [--mqtt-line NAME] [--mqtt-qos 0|1]
                 [--mqtt-queue N] [--mqtt-user NAME --mqtt-password-file FILE]
                 [--mqtt-ca FILE] [--stats-every S]] [--connect-timeout MS]
       qzv-poll --scan [--port COMn|PATH|URL] [--settings BYTE|all] [--addresses 1-247]
                [--first] [--allowance MS]

Polls a QZV transducer's measurement registers as the monitor (dimsal) does, without a window.
The configuration file gives the address, the line settings, ASCII or RTU and the registers.
Several files are several transducers on one line, polled in turns in the order given: they
must name the same line settings and framing, each its own address.

  --port COMn|PATH|URL
                      the port: COM1..COM8 as the programs map them, a device path, or a
                      line behind the network: tcp://HOST:PORT (a serial device server,
                      the line's bytes as they are) or modbus-tcp://HOST:PORT (a Modbus
                      TCP gateway, unit id = the transducer's address)        [COM1]
  --connect-timeout MS
                      how long opening a network line may wait for it           [3000]
  --period MS         poll period; at least the configuration's minimum     [the minimum]
  --count N           stop after N polls (with several files: N turns of the line)
  --duration HH:MM:SS stop after this time (at most 24:60:60)
  --units KIND        codes (as received) or physical (volts, amperes, watts, hertz) [codes]
  --voltage V         nominal line voltage for physical units                   [100]
  --current A         nominal current for physical units                        [5.0]
  --log[=FILE]        also write the monitor's log (Windows-1251), in ~/PlorinTXT named by
                      the time, or to FILE; an existing file is never replaced
  --format KIND       the rows on standard output when it is not a terminal: tsv, csv, or
                      influx (InfluxDB line protocol, measurement qzv)         [tsv]
  --keep-going        count failed replies and poll on; reopen a port whose device went away
                      or whose connection closed, every second until it is back
  --silent-turns N    with several files: failed turns in a row before a transducer is
                      reported as not answering                                 [3]
  --quiet             print only the summary
  --mqtt URL          also publish each good reply to an MQTT broker, on
                      PREFIX/LINE/ADDRESS/values (JSON), with a retained status on
                      PREFIX/LINE/ADDRESS/status and the statistics on PREFIX/LINE/stats
  --mqtt-line NAME    the LINE level of the topics           [the port's name]
  --mqtt-qos 0|1      the quality of service of the values                      [1]
  --mqtt-queue N      messages kept while the broker is away; the oldest go first [100000]
  --mqtt-user NAME    the user name; its password is read from --mqtt-password-file, a
                      file no one but its owner may read
  --mqtt-ca FILE      the CA certificate for mqtts:// [the system's CA store]
  --stats-every S     how often the statistics are published, in seconds        [60]

  --scan              find the transducers on the line: ask each address for its first
                      measurement register; one line per transducer found, and exit 0
                      when any was found, 1 when none
  --settings BYTE|all the line settings byte to scan at (0x97: RTU, 2 stop bits, 19200),
                      or every setting the transducers support                 [0x15]
  --addresses LIST    the addresses to ask, as 1-247 or 1,3,17                 [1-247]
  --first             stop at the first transducer found
  --allowance MS      the turnaround allowed beyond the wire time per probe    [50]
  --help              this text

On a terminal, a status line and the latest values are redrawn in place; otherwise each good
reply is one row on standard output: the time (ISO 8601, milliseconds), then the values (with
several files, the transducer's address after the time, and an empty field for a parameter it
does not poll). The summary goes to standard error at the end, also after Ctrl+C or SIGTERM;
with several files, one per transducer, then the line's, and each transducer's log has
"-ADDRESS" at the end of its name.
Exit status: 0 every poll got a good reply, 1 some failed, 2 a usage, port or file error.
)");
}
