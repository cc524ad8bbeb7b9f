/*
 * Checks how the simulator's command line becomes a `SimOptions` value, and the helpers that work
 * from it: number reading, help text, line setups and per-address file names. `parseCommandLine`
 * takes the arguments without a program name and returns a result holding either `options` or a
 * non-empty `error`. That is why the tests look at `options` before reading through it. Most tests
 * run a table of argument lists through the parser and compare fields or the exact message. The
 * setup tests feed parsed options on into `lineSetups` and `faultsAimedAt`, so they depend on the
 * parser as well.
 */
#include "SimOptions.h"

#include <gtest/gtest.h>

using sim::parseCommandLine;

TEST(SimOptions, Defaults)
{
    const auto r = parseCommandLine({});
    // ASSERT, not EXPECT: the next line dereferences the optional, and the test has to end here if
    // it is empty.
    ASSERT_TRUE(r.options);
    // `o` refers into `r`, so `r` has to stay a named variable for as long as `o` is read.
    const sim::SimOptions& o = *r.options;
    EXPECT_EQ(o.setup.modelId, 401);
    EXPECT_EQ(o.setup.settings.address, 1);
    EXPECT_EQ(o.setup.settings.linkSettings, 0x15);
    EXPECT_EQ(o.setup.settings.cellSize, 2);
    EXPECT_EQ(o.setup.settings.networkMode, NetworkMode::FourWire);
    EXPECT_FALSE(o.setup.forcedException);
    EXPECT_TRUE(o.device.empty());
    EXPECT_TRUE(o.link.empty());
    // The flags are folded into one check, so a failure says that one of them is set but not
    // which.
    EXPECT_FALSE(o.silent || o.split || o.pace || o.help);
    EXPECT_EQ(o.delayMs, 0);
}

TEST(SimOptions, ReadsEveryOption)
{
    // Both spellings are mixed on purpose, `--name value` and `--name=value`, along with decimal
    // and hex numbers. `--fault` comes three times and its kinds add up: split, the exception and
    // lowercase must all hold afterwards. A repeated `--model`, in contrast, replaces the earlier
    // value.
    const auto r = parseCommandLine({"--link", "/tmp/x", "--model", "0x12C", "--address=17", "--settings", "0xD5",
                                     "--cell-size", "4", "--network", "0x20", "--fault", "split", "--fault",
                                     "exception=3", "--fault=lowercase", "--delay", "250", "--pace", "--frames",
                                     "/tmp/f.log", "--seed", "0xFFFFFFFFFFFFFFFF", "--save-config", "/tmp/c.dat",
                                     "--fault-every", "5"});
    ASSERT_TRUE(r.options) << r.error;
    const sim::SimOptions& o = *r.options;
    EXPECT_EQ(o.link, "/tmp/x");
    // 0x12C is 256 + 32 + 12 = 300.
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
    // The largest 64-bit value has to survive, so the seed cannot pass through a signed or
    // narrower type on its way.
    EXPECT_EQ(o.setup.seed, UINT64_MAX);
    EXPECT_EQ(o.saveConfigFile, "/tmp/c.dat");
    EXPECT_EQ(o.faultEvery, 5u);
}

TEST(SimOptions, FaultKinds)
{
    struct Case {
        const char* kind;
        // A plain function pointer is enough because the lambdas capture nothing. Each row needs
        // its own check, since the kinds land in different places: in the options themselves, in
        // `replyFaults` or in `setup`.
        bool (*check)(const sim::SimOptions&);
    };
    // The exception row is written in hex, 0x0B = 11, to show that the N inside a fault kind is
    // read like any other number.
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
        // A refused kind ends the test here, before `check` would read through an empty optional;
        // the message names the row.
        ASSERT_TRUE(r.options) << c.kind;
        EXPECT_TRUE(c.check(*r.options)) << c.kind;
    }
}

TEST(SimOptions, RefusesWhatItCannotMeanAndSaysWhy)
{
    // The numeric rows sit just outside their ranges (65536 after 65535, 256 after 255, 0 and
    // 1000001 around 1 to 1000000) or are malformed: a sign, a fraction, a bad hex digit, a prefix
    // with no digits. Only refusal with some message is asked for here; the wording is pinned in
    // `NamesTheFirstFault`.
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
        // EXPECT is enough, as nothing reads through `options` afterwards, so the remaining rows
        // still run.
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
    // An argument is cut at its first '=', so `--fault=exception=256` has the value
    // `exception=256`. An unknown option is quoted whole, value included. An empty path after '='
    // counts as a missing one. `--` is accepted by itself, but a word after it is still refused.
    // `--fault-every` gives the same message for a missing value as for one out of range.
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
        {{"--tcp-listen", "65536"}, "--tcp-listen needs [ADDR:]PORT (PORT 0..65535)"},
        {{"--tcp-listen", "localhost:"}, "--tcp-listen needs [ADDR:]PORT (PORT 0..65535)"},
        {{"--modbus-tcp-listen"}, "--modbus-tcp-listen needs a value"},
        {{"--tcp-listen", "1", "--modbus-tcp-listen", "2"}, "--tcp-listen and --modbus-tcp-listen exclude each other"},
        {{"--tcp-listen", "1", "--device", "/dev/ttyUSB0"}, "--tcp-listen excludes --device and --link"},
        {{"--modbus-tcp-listen", "1", "--link", "/tmp/x"}, "--modbus-tcp-listen excludes --device and --link"},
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
        // The whole text is compared, so rewording a message in the parser means changing its row
        // here too.
        EXPECT_EQ(r.error, c.error);
    }
}

// A bare port listens on the loopback only; an address is taken as given.
TEST(SimOptions, NetworkLines)
{
    struct Case {
        std::vector<std::string> args;
        HostPort at;
        bool modbusTcp;
    };
    // Both options fill the same `listen` field, and `modbusTcp` tells them apart. The brackets
    // around an IPv6 address separate its own colons from the one before the port and are not
    // kept: `[::1]:15021` becomes host `::1`, port 15021. Port 0 is accepted and stored as 0.
    const Case cases[] = {
        {{"--tcp-listen", "15020"}, {"127.0.0.1", 15020}, false},
        {{"--tcp-listen=0"}, {"127.0.0.1", 0}, false},
        {{"--modbus-tcp-listen", "0.0.0.0:502"}, {"0.0.0.0", 502}, true},
        {{"--modbus-tcp-listen", "[::1]:15021"}, {"::1", 15021}, true},
        // Given twice, the last one counts.
        {{"--tcp-listen", "1", "--tcp-listen", "2"}, {"127.0.0.1", 2}, false},
    };
    for (const Case& c : cases) {
        const auto r = parseCommandLine(c.args);
        ASSERT_TRUE(r.options) << r.error;
        // `listen` is itself optional, so it needs its own ASSERT before the two lines that read
        // through it.
        ASSERT_TRUE(r.options->listen) << c.args[0];
        EXPECT_EQ(r.options->listen->at, c.at) << c.args[0];
        EXPECT_EQ(r.options->listen->modbusTcp, c.modbusTcp) << c.args[0];
    }
    // With neither option given there is no listener at all, rather than one with a default port.
    EXPECT_FALSE(parseCommandLine({}).options->listen);
}

TEST(SimOptions, ValuesAreTakenAsGiven)
{
    struct Case {
        std::vector<std::string> args;
        bool (*check)(const sim::SimOptions&);
    };
    // In the first row the model must still be 401, which shows that `--model` was used up as the
    // link's path and not read again as an option. The value `/tmp/a=b.dat` keeps its second '='.
    // In the byte path, the '.' also ends the `\xFE` escape; a hex digit in that place would be
    // drawn into it.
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
    // Zero is a valid result, distinct from the empty optional a refusal gives, so the value is
    // compared rather than tested for truth.
    EXPECT_EQ(sim::parseNumber("0", 10), 0u);
    EXPECT_EQ(sim::parseNumber("010", 255), 10u);  // a leading zero is not octal
    EXPECT_EQ(sim::parseNumber("0xff", 255), 255u);
    EXPECT_EQ(sim::parseNumber("0XFF", 255), 255u);
    EXPECT_FALSE(sim::parseNumber("256", 255));
    // This is 2^64, one more than the type holds. Wrapped around it would be 0 and pass the limit
    // check, so overflow has to be noticed while the digits are read.
    EXPECT_FALSE(sim::parseNumber("18446744073709551616", UINT64_MAX));
    EXPECT_FALSE(sim::parseNumber("", 255));
    EXPECT_FALSE(sim::parseNumber("+1", 255));
}

TEST(SimOptions, HelpAndLineSettingsText)
{
    const auto r = parseCommandLine({"--help"});
    // Asking for help is a successful parse with a flag set, not an error.
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->help);
    const std::string help = sim::helpText();
    for (const char* word : {"--device", "--link", "--model", "--address", "--settings", "--cell-size", "--network",
                             "--fault", "silent", "bad-checksum", "lowercase", "split", "stray-byte", "exception=N",
                             "no-cr", "--fault-every", "--delay", "--pace", "--frames", "--seed", "--save-config",
                             "--transducer", "--fault-address"})
        EXPECT_NE(help.find(word), std::string::npos) << word;

    // The four bytes together exercise each field. The low digit gives the speed: 5 and 0 read as
    // 9600, 7 as 19200. Bit 0x10 means two stop bits and bit 0x80 eight data bits instead of
    // seven. The bits 0x60 give the parity: 0 none (НЕТ), 0x40 even (ЧЕТ), 0x60 odd (НЕЧЕТ). So
    // 0xD5 = 0x80 + 0x40 + 0x10 + 5 is 9600, even, 8, 2.
    EXPECT_EQ(sim::lineSettingsText(0x15), "9600,НЕТ,7,2");
    EXPECT_EQ(sim::lineSettingsText(0xD5), "9600,ЧЕТ,8,2");
    EXPECT_EQ(sim::lineSettingsText(0x67), "19200,НЕЧЕТ,7,1");
    EXPECT_EQ(sim::lineSettingsText(0x80), "9600,НЕТ,8,1");
}

// Several transducers on one line: --transducer ADDR[:MODEL], each address once, a model the
// simulator has a map for; never mixed with the single form's --address and --model.
TEST(SimOptions, TransducersOnTheLine)
{
    struct Good {
        std::vector<std::string> args;
        std::vector<sim::LineTransducer> transducers;
        std::optional<std::uint8_t> faultAddress;
    };
    // The list keeps the order given, and a missing model becomes 401. `0xF7:0x190` is address
    // 247, model 400. In the single form the list stays empty even though one transducer is
    // simulated. The row with `--fault-address` ahead of `--address` only works if the aim is
    // checked after all arguments are read.
    const Good good[] = {
        {{"--transducer", "1:401", "--transducer", "2:300", "--transducer", "7:100"}, {{1, 401}, {2, 300}, {7, 100}}, {}},
        {{"--transducer=5"}, {{5, 401}}, {}},
        {{"--transducer", "0xF7:0x190"}, {{247, 400}}, {}},
        {{"--transducer", "3:200", "--transducer", "4", "--fault-address", "4", "--fault", "silent"},
         {{3, 200}, {4, 401}},
         4},
        // The single form may aim its faults at its own address, wherever the address is given.
        {{"--fault-address", "9", "--address", "9"}, {}, 9},
        {{"--fault-address=1"}, {}, 1},
    };
    for (const Good& c : good) {
        const auto r = parseCommandLine(c.args);
        ASSERT_TRUE(r.options) << c.args[1] << ": " << r.error;
        // The sizes must agree before the loop indexes both lists by `k`.
        ASSERT_EQ(r.options->transducers.size(), c.transducers.size()) << c.args[1];
        for (std::size_t k = 0; k < c.transducers.size(); ++k) {
            EXPECT_EQ(r.options->transducers[k].address, c.transducers[k].address) << c.args[1];
            EXPECT_EQ(r.options->transducers[k].modelId, c.transducers[k].modelId) << c.args[1];
        }
        // Two optionals are compared, so a row with `{}` demands that no fault address is set.
        EXPECT_EQ(r.options->faultAddress, c.faultAddress) << c.args[1];
    }

    struct Bad {
        std::vector<std::string> args;
        const char* error;
    };
    // The address is judged before the model, and everything after the first colon is the model:
    // `3:100:1` fails because `100:1` is none. Duplicates are found by value, so `3` and `0x3`
    // clash. Mixing the two forms is refused in either order, and while reading: in the last row
    // it is reported ahead of the unknown `--verbose` that follows.
    const Bad bad[] = {
        {{"--transducer"}, "--transducer needs a value"},
        {{"--transducer", "0"}, "--transducer: '0' is not an address from 1 to 247"},
        {{"--transducer", "248:100"}, "--transducer: '248:100' is not an address from 1 to 247"},
        {{"--transducer", "x:100"}, "--transducer: 'x:100' is not an address from 1 to 247"},
        {{"--transducer", ":100"}, "--transducer: ':100' is not an address from 1 to 247"},
        {{"--transducer", "3:500"}, "--transducer: '3:500' names no model the simulator knows (100, 200, 300, 400, 401)"},
        {{"--transducer", "3:"}, "--transducer: '3:' names no model the simulator knows (100, 200, 300, 400, 401)"},
        {{"--transducer", "3:100:1"}, "--transducer: '3:100:1' names no model the simulator knows (100, 200, 300, 400, 401)"},
        {{"--transducer", "3:100", "--transducer", "0x3:200"}, "--transducer: address 3 is given twice"},
        {{"--transducer", "3", "--address", "4"}, "--transducer cannot be combined with --address or --model"},
        {{"--model", "100", "--transducer", "3"}, "--transducer cannot be combined with --address or --model"},
        {{"--transducer", "3", "--fault-address", "4"}, "--fault-address: no transducer at address 4"},
        {{"--address", "3", "--fault-address", "1"}, "--fault-address: no transducer at address 1"},
        {{"--fault-address", "256"}, "--fault-address: '256' is not a number from 0 to 255"},
        {{"--fault-address"}, "--fault-address needs a value"},
        // The first fault in the order given, as for every other option.
        {{"--transducer", "3", "--transducer", "3", "--fault", "loud"}, "--transducer: address 3 is given twice"},
        {{"--fault", "loud", "--transducer", "3", "--transducer", "3"}, "unknown fault 'loud'"},
        {{"--address", "3", "--transducer", "3", "--verbose"}, "--transducer cannot be combined with --address or --model"},
    };
    for (const Bad& c : bad) {
        const auto r = parseCommandLine(c.args);
        EXPECT_FALSE(r.options) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

// What each transducer on the line is made of: the single form's one untouched, several each
// with the shared line, their own model and seed, and the forced exception only where aimed.
TEST(SimOptions, LineSetups)
{
    // The lambda returns a value, and ASSERT only works in functions returning void, so a failed
    // parse is recorded with EXPECT and default options are handed back. Later lines then fail on
    // their values instead of reading an empty optional.
    auto options = [](std::vector<std::string> args) {
        const auto r = parseCommandLine(args);
        EXPECT_TRUE(r.options) << r.error;
        return r.options.value_or(sim::SimOptions{});
    };

    const sim::SimOptions single = options({"--address", "5", "--model", "300", "--seed", "7", "--fault", "exception=4"});
    const auto one = sim::lineSetups(single);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].settings.address, 5);
    EXPECT_EQ(one[0].modelId, 300);
    EXPECT_EQ(one[0].seed, 7u);
    EXPECT_EQ(one[0].forcedException, 4);

    const sim::SimOptions several = options({"--transducer", "1", "--transducer", "2:100", "--settings", "0xD5",
                                             "--seed", "7", "--fault", "exception=4", "--fault-address", "2"});
    const auto setups = sim::lineSetups(several);
    // Guards the indexing below; the setups come in the order of the `--transducer` options.
    ASSERT_EQ(setups.size(), 2u);
    EXPECT_EQ(setups[0].settings.address, 1);
    EXPECT_EQ(setups[0].modelId, 401);
    EXPECT_EQ(setups[1].settings.address, 2);
    EXPECT_EQ(setups[1].modelId, 100);
    for (const sim::TransducerSetup& s : setups)
        EXPECT_EQ(s.settings.linkSettings, 0xD5);
    // One `--seed` still gives each address a seed of its own, whereas the single form above gets
    // the 7 unchanged.
    EXPECT_NE(setups[0].seed, setups[1].seed);
    // `exception=4` was aimed at address 2, so the setup for address 1 must carry none.
    EXPECT_FALSE(setups[0].forcedException);
    EXPECT_EQ(setups[1].forcedException, 4);
    EXPECT_FALSE(sim::faultsAimedAt(several, 1));
    EXPECT_TRUE(sim::faultsAimedAt(several, 2));

    // A transducer's seed follows --seed and its address, not who else is on the line.
    const auto alone = sim::lineSetups(options({"--transducer", "2:100", "--seed", "7"}));
    // Here address 2 is first on the line, with other line settings and no fault, yet its seed
    // equals the one it had in second place.
    EXPECT_EQ(alone[0].seed, setups[1].seed);
    const auto reseeded = sim::lineSetups(options({"--transducer", "2:100", "--seed", "8"}));
    // The counterpart: with the address unchanged, going from 7 to 8 must change the seed.
    EXPECT_NE(reseeded[0].seed, setups[1].seed);
}

TEST(SimOptions, ConfigFilePathPerAddress)
{
    struct Case {
        const char* file;
        std::uint8_t address;
        const char* path;
    };
    // The address goes before the last dot of the file name, so `line.tar.dat` becomes
    // `line.tar-2.dat`. A dot in a directory such as `a.b` does not count, nor does one that
    // starts the name: `.dat` has no extension and the address goes at the end.
    const Case cases[] = {
        {"QZV_300.dat", 3, "QZV_300-3.dat"},
        {"/tmp/qzv0.dat", 247, "/tmp/qzv0-247.dat"},
        {"/tmp/a.b/line", 1, "/tmp/a.b/line-1"},
        {"/tmp/line.tar.dat", 2, "/tmp/line.tar-2.dat"},
        {"/tmp/.dat", 5, "/tmp/.dat-5"},
        {"conf", 9, "conf-9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::configFilePath(c.file, c.address), c.path) << c.file;
}
