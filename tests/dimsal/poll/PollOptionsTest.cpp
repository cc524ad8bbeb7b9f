/*
 * Feeds argument lists, without a program name, to parsePollOptions and checks what comes back:
 * either a set of options or an error text. Most tests walk a table whose rows are parsed by
 * separate calls, so no row depends on the one before it. Accepted lines are judged by the fields
 * they set, refused ones by the absent options and, in one table, by the exact message. Where the
 * options are read through the optional, an ASSERT usually comes first, since reading an empty one
 * is undefined.
 */
#include "PollOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A lone configuration file is enough for a polling run, so the fields read here hold what the
// parser gives when no option touches them.
TEST(PollOptions, DefaultsAreTheWindowsDefaults)
{
    const auto r = parsePollOptions({QStringLiteral("c.dat")});
    // ASSERT rather than EXPECT: the next line dereferences the optional, so a refusal has to end
    // the test here, with the parser's own message printed.
    ASSERT_TRUE(r.options) << r.error.toStdString();
    const PollOptions& o = *r.options;
    EXPECT_EQ(o.configPaths, QStringList{QStringLiteral("c.dat")});
    EXPECT_EQ(o.port, QStringLiteral("COM1"));
    // An unset period tests false. It cannot be confused with a period that was given, because
    // --period 0 is refused.
    EXPECT_FALSE(o.periodMs);
    // Zero means that no count was given; --count 0 is refused, so the two cases stay apart.
    EXPECT_EQ(o.count, 0u);
    EXPECT_TRUE(o.duration.isEmpty());
    EXPECT_FALSE(o.physicalUnits);
    EXPECT_EQ(o.nominalVoltage, 100.0);
    EXPECT_EQ(o.nominalCurrent, 5.0);
    EXPECT_FALSE(o.log || o.keepGoing || o.quiet || o.help);
    EXPECT_EQ(o.format, PollOptions::Format::Tsv);
}

TEST(PollOptions, ReadsEveryOption)
{
    // The arguments that follow c.dat, and a predicate over the parsed result. A predicate only
    // says true or false, so the loop prints the arguments to show which row failed.
    struct Case {
        QStringList args;
        std::function<bool(const PollOptions&)> check;
    };
    // The rows mix both spellings, a value as the next argument and a value after '='. A duration
    // comes back with spaces around its colons, so 01:02:03 is expected as "01 : 02 : 03", and 24
    // is still a valid hour. The last row adds no argument at all and so checks the default
    // connect timeout, 3000 ms.
    const std::vector<Case> cases = {
        {{"--port", "/dev/ttyUSB3"}, [](const PollOptions& o) { return o.port == "/dev/ttyUSB3"; }},
        {{"--port=COM4"}, [](const PollOptions& o) { return o.port == "COM4"; }},
        {{"--period", "350"}, [](const PollOptions& o) { return o.periodMs == 350u; }},
        {{"--count=20"}, [](const PollOptions& o) { return o.count == 20u; }},
        {{"--duration", "01:02:03"}, [](const PollOptions& o) { return o.duration == "01 : 02 : 03"; }},
        {{"--duration", "24:00:00"}, [](const PollOptions& o) { return o.duration == "24 : 00 : 00"; }},
        {{"--units", "physical"}, [](const PollOptions& o) { return o.physicalUnits; }},
        {{"--units", "codes"}, [](const PollOptions& o) { return !o.physicalUnits; }},
        {{"--voltage", "380", "--current", "0.5"},
         [](const PollOptions& o) { return o.nominalVoltage == 380.0 && o.nominalCurrent == 0.5; }},
        {{"--log"}, [](const PollOptions& o) { return o.log && o.logFile.isEmpty(); }},
        {{"--log=/tmp/bench.txt"}, [](const PollOptions& o) { return o.log && o.logFile == "/tmp/bench.txt"; }},
        {{"--format", "csv"}, [](const PollOptions& o) { return o.format == PollOptions::Format::Csv; }},
        {{"--keep-going", "--quiet"}, [](const PollOptions& o) { return o.keepGoing && o.quiet; }},
        {{"--silent-turns", "5"}, [](const PollOptions& o) { return o.silentTurns == 5u; }},
        {{"--port", "modbus-tcp://gw:502", "--connect-timeout", "500"},
         [](const PollOptions& o) { return o.port == "modbus-tcp://gw:502" && o.connectTimeoutMs == 500u; }},
        {{}, [](const PollOptions& o) { return o.connectTimeoutMs == 3000u; }},
    };
    for (const Case& c : cases) {
        const auto r = parsePollOptions(QStringList{QStringLiteral("c.dat")} + c.args);
        ASSERT_TRUE(r.options) << c.args.join(' ').toStdString() << ": " << r.error.toStdString();
        EXPECT_TRUE(c.check(*r.options)) << c.args.join(' ').toStdString();
        // Proves that option values were consumed: if --port left its value behind, /dev/ttyUSB3
        // would turn up here as a second path.
        EXPECT_EQ(r.options->configPaths, QStringList{QStringLiteral("c.dat")});
    }
}

// Several files are several transducers on one line, polled in the order given.
TEST(PollOptions, SeveralFilesInTheirOrder)
{
    // An option stands between the files to show that it neither ends the list nor changes its
    // order. The names are out of alphabetical order, so a sorted result would fail.
    const auto r = parsePollOptions({QStringLiteral("b.dat"), QStringLiteral("--count=3"), QStringLiteral("a.dat"),
                                     QStringLiteral("c.dat")});
    ASSERT_TRUE(r.options) << r.error.toStdString();
    // The extra parentheses keep the preprocessor from taking the commas of the braced list for
    // separators of macro arguments.
    EXPECT_EQ(r.options->configPaths, (QStringList{"b.dat", "a.dat", "c.dat"}));
}

// A bare --log never takes the configuration file for its own.
TEST(PollOptions, BareLogBeforeTheFile)
{
    const auto r = parsePollOptions({QStringLiteral("--log"), QStringLiteral("c.dat")});
    // Were c.dat taken as the log's file, no configuration file would be left and the parse would
    // already be refused here.
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->configPaths, QStringList{QStringLiteral("c.dat")});
    EXPECT_TRUE(r.options->logFile.isEmpty());
}

// --log takes a file only after '=', and only where an option stands.
TEST(PollOptions, LogFileOnlyAfterAnEqualsSign)
{
    // Here the rows hold the whole command line, because the place of the file among the options
    // is part of what is tested.
    struct Case {
        QStringList args;
        std::function<bool(const PollOptions&)> check;
    };
    // A bare --log after --log=a.txt keeps the name a.txt, while a second name replaces the first,
    // giving b.txt. Only the first '=' separates option and value, so --log=a=b.txt names the file
    // a=b.txt.
    const std::vector<Case> cases = {
        {{"--log=a.txt", "--log", "c.dat"},
         [](const PollOptions& o) { return o.log && o.logFile == "a.txt" && o.configPaths == QStringList{"c.dat"}; }},
        {{"c.dat", "--log=a.txt", "--log=b.txt"}, [](const PollOptions& o) { return o.logFile == "b.txt"; }},
        {{"c.dat", "--log=a=b.txt"}, [](const PollOptions& o) { return o.logFile == "a=b.txt"; }},
        // The value of the option before it, and a file after "--", stay what they are.
        {{"c.dat", "--port", "--log=x"}, [](const PollOptions& o) { return o.port == "--log=x" && !o.log; }},
        {{"--", "--log=x"}, [](const PollOptions& o) { return o.configPaths == QStringList{"--log=x"} && !o.log; }},
        {{"--port=--log", "c.dat"}, [](const PollOptions& o) { return o.port == "--log" && !o.log; }},
    };
    for (const Case& c : cases) {
        const auto r = parsePollOptions(c.args);
        ASSERT_TRUE(r.options) << c.args.join(' ').toStdString() << ": " << r.error.toStdString();
        EXPECT_TRUE(c.check(*r.options)) << c.args.join(' ').toStdString();
    }
}

// The message names the first fault in the order given, in the words it always had.
TEST(PollOptions, NamesTheFirstFault)
{
    struct Case {
        QStringList args;
        const char* error;
    };
    // A missing value and an empty one are different faults: --period at the end "needs a value",
    // while --port followed by an empty string is told that '' is not a port. The row that begins
    // with --verbose has no file either, yet the unknown option is named: faults in the arguments
    // come before the missing file.
    const std::vector<Case> cases = {
        {{}, "no configuration file given"},
        {{"c.dat", "--period"}, "--period needs a value"},
        {{"c.dat", "--period", "0"}, "--period: '0' is not a period in milliseconds"},
        {{"c.dat", "--count=1.5"}, "--count: '1.5' is not a number of polls"},
        {{"c.dat", "--duration", "25:00:00"}, "--duration: '25:00:00' is not a duration HH:MM:SS (at most 24:60:60)"},
        {{"c.dat", "--units", "volts"}, "--units: 'volts' is not codes or physical"},
        {{"c.dat", "--current", "nan"}, "--current: 'nan' is not a positive number"},
        {{"c.dat", "--format", "json"}, "--format: 'json' is not tsv, csv or influx"},
        {{"c.dat", "--port", ""}, "--port: '' is not a port"},
        {{"c.dat", "--connect-timeout", "0"}, "--connect-timeout: '0' is not a time in milliseconds"},
        {{"c.dat", "--log="}, "--log: '' is not a file name"},
        {{"c.dat", "--quiet=yes"}, "--quiet takes no value"},
        {{"c.dat", "--verbose=2"}, "unknown option '--verbose=2'"},
        {{"c.dat", "-port", "COM2"}, "unknown option '-port'"},
        {{"c.dat", "--count", "5", "--duration", "00:00:10"}, "--count and --duration exclude each other"},
        // Two faults: the earlier one is named.
        {{"--verbose", "--period", "0"}, "unknown option '--verbose'"},
        {{"c.dat", "--period", "0", "--verbose"}, "--period: '0' is not a period in milliseconds"},
        {{"--log=", "c.dat", "d.dat"}, "--log: '' is not a file name"},
        {{"c.dat", "d.dat", "--log="}, "--log: '' is not a file name"},
        {{"c.dat", "--keep-going=1", "--count"}, "--keep-going takes no value"},
    };
    for (const Case& c : cases) {
        const auto r = parsePollOptions(c.args);
        EXPECT_FALSE(r.options) << c.error;
        // Converting to std::string makes this a comparison of contents, so any change of wording
        // in the parser has to be made in the table too.
        EXPECT_EQ(r.error.toStdString(), c.error);
    }
}

// Only asks that there is some message, so values can be added here without fixing their wording.
// A signed field must be refused even where it reads as a number, as the -1 in 00:-1:30, and so
// must a duration of zero.
TEST(PollOptions, RefusesWhatItCannotMeanAndSaysWhy)
{
    const std::vector<QStringList> cases = {
        {},
        {"c.dat", "--period", "0"},
        {"c.dat", "--period", "-5"},
        {"c.dat", "--period", "fast"},
        {"c.dat", "--period"},
        {"c.dat", "--count", "0"},
        {"c.dat", "--count", "1.5"},
        {"c.dat", "--duration", "90"},
        {"c.dat", "--duration", "00:00:00"},
        {"c.dat", "--duration", "25:00:00"},
        {"c.dat", "--duration", "00:-1:30"},
        {"c.dat", "--count", "5", "--duration", "00:00:10"},
        {"c.dat", "--units", "volts"},
        {"c.dat", "--voltage", "0"},
        {"c.dat", "--current", "nan"},
        {"c.dat", "--format", "json"},
        {"c.dat", "--port", ""},
        {"c.dat", "--log="},
        {"c.dat", "--quiet=yes"},
        {"c.dat", "--verbose"},
    };
    for (const QStringList& args : cases) {
        const auto r = parsePollOptions(args);
        EXPECT_FALSE(r.options) << args.join(' ').toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << args.join(' ').toStdString();
    }
}

TEST(PollOptions, HelpNamesEveryOption)
{
    // No configuration file is given: asking for help lifts that requirement, and the parse
    // succeeds.
    const auto r = parsePollOptions({QStringLiteral("--help")});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->help);
    // The text comes from pollHelpText, not from the parse. Besides option names the list holds
    // influx, a value of --format, and the words Exit status.
    for (const char* word : {"--port", "--period", "--count", "--duration", "--units", "--voltage", "--current",
                             "--log", "--format", "--keep-going", "--quiet", "--mqtt", "--mqtt-line", "--mqtt-qos",
                             "--mqtt-queue", "--mqtt-user", "--mqtt-password-file", "--mqtt-ca", "--stats-every",
                             "influx", "Exit status"})
        EXPECT_TRUE(pollHelpText().contains(QLatin1String(word))) << word;
}

// The broker and its options, in any order; a password only ever from a file.
TEST(PollOptions, ReadsTheBroker)
{
    // --mqtt-qos comes before --mqtt on purpose: the parser must not need the broker first. The
    // URL supplies four fields: mqtts turns TLS on, then come the host, the port 8884 and the
    // prefix site/bench without its leading slash.
    const auto r = parsePollOptions({"c.dat", "--mqtt-qos", "0", "--mqtt", "mqtts://broker.plant:8884/site/bench",
                                     "--mqtt-line", "bay3", "--mqtt-user", "poller", "--mqtt-password-file", "/etc/qzv/pw",
                                     "--mqtt-queue=500", "--mqtt-ca", "ca.pem", "--stats-every", "10"});
    ASSERT_TRUE(r.options) << r.error.toStdString();
    // The broker is optional within the options, so it needs its own check before the reference
    // below is bound to it.
    ASSERT_TRUE(r.options->mqtt);
    const MqttTarget& t = *r.options->mqtt;
    EXPECT_EQ(t.host, "broker.plant");
    EXPECT_EQ(t.port, 8884);
    EXPECT_TRUE(t.tls);
    EXPECT_EQ(t.prefix, "site/bench");
    EXPECT_EQ(t.line, "bay3");
    EXPECT_EQ(t.qos, 0);
    EXPECT_EQ(t.queueLimit, 500u);
    EXPECT_EQ(t.user, "poller");
    EXPECT_EQ(t.passwordFile, "/etc/qzv/pw");
    EXPECT_EQ(t.caFile, "ca.pem");
    EXPECT_EQ(r.options->statsEverySeconds, 10u);

    // With no port in the URL, plain mqtt falls back to 1883, and the slash that ends /qzv/ is
    // dropped from the prefix. QoS and queue limit show their defaults.
    const auto plain = parsePollOptions({"c.dat", "--mqtt", "mqtt://127.0.0.1/qzv/"});
    ASSERT_TRUE(plain.options && plain.options->mqtt);
    EXPECT_EQ(plain.options->mqtt->port, 1883);
    EXPECT_EQ(plain.options->mqtt->prefix, "qzv");
    EXPECT_EQ(plain.options->mqtt->qos, 1);
    EXPECT_EQ(plain.options->mqtt->queueLimit, 100000u);
}

TEST(PollOptions, RefusesABrokerItCannotUse)
{
    // The prefix is required and may not hold the MQTT wildcard #, which is not allowed in a topic
    // that is published to. QoS 2 is refused although MQTT defines it; 0 and 1 are the values
    // accepted above. A user without a password file is refused, and so is the reverse.
    const std::vector<QStringList> cases = {
        {"c.dat", "--mqtt", "http://h/p"},
        {"c.dat", "--mqtt", "mqtt://h"},
        {"c.dat", "--mqtt", "mqtt://h/a/#"},
        {"c.dat", "--mqtt", "mqtt://user:secret@h/p"},
        {"c.dat", "--mqtt", "mqtt://h/p", "--mqtt-qos", "2"},
        {"c.dat", "--mqtt", "mqtt://h/p", "--mqtt-line", "a/b"},
        {"c.dat", "--mqtt-line", "bay3"},
        {"c.dat", "--mqtt", "mqtt://h/p", "--mqtt-user", "u"},
        {"c.dat", "--mqtt", "mqtt://h/p", "--mqtt-password-file", "pw"},
        {"c.dat", "--stats-every", "0"},
    };
    for (const QStringList& args : cases) {
        const auto r = parsePollOptions(args);
        EXPECT_FALSE(r.options) << args.join(' ').toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << args.join(' ').toStdString();
    }
}

TEST(PollOptions, ReadsTheScan)
{
    // A scan takes no configuration file. Without --addresses it covers 247 addresses, the Modbus
    // range 1 to 247, whose neighbours 0 and 248 are refused below.
    const auto plain = parsePollOptions({"--scan"});
    ASSERT_TRUE(plain.options) << plain.error.toStdString();
    EXPECT_TRUE(plain.options->scan);
    EXPECT_EQ(plain.options->scanSettings, std::vector<std::uint8_t>{0x15});
    EXPECT_EQ(plain.options->scanAddresses.size(), 247u);
    EXPECT_EQ(plain.options->scanAllowanceMs, 50u);

    // Addresses keep the order given and repeats are dropped: in 3,1-2,17,3 the range opens into 1
    // and 2, and the second 3 disappears, leaving 3, 1, 2, 17.
    const auto r = parsePollOptions({"--scan", "--settings", "0x97", "--addresses", "3,1-2,17,3", "--first",
                                     "--allowance", "20", "--port", "COM2"});
    ASSERT_TRUE(r.options) << r.error.toStdString();
    EXPECT_EQ(r.options->scanSettings, std::vector<std::uint8_t>{0x97});
    EXPECT_EQ(r.options->scanAddresses, (std::vector<std::uint8_t>{3, 1, 2, 17}));
    EXPECT_TRUE(r.options->scanFirst);
    EXPECT_EQ(r.options->scanAllowanceMs, 20u);
    EXPECT_EQ(parsePollOptions({"--scan", "--settings", "all"}).options->scanSettings.size(), 108u);

    // Scanning and polling do not mix: --scan refuses a file, and --first is refused without
    // --scan. A range may not run backwards, as 5-2 does.
    const std::vector<QStringList> refused = {
        {"--scan", "c.dat"},          {"c.dat", "--first"},           {"--scan", "--settings", "0x11"},
        {"--scan", "--addresses", "0-3"}, {"--scan", "--addresses", "5-2"}, {"--scan", "--addresses", "248"},
        {"--scan", "--allowance", "0"},
    };
    for (const QStringList& args : refused)
        EXPECT_FALSE(parsePollOptions(args).options) << args.join(' ').toStdString();
}
