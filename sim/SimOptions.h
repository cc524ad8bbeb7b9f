#pragma once

#include "LineAddress.h"
#include "SimFrames.h"
#include "Transducer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// One transducer of --transducer ADDR[:MODEL].
struct LineTransducer {
    std::uint8_t address = 1;
    int modelId = TransducerSetup{}.modelId;
};

// --tcp-listen or --modbus-tcp-listen [ADDR:]PORT: the line served over the network.
struct NetworkListen {
    HostPort at;
    bool modbusTcp = false;  // a Modbus TCP gateway, not a serial device server
};

struct SimOptions {
    std::string device;       // --device: serve this serial device instead of a new pty
    std::optional<NetworkListen> listen;
    std::string link;         // --link: symbolic link to the pty
    TransducerSetup setup;    // --model, --address, --settings, --cell-size, --network, --seed, exception=N
    // --transducer, in the order given; empty: the one transducer of --address and --model.
    std::vector<LineTransducer> transducers;
    std::optional<std::uint8_t> faultAddress;  // --fault-address: the faults hit only this one
    ReplyFaults replyFaults;  // bad-checksum, lowercase, stray-byte, no-cr
    bool silent = false;
    bool split = false;
    unsigned faultEvery = 0;  // --fault-every N: the faults spoil only every N-th reply (0: all)
    int delayMs = 0;
    bool pace = false;
    bool lenient = false;  // --lenient: answer whatever speed, stop bits and framing the line uses
    std::string framesFile;
    std::string saveConfigFile;  // --save-config: write the configuration file of this transducer
    bool help = false;
};

struct ParseResult {
    std::optional<SimOptions> options;  // empty on an error
    std::string error;                  // what was wrong, for standard error
};

// The command line without the program name. Options take their value as the next argument or
// after '='; "--" ends the options (and qzv-sim takes no other word). Numbers take decimal or 0x
// hex. The error names the first fault in the order given.
ParseResult parseCommandLine(const std::vector<std::string>& args);

// Reads "123" or "0x7B" (whole text, no sign) within 0..max; nullopt otherwise.
std::optional<std::uint64_t> parseNumber(const std::string& text, std::uint64_t max);

std::string helpText();

// The transducers on the line, in the order given: the one of `setup`, or one per --transducer,
// each with the shared line settings and its own seed, so that no two measure alike. A forced
// exception stays only with those the faults are aimed at.
std::vector<TransducerSetup> lineSetups(const SimOptions& options);
// Whether the faults of the options hit the transducer at `address`.
bool faultsAimedAt(const SimOptions& options, std::uint8_t address);

// Where --save-config FILE puts the file of the transducer at `address` when several share the
// line: "-ADDR" before the extension ("QZV_300.dat" -> "QZV_300-3.dat").
std::string configFilePath(const std::string& file, std::uint8_t address);

// The settings text a serial device is configured from, for the line a settings byte describes:
// "baud,parity,data,stop" with 7 data bits in ASCII mode and 8 in RTU ("9600,НЕТ,7,2").
std::string lineSettingsText(std::uint8_t linkSettings);

}  // namespace sim
