/*
 * Turns the argument list into a SimOptions or one error text, and derives from the options the
 * setups, file names and line text a run needs. parseCommandLine has readArguments judge a leading
 * part of the line, as long as firstFault asks for; that hands the options found to applyOption,
 * which uses the tables or a helper such as applyFault. These steps write into one shared
 * SimOptions and return an error text, empty on success. How --device, --link, the listeners and
 * the fault address fit together is checked last. lineSetups expands the options into one setup
 * per transducer, for that check too.
 */
#include "SimOptions.h"

#include "ConfigBlock.h"
#include "DeviceModel.h"
#include "FirstFault.h"

#include <QCommandLineParser>
#include <QHash>

namespace sim {

// Accumulates digit by digit and stops at the first character that is no digit of the base, so
// signs, spaces and trailing text are refused. Leading zeros do not mean octal: "010" is 10. `max`
// must be at least the largest digit (15 for hex), because max - digit is unsigned; the callers
// here pass 247 or more.
std::optional<std::uint64_t> parseNumber(const std::string& text, std::uint64_t max)
{
    std::size_t at = 0;
    unsigned base = 10;
    // A bare "0x" is too short for this test, stays decimal and fails at its 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        at = 2;
        base = 16;
    }
    // True for an empty text, which would otherwise come out as 0.
    if (at >= text.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // Tested before multiplying, so the product cannot overflow even when max is UINT64_MAX.
        // With max 255, "256" reaches value 25 and digit 6: (255 - 6) / 10 is 24, less than 25, so
        // it is refused. "255" gives (255 - 5) / 10 = 25 and passes.
        if (value > (max - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

namespace {

// The arguments reach the parser as Latin-1, one character a byte, so that a path that is not
// UTF-8 comes back byte for byte.
QString fromBytes(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The inverse of fromBytes: each character goes back to the one byte it came from, so error texts
// and paths repeat the argument exactly.
std::string toBytes(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// An option whose value is stored as it is given. The member pointer lets applyOption fill
// whichever field the row names with one assignment.
struct PathOption {
    const char* name;
    std::string SimOptions::*field;
};

const PathOption kPathOptions[] = {
    {"device", &SimOptions::device},
    {"link", &SimOptions::link},
    {"frames", &SimOptions::framesFile},
    {"save-config", &SimOptions::saveConfigFile},
};

// An option whose value is a number from 0 to `max`. applyOption checks the limit before it calls
// `set`, so the setters can narrow the number without checking again.
struct NumberOption {
    const char* name;
    std::uint64_t max;
    void (*set)(SimOptions&, std::uint64_t);
};

// Keeps the low eight bits, so callers must have limited n to 0xFF already.
std::uint8_t byteOf(std::uint64_t n)
{
    return static_cast<std::uint8_t>(n);
}

// A row added here is declared to the parser, known to take a value and applied without further
// code, since addOptions, takesValue and applyOption all read this table. Each max must fit the
// type its setter casts to. A model is only held to 16 bits here, whereas applyTransducer insists
// on one that findDeviceModel knows.
const NumberOption kNumberOptions[] = {
    {"model", 0xFFFF, [](SimOptions& o, std::uint64_t n) { o.setup.modelId = static_cast<int>(n); }},
    {"address", 0xFF, [](SimOptions& o, std::uint64_t n) { o.setup.settings.address = byteOf(n); }},
    {"settings", 0xFF, [](SimOptions& o, std::uint64_t n) { o.setup.settings.linkSettings = byteOf(n); }},
    {"cell-size", 0xFF, [](SimOptions& o, std::uint64_t n) { o.setup.settings.cellSize = byteOf(n); }},
    {"network", 0xFF,
     [](SimOptions& o, std::uint64_t n) { o.setup.settings.networkMode = static_cast<NetworkMode>(byteOf(n)); }},
    {"delay", 600000, [](SimOptions& o, std::uint64_t n) { o.delayMs = static_cast<int>(n); }},
    {"seed", UINT64_MAX, [](SimOptions& o, std::uint64_t n) { o.setup.seed = n; }},
    {"fault-address", 0xFF, [](SimOptions& o, std::uint64_t n) { o.faultAddress = byteOf(n); }},
};

// Options that need handling of their own and so have no table row. A new one must be added in
// three places: takesValue, the list in addOptions and the chain in applyOption.
const QString kFault = QStringLiteral("fault");
const QString kTcpListen = QStringLiteral("tcp-listen");
const QString kModbusTcpListen = QStringLiteral("modbus-tcp-listen");
const QString kFaultEvery = QStringLiteral("fault-every");
const QString kTransducer = QStringLiteral("transducer");

// The addresses a Modbus line gives its slaves; 0 is the broadcast, 248 and up are reserved.
constexpr std::uint64_t kLastSlaveAddress = 247;

// Works for both tables because their rows share a `name` member; the array length is deduced, so
// no end marker is needed. Returns a pointer into the table, or null when no row has the name.
template <typename Option, std::size_t count>
const Option* findOption(const Option (&options)[count], const QString& name)
{
    for (const Option& option : options) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

// Must agree with the names addOptions declares with a value. A name left out here would reach
// applyOption without its value and be reported as lacking one.
bool takesValue(const QString& name)
{
    return findOption(kPathOptions, name) || findOption(kNumberOptions, name) || name == kFault || name == kFaultEvery
        || name == kTransducer || name == kTcpListen || name == kModbusTcpListen;
}

// Single-dash words are read as the parser does by default, letter by letter: "-h" is help and
// "-model" is unknown, not --model.
void addOptions(QCommandLineParser& parser)
{
    // Declared as an ordinary flag, so the parser itself prints nothing and does not exit.
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser.addOption(QCommandLineOption(QStringLiteral("pace")));
    parser.addOption(QCommandLineOption(QStringLiteral("lenient")));
    QStringList withValue = {kFault, kFaultEvery, kTransducer, kTcpListen, kModbusTcpListen};
    for (const PathOption& p : kPathOptions)
        withValue.append(QLatin1String(p.name));
    for (const NumberOption& n : kNumberOptions)
        withValue.append(QLatin1String(n.name));
    // A non-empty value name is what makes Qt expect a value after the option.
    for (const QString& name : withValue)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
}

// Called once per --fault, so different kinds add up; of several exception=N the last one counts.
std::string applyFault(SimOptions& o, const std::optional<std::string>& kind)
{
    if (!kind)
        return "--fault needs a kind";
    if (*kind == "silent") {
        o.silent = true;
    } else if (*kind == "bad-checksum") {
        o.replyFaults.badChecksum = true;
    } else if (*kind == "lowercase") {
        o.replyFaults.lowercase = true;
    } else if (*kind == "split") {
        o.split = true;
    } else if (*kind == "stray-byte") {
        o.replyFaults.strayByte = true;
    } else if (*kind == "no-cr") {
        // The remaining kind carries a number, so it is matched by its prefix: rfind from position
        // 0 can only match at the start. The 10 below is the length of "exception=", so
        // "exception=0x02" leaves "0x02" and forces exception 2. An empty N is refused by
        // parseNumber.
        o.replyFaults.noCr = true;
    } else if (kind->rfind("exception=", 0) == 0) {
        const auto code = parseNumber(kind->substr(10), 0xFF);
        if (!code)
            return "--fault exception=N needs N from 0 to 255";
        o.setup.forcedException = static_cast<std::uint8_t>(*code);
    } else {
        return "unknown fault '" + *kind + "'";
    }
    return {};
}

// ADDR[:MODEL]: a slave address and a model with its default map, each address once on the line.
std::string applyTransducer(SimOptions& o, const std::optional<std::string>& value)
{
    if (!value)
        return "--transducer needs a value";
    // Without a colon this is npos, and substr(0, npos) is the whole text. "3:300" splits into
    // address 3 and model 300; "3:" is refused, as its model text is empty.
    const std::size_t colon = value->find(':');
    const auto address = parseNumber(value->substr(0, colon), kLastSlaveAddress);
    if (!address || *address == 0)
        return "--transducer: '" + *value + "' is not an address from 1 to 247";
    LineTransducer t;
    t.address = byteOf(*address);
    // With no model given, the default of LineTransducer stands.
    if (colon != std::string::npos) {
        const auto model = parseNumber(value->substr(colon + 1), 0xFFFF);
        if (!model || !findDeviceModel(static_cast<int>(*model)))
            return "--transducer: '" + *value + "' names no model the simulator knows (100, 200, 300, 400, 401)";
        t.modelId = static_cast<int>(*model);
    }
    // Compares the parsed numbers, so "3" and "0x03" count as the same address.
    for (const LineTransducer& other : o.transducers) {
        if (other.address == t.address)
            return "--transducer: address " + std::to_string(t.address) + " is given twice";
    }
    o.transducers.push_back(t);
    return {};
}

// "[ADDR:]PORT": a bare port listens on the loopback only, so nothing outside the machine
// reaches a simulator unless asked to.
std::string applyListen(SimOptions& o, bool modbusTcp, const std::string& option, const std::optional<std::string>& value)
{
    if (!value)
        return option + " needs a value";
    // Stays empty when either way of reading the value fails, so both share one error message.
    std::optional<HostPort> at;
    if (!value->empty() && value->find(':') == std::string::npos) {
        if (const auto port = parseNumber(*value, 65535))
            at = HostPort{"127.0.0.1", static_cast<std::uint16_t>(*port)};
    } else {
        at = parseHostPort(*value, true);
    }
    if (!at)
        return option + " needs [ADDR:]PORT (PORT 0..65535)";
    // Repeating the same option is allowed and the later value replaces the earlier; only mixing
    // the two kinds is an error.
    if (o.listen && o.listen->modbusTcp != modbusTcp)
        return "--tcp-listen and --modbus-tcp-listen exclude each other";
    o.listen = NetworkListen{*at, modbusTcp};
    return {};
}

// Applies one option as the parser found it; what is wrong with it, empty when nothing is. `value`
// is empty for an option that takes none and for one whose value the line lacks.
std::string applyOption(SimOptions& o, const QString& name, const std::optional<std::string>& value)
{
    const std::string option = "--" + toBytes(name);
    if (name == QStringLiteral("h") || name == QStringLiteral("help")) {
        // Only sets a flag. The rest of the line is still read and checked, so a faulty line
        // reports its error even with --help.
        o.help = true;
    } else if (name == QStringLiteral("pace")) {
        o.pace = true;
    } else if (name == QStringLiteral("lenient")) {
        o.lenient = true;
    } else if (name == kFault) {
        return applyFault(o, value);
    } else if (name == kTransducer) {
        return applyTransducer(o, value);
    } else if (name == kTcpListen || name == kModbusTcpListen) {
        return applyListen(o, name == kModbusTcpListen, option, value);
    } else if (name == kFaultEvery) {
        // A missing value and a bad number both end as an empty n and share the message. Zero is
        // refused because faultEvery uses it for "every reply".
        const auto n = value ? parseNumber(*value, 1000000) : std::nullopt;
        if (!n || *n == 0)
            return "--fault-every needs N from 1 to 1000000";
        o.faultEvery = static_cast<unsigned>(*n);
    } else if (const PathOption* path = findOption(kPathOptions, name)) {
        if (!value || value->empty())
            return option + " needs a path";
        // `->` binds before `.*`: the row is reached first, then its member pointer is applied to
        // o.
        o.*path->field = *value;
    } else if (const NumberOption* number = findOption(kNumberOptions, name)) {
        if (!value)
            return option + " needs a value";
        const auto n = parseNumber(*value, number->max);
        if (!n)
            return option + ": '" + *value + "' is not a number from 0 to " + std::to_string(number->max);
        number->set(o, *n);
    }
    return {};
}

// Reads the first `count` arguments into `o`; what is wrong in them, empty when nothing is. A value
// still to come after the last of them is missing only when they are the whole line.
std::string readArguments(QCommandLineParser& parser, const QStringList& args, qsizetype count, SimOptions& o)
{
    // The parser skips the first word as the program name, so one is put in front. The result is
    // kept for later, because parse also fails on a prefix that merely ends before a value. The
    // errors that blame args[count - 1] rely on all shorter prefixes having been found good. With
    // count 0 they are not reached, since a program name alone parses well.
    const bool wellFormed = parser.parse(QStringList{QStringLiteral("qzv-sim")} + args.first(count));
    // qzv-sim takes no file: a word that is no option's value is as unknown as a name.
    if (!parser.unknownOptionNames().isEmpty() || !parser.positionalArguments().isEmpty())
        return "unknown option '" + toBytes(args[count - 1]) + '\'';
    // How many values of each option have been handed out. optionNames repeats a name for every
    // time it was given, while values returns all its values in order. For "--fault silent --fault
    // split" the first round takes index 0 and the second index 1.
    QHash<QString, qsizetype> valuesTaken;
    bool valueToCome = false;
    for (const QString& name : parser.optionNames()) {
        std::optional<std::string> value;
        if (takesValue(name)) {
            const QStringList values = parser.values(name);
            qsizetype& taken = valuesTaken[name];
            if (taken < values.size()) {
                value = toBytes(values[taken++]);
            } else if (count < args.size()) {
                // The prefix "--seed" of "--seed 5" ends here: the value is the next argument, so
                // the option is passed over and not called faulty. On the whole line the same lack
                // goes on to applyOption as an empty value and is reported.
                valueToCome = true;
                continue;
            }
        }
        if (std::string error = applyOption(o, name, value); !error.empty())
            return error;
    }
    // Two ways of saying which transducers are on the line: taking one would drop the other.
    if (!o.transducers.empty() && (parser.isSet(QStringLiteral("address")) || parser.isSet(QStringLiteral("model"))))
        return "--transducer cannot be combined with --address or --model";
    // Qt fails a line for an unknown name, a missing value or a value given to an option that
    // takes none; only the last is left.
    if (!wellFormed && !valueToCome)
        return toBytes(args[count - 1].section(u'=', 0, 0)) + " takes no value";
    return {};
}

}  // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args)
{
    QStringList list;
    for (const std::string& arg : args)
        list.append(fromBytes(arg));
    QCommandLineParser parser;
    addOptions(parser);

    ParseResult bad;
    SimOptions o;
    // The callback may run for several prefixes, so it starts from fresh options each time;
    // otherwise a --transducer read in one run would look like a duplicate in the next. The code
    // below uses o as the last run left it, so with no fault found that run must have covered the
    // whole line.
    bad.error = firstFault(list.size(), [&](qsizetype count) {
        o = SimOptions{};
        return readArguments(parser, list, count, o);
    });
    if (!bad.error.empty())
        return bad;
    // An empty string means "not given", which holds because applyOption refuses empty paths.
    if (!o.device.empty() && !o.link.empty()) {
        bad.error = "--device and --link exclude each other";
        return bad;
    }
    if (o.listen && (!o.device.empty() || !o.link.empty())) {
        bad.error = std::string(o.listen->modbusTcp ? "--modbus-tcp-listen" : "--tcp-listen")
            + " excludes --device and --link";
        return bad;
    }
    // Asking lineSetups covers both ways of naming transducers. "--transducer 3 --transducer 5
    // --fault-address 4" fails here; without --transducer the address must be that of the single
    // setup.
    if (o.faultAddress) {
        bool onLine = false;
        for (const TransducerSetup& setup : lineSetups(o))
            onLine = onLine || setup.settings.address == *o.faultAddress;
        if (!onLine) {
            bad.error = "--fault-address: no transducer at address " + std::to_string(*o.faultAddress);
            return bad;
        }
    }
    ParseResult good;
    good.options = o;
    return good;
}

std::vector<TransducerSetup> lineSetups(const SimOptions& options)
{
    // The single setup keeps its seed unchanged, so "--transducer 1" starts from another seed than
    // "--address 1": with seed 0 it gets 0x9E3779B97F4A7C15.
    if (options.transducers.empty())
        return {options.setup};
    std::vector<TransducerSetup> setups;
    for (const LineTransducer& t : options.transducers) {
        // The copy carries what the transducers share, such as link settings, cell size and
        // network mode; the lines below replace what is each one's own.
        TransducerSetup setup = options.setup;
        setup.modelId = t.modelId;
        setup.settings.address = t.address;
        // An odd multiplier keeps the seeds of different addresses apart, and the seed of one
        // address does not depend on who else is on the line.
        setup.seed = options.setup.seed ^ (std::uint64_t{t.address} * 0x9E3779B97F4A7C15ULL);
        // The forced exception travels inside the copied setup, so it has to be taken out again
        // for those not aimed at.
        if (!faultsAimedAt(options, t.address))
            setup.forcedException.reset();
        setups.push_back(setup);
    }
    return setups;
}

// Without a fault address the faults hit everyone.
bool faultsAimedAt(const SimOptions& options, std::uint8_t address)
{
    return !options.faultAddress || *options.faultAddress == address;
}

std::string configFilePath(const std::string& file, std::uint8_t address)
{
    // Index of the first character after the last slash, or 0 without one. For "/tmp/run.1/out" it
    // is 11 and the last dot is at 8, so that dot belongs to the folder and address 3 gives
    // "/tmp/run.1/out-3". Likewise ".dat" becomes ".dat-3".
    const std::size_t nameAt = file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1;
    std::size_t dot = file.rfind('.');
    // A dot that starts the name (".dat") or sits in a folder's name is no extension.
    if (dot == std::string::npos || dot <= nameAt)
        dot = file.size();
    return file.substr(0, dot) + '-' + std::to_string(address) + file.substr(dot);
}

// Written by hand, not built from the option tables: a changed limit, default, fault kind or model
// list must be changed here as well. Being a raw string, it prints its line breaks and indentation
// exactly as they stand.
std::string helpText()
{
    return R"(Usage: qzv-sim [--device PATH | --link PATH | --tcp-listen [ADDR:]PORT
                | --modbus-tcp-listen [ADDR:]PORT] [--model ID] [--address N] [--settings BYTE]
               [--cell-size N] [--network BYTE] [--fault KIND] [--fault-every N]
               [--delay MS] [--pace] [--lenient]
               [--frames FILE] [--seed N] [--save-config FILE]
       qzv-sim --transducer ADDR[:MODEL] [--transducer ADDR[:MODEL]]... [--fault-address N]
               [other options as above, without --model and --address]

A simulated QZV transducer on a serial line. Without --device it opens a new pseudo-terminal
and prints its path as the first line of standard output; point the programs' port at it
(for example QZV_COM1=<path>). Listening on the network, it prints the line's name instead.

  --device PATH    serve an existing serial device, its line set from --settings
  --link PATH      also make PATH a symbolic link to the pseudo-terminal (removed on exit)
  --tcp-listen [ADDR:]PORT
                   serve the line over TCP as a serial device server does, its bytes as
                   they are, to the newest client; prints tcp://ADDR:PORT. ADDR is
                   127.0.0.1 when left out; PORT 0 takes a free one
  --modbus-tcp-listen [ADDR:]PORT
                   serve the line as a Modbus TCP gateway in front of it (unit id = the
                   transducer's address); prints modbus-tcp://ADDR:PORT. A reply the
                   gateway cannot read (a fault spoilt it) is not passed on
  --model ID       model identifier: 100, 200, 300, 400, 401 have their default register
                   maps; any other number names no model (empty map)        [401]
  --address N      Modbus address                                            [1]
  --transducer ADDR[:MODEL]
                   one of several transducers on the line: address 1..247, model 100,
                   200, 300, 400 or 401 [401]; each measures its own values. A request
                   to an address nobody has, a broadcast and, with more than one,
                   the configuration exchange (address 0) get no answer
  --settings BYTE  line settings: bit 7 RTU, bits 6-5 parity (0 none, 2 even, 3 odd),
                   bit 4 two stop bits, bits 3-0 baud code (2..10 = 1200..115200) [0x15]
  --cell-size N    memory cell size in bytes                                 [2]
  --network BYTE   0x10 four-wire, 0x20 three-wire                           [0x10]
  --fault KIND     silent          never answer
                   bad-checksum    wrong LRC/CRC in every reply
                   lowercase       hex digits of ASCII replies in lower case
                   split           first half of a reply, the rest 300 ms later
                   stray-byte      one byte (0xFF) before every reply
                   exception=N     answer every request with exception N
                   no-cr           ASCII replies end in LF only
                   (may be given more than once)
  --fault-every N  the faults spoil only every N-th reply (replies 1..N-1 good, N bad, ...);
                   without it, every reply                                   [1]
  --fault-address N
                   the faults hit only the transducer at address N         [all]
  --delay MS       wait MS milliseconds before answering                     [0]
  --lenient        answer whatever speed, stop bits and framing the client uses (by
                   default, as a real transducer, only on a line set as it is set, as
                   far as a pseudo-terminal tells: speed and stop bits; parity it cannot)
  --pace           run at the character time of the line (the configuration exchange
                   at 9600 7N2, register reads at the line settings): a request counts
                   as received one character time per byte after it arrives, and a
                   reply goes out one character at a time
  --frames FILE    log every frame: "HH:MM:SS.mmm > ..." received, "< ..." sent
  --seed N         seed of the simulated measurements                        [0]
  --save-config FILE
                   write this transducer's configuration as a .dat file, as the
                   configuration tool would save it after reading it, then serve;
                   with several transducers one file each, FILE with -ADDR before
                   its extension (QZV_300.dat: QZV_300-3.dat)
  --help           this text

Numbers are decimal or 0x hex. SIGINT or SIGTERM end it.
)";
}

std::string lineSettingsText(std::uint8_t linkSettings)
{
    // baudText gets the low four bits alone, while the other helpers take the whole byte. For 0x15
    // the baud code is 5, and the clear bit 7 gives 7 data bits; 0x95 would give 8. A code without
    // a speed text falls back to 9600.
    QString baud = LinkSettings::baudText(linkSettings & 0x0F);
    if (baud.isEmpty())
        baud = QStringLiteral("9600");
    const QString text = baud + u',' + LinkSettings::parityText(linkSettings) + u','
        + (LinkSettings::isRtu(linkSettings) ? u'8' : u'7') + u',' + LinkSettings::stopBitsText(linkSettings);
    // Converts to UTF-8, since the parity word may hold letters that the Latin-1 of toBytes cannot
    // carry.
    return text.toStdString();
}

}  // namespace sim
