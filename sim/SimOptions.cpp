#include "SimOptions.h"

#include "ConfigBlock.h"

namespace sim {

std::optional<std::uint64_t> parseNumber(const std::string& text, std::uint64_t max)
{
    std::size_t at = 0;
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        at = 2;
        base = 16;
    }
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
        if (value > (max - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

ParseResult parseCommandLine(const std::vector<std::string>& args)
{
    SimOptions o;
    ParseResult bad;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        auto number = [&](std::uint64_t max) -> std::optional<std::uint64_t> {
            const auto text = value();
            if (!text) {
                bad.error = name + " needs a value";
                return std::nullopt;
            }
            const auto n = parseNumber(*text, max);
            if (!n)
                bad.error = name + ": '" + *text + "' is not a number from 0 to " + std::to_string(max);
            return n;
        };

        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--pace") {
            o.pace = true;
        } else if (name == "--device" || name == "--link" || name == "--frames" || name == "--save-config") {
            const auto text = value();
            if (!text || text->empty()) {
                bad.error = name + " needs a path";
                return bad;
            }
            (name == "--device"            ? o.device
                 : name == "--link"        ? o.link
                 : name == "--save-config" ? o.saveConfigFile
                                           : o.framesFile) = *text;
        } else if (name == "--model") {
            const auto n = number(0xFFFF);
            if (!n)
                return bad;
            o.setup.modelId = static_cast<int>(*n);
        } else if (name == "--address" || name == "--settings" || name == "--cell-size" || name == "--network") {
            const auto n = number(0xFF);
            if (!n)
                return bad;
            const auto byte = static_cast<std::uint8_t>(*n);
            if (name == "--address")
                o.setup.settings.address = byte;
            else if (name == "--settings")
                o.setup.settings.linkSettings = byte;
            else if (name == "--cell-size")
                o.setup.settings.cellSize = byte;
            else
                o.setup.settings.networkMode = static_cast<NetworkMode>(byte);
        } else if (name == "--delay") {
            const auto n = number(600000);
            if (!n)
                return bad;
            o.delayMs = static_cast<int>(*n);
        } else if (name == "--fault-every") {
            const auto n = number(1000000);
            if (!n || *n == 0) {
                bad.error = "--fault-every needs N from 1 to 1000000";
                return bad;
            }
            o.faultEvery = static_cast<unsigned>(*n);
        } else if (name == "--seed") {
            const auto n = number(UINT64_MAX);
            if (!n)
                return bad;
            o.setup.seed = *n;
        } else if (name == "--fault") {
            const auto kind = value();
            if (!kind) {
                bad.error = "--fault needs a kind";
                return bad;
            }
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
                o.replyFaults.noCr = true;
            } else if (kind->rfind("exception=", 0) == 0) {
                const auto code = parseNumber(kind->substr(10), 0xFF);
                if (!code) {
                    bad.error = "--fault exception=N needs N from 0 to 255";
                    return bad;
                }
                o.setup.forcedException = static_cast<std::uint8_t>(*code);
            } else {
                bad.error = "unknown fault '" + *kind + "'";
                return bad;
            }
        } else {
            bad.error = "unknown option '" + args[i] + "'";
            return bad;
        }
    }
    if (!o.device.empty() && !o.link.empty()) {
        bad.error = "--device and --link exclude each other";
        return bad;
    }
    ParseResult good;
    good.options = o;
    return good;
}

std::string helpText()
{
    return R"(Usage: qzv-sim [--device PATH | --link PATH] [--model ID] [--address N] [--settings BYTE]
               [--cell-size N] [--network BYTE] [--fault KIND] [--fault-every N]
               [--delay MS] [--pace]
               [--frames FILE] [--seed N] [--save-config FILE]

A simulated QZV transducer on a serial line. Without --device it opens a new pseudo-terminal
and prints its path as the first line of standard output; point the programs' port at it
(for example QZV_COM1=<path>).

  --device PATH    serve an existing serial device, its line set from --settings
  --link PATH      also make PATH a symbolic link to the pseudo-terminal (removed on exit)
  --model ID       model identifier: 100, 200, 300, 400, 401 have their default register
                   maps; any other number names no model (empty map)        [401]
  --address N      Modbus address                                            [1]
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
  --delay MS       wait MS milliseconds before answering                     [0]
  --pace           run at the character time of the line (the configuration exchange
                   at 9600 7N2, register reads at the line settings): a request counts
                   as received one character time per byte after it arrives, and a
                   reply goes out one character at a time
  --frames FILE    log every frame: "HH:MM:SS.mmm > ..." received, "< ..." sent
  --seed N         seed of the simulated measurements                        [0]
  --save-config FILE
                   write this transducer's configuration as a .dat file, as the
                   configuration tool would save it after reading it, then serve
  --help           this text

Numbers are decimal or 0x hex. SIGINT or SIGTERM end it.
)";
}

std::string lineSettingsText(std::uint8_t linkSettings)
{
    QString baud = LinkSettings::baudText(linkSettings & 0x0F);
    if (baud.isEmpty())
        baud = QStringLiteral("9600");
    const QString text = baud + u',' + LinkSettings::parityText(linkSettings) + u','
        + (LinkSettings::isRtu(linkSettings) ? u'8' : u'7') + u',' + LinkSettings::stopBitsText(linkSettings);
    return text.toStdString();
}

}  // namespace sim
