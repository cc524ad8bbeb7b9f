#include "SimOptions.h"

#include <gtest/gtest.h>

using sim::parseCommandLine;

TEST(SimOptions, Defaults)
{
    const auto r = parseCommandLine({});
    ASSERT_TRUE(r.options);
    const sim::SimOptions& o = *r.options;
    EXPECT_EQ(o.setup.modelId, 401);
    EXPECT_EQ(o.setup.settings.address, 1);
    EXPECT_EQ(o.setup.settings.linkSettings, 0x15);
    EXPECT_EQ(o.setup.settings.cellSize, 2);
    EXPECT_EQ(o.setup.settings.networkMode, NetworkMode::FourWire);
    EXPECT_FALSE(o.setup.forcedException);
    EXPECT_TRUE(o.device.empty());
    EXPECT_TRUE(o.link.empty());
    EXPECT_FALSE(o.silent || o.split || o.pace || o.help);
    EXPECT_EQ(o.delayMs, 0);
}

TEST(SimOptions, ReadsEveryOption)
{
    const auto r = parseCommandLine({"--link", "/tmp/x", "--model", "0x12C", "--address=17", "--settings", "0xD5",
                                     "--cell-size", "4", "--network", "0x20", "--fault", "split", "--fault",
                                     "exception=3", "--fault=lowercase", "--delay", "250", "--pace", "--frames",
                                     "/tmp/f.log", "--seed", "0xFFFFFFFFFFFFFFFF", "--save-config", "/tmp/c.dat",
                                     "--fault-every", "5"});
    ASSERT_TRUE(r.options) << r.error;
    const sim::SimOptions& o = *r.options;
    EXPECT_EQ(o.link, "/tmp/x");
    EXPECT_EQ(o.setup.modelId, 300);
    EXPECT_EQ(o.setup.settings.address, 17);
    EXPECT_EQ(o.setup.settings.linkSettings, 0xD5);
    EXPECT_EQ(o.setup.settings.cellSize, 4);
    EXPECT_EQ(o.setup.settings.networkMode, NetworkMode::ThreeWire);
    EXPECT_TRUE(o.split);
    EXPECT_EQ(o.setup.forcedException, 3);
    EXPECT_TRUE(o.replyFaults.lowercase);
    EXPECT_EQ(o.delayMs, 250);
    EXPECT_TRUE(o.pace);
    EXPECT_EQ(o.framesFile, "/tmp/f.log");
    EXPECT_EQ(o.setup.seed, UINT64_MAX);
    EXPECT_EQ(o.saveConfigFile, "/tmp/c.dat");
    EXPECT_EQ(o.faultEvery, 5u);
}

TEST(SimOptions, FaultKinds)
{
    struct Case {
        const char* kind;
        bool (*check)(const sim::SimOptions&);
    };
    const Case cases[] = {
        {"silent", [](const sim::SimOptions& o) { return o.silent; }},
        {"bad-checksum", [](const sim::SimOptions& o) { return o.replyFaults.badChecksum; }},
        {"lowercase", [](const sim::SimOptions& o) { return o.replyFaults.lowercase; }},
        {"split", [](const sim::SimOptions& o) { return o.split; }},
        {"stray-byte", [](const sim::SimOptions& o) { return o.replyFaults.strayByte; }},
        {"exception=0x0B", [](const sim::SimOptions& o) { return o.setup.forcedException == 11; }},
        {"no-cr", [](const sim::SimOptions& o) { return o.replyFaults.noCr; }},
    };
    for (const Case& c : cases) {
        const auto r = parseCommandLine({"--fault", c.kind});
        ASSERT_TRUE(r.options) << c.kind;
        EXPECT_TRUE(c.check(*r.options)) << c.kind;
    }
}

TEST(SimOptions, RefusesWhatItCannotMeanAndSaysWhy)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--model", "65536"},
        {"--address", "256"},
        {"--address", "-1"},
        {"--settings", "0xG1"},
        {"--settings", "0x"},
        {"--model"},
        {"--delay", "1.5"},
        {"--fault", "loud"},
        {"--fault", "exception=256"},
        {"--fault"},
        {"--fault-every", "0"},
        {"--fault-every", "1000001"},
        {"--device", "/dev/ttyUSB0", "--link", "/tmp/x"},
        {"--device"},
        {"--unknown"},
        {"extra"},
    };
    for (const auto& args : cases) {
        const auto r = parseCommandLine(args);
        EXPECT_FALSE(r.options) << args[0];
        EXPECT_FALSE(r.error.empty()) << args[0];
    }
}

// The message names the first fault in the order given, in the words it always had.
TEST(SimOptions, NamesTheFirstFault)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--model", "65536"}, "--model: '65536' is not a number from 0 to 65535"},
        {{"--address=256"}, "--address: '256' is not a number from 0 to 255"},
        {{"--delay", "1.5"}, "--delay: '1.5' is not a number from 0 to 600000"},
        {{"--seed", "18446744073709551616"}, "--seed: '18446744073709551616' is not a number from 0 to 18446744073709551615"},
        {{"--model"}, "--model needs a value"},
        {{"--device"}, "--device needs a path"},
        {{"--frames="}, "--frames needs a path"},
        {{"--fault"}, "--fault needs a kind"},
        {{"--fault", "loud"}, "unknown fault 'loud'"},
        {{"--fault=exception=256"}, "--fault exception=N needs N from 0 to 255"},
        {{"--fault-every"}, "--fault-every needs N from 1 to 1000000"},
        {{"--fault-every", "0"}, "--fault-every needs N from 1 to 1000000"},
        {{"--unknown=5"}, "unknown option '--unknown=5'"},
        {{"-model", "5"}, "unknown option '-model'"},
        {{"extra"}, "unknown option 'extra'"},
        {{"--", "extra"}, "unknown option 'extra'"},
        {{"--pace=yes"}, "--pace takes no value"},
        {{"--device", "/dev/ttyUSB0", "--link", "/tmp/x"}, "--device and --link exclude each other"},
        // Two faults: the earlier one is named.
        {{"--verbose", "--model", "99999"}, "unknown option '--verbose'"},
        {{"--model", "99999", "--verbose"}, "--model: '99999' is not a number from 0 to 65535"},
        {{"--pace=1", "--address"}, "--pace takes no value"},
        {{"--fault", "loud", "extra"}, "unknown fault 'loud'"},
        {{"--model", "1", "--address"}, "--address needs a value"},
    };
    for (const Case& c : cases) {
        const auto r = parseCommandLine(c.args);
        EXPECT_FALSE(r.options) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(SimOptions, ValuesAreTakenAsGiven)
{
    struct Case {
        std::vector<std::string> args;
        bool (*check)(const sim::SimOptions&);
    };
    const Case cases[] = {
        // The next argument is the value whatever it looks like.
        {{"--link", "--model"}, [](const sim::SimOptions& o) { return o.link == "--model" && o.setup.modelId == 401; }},
        // A path is bytes, not necessarily UTF-8.
        {{"--frames", "/tmp/\xFF\xFE.log"}, [](const sim::SimOptions& o) { return o.framesFile == "/tmp/\xFF\xFE.log"; }},
        {{"--save-config=/tmp/a=b.dat"}, [](const sim::SimOptions& o) { return o.saveConfigFile == "/tmp/a=b.dat"; }},
        // The last of an option given twice counts.
        {{"--model", "100", "--model=200"}, [](const sim::SimOptions& o) { return o.setup.modelId == 200; }},
        {{"-h"}, [](const sim::SimOptions& o) { return o.help; }},
        {{"--"}, [](const sim::SimOptions& o) { return !o.help && o.setup.modelId == 401; }},
    };
    for (const Case& c : cases) {
        const auto r = parseCommandLine(c.args);
        ASSERT_TRUE(r.options) << c.args[0] << ": " << r.error;
        EXPECT_TRUE(c.check(*r.options)) << c.args[0];
    }
}

TEST(SimOptions, NumbersInDecimalOrHex)
{
    EXPECT_EQ(sim::parseNumber("0", 10), 0u);
    EXPECT_EQ(sim::parseNumber("010", 255), 10u);  // a leading zero is not octal
    EXPECT_EQ(sim::parseNumber("0xff", 255), 255u);
    EXPECT_EQ(sim::parseNumber("0XFF", 255), 255u);
    EXPECT_FALSE(sim::parseNumber("256", 255));
    EXPECT_FALSE(sim::parseNumber("18446744073709551616", UINT64_MAX));
    EXPECT_FALSE(sim::parseNumber("", 255));
    EXPECT_FALSE(sim::parseNumber("+1", 255));
}

TEST(SimOptions, HelpAndLineSettingsText)
{
    const auto r = parseCommandLine({"--help"});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->help);
    const std::string help = sim::helpText();
    for (const char* word : {"--device", "--link", "--model", "--address", "--settings", "--cell-size", "--network",
                             "--fault", "silent", "bad-checksum", "lowercase", "split", "stray-byte", "exception=N",
                             "no-cr", "--fault-every", "--delay", "--pace", "--frames", "--seed", "--save-config"})
        EXPECT_NE(help.find(word), std::string::npos) << word;

    EXPECT_EQ(sim::lineSettingsText(0x15), "9600,НЕТ,7,2");
    EXPECT_EQ(sim::lineSettingsText(0xD5), "9600,ЧЕТ,8,2");
    EXPECT_EQ(sim::lineSettingsText(0x67), "19200,НЕЧЕТ,7,1");
    EXPECT_EQ(sim::lineSettingsText(0x80), "9600,НЕТ,8,1");
}
