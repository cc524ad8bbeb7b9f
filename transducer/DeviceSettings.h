#pragma once

#include <QString>

#include <cstdint>

// How the transducer is wired to the network: it decides which parameters exist. Any other byte
// a transducer or a file reports is kept as it is and reads as four-wire.
enum class NetworkMode : std::uint8_t {
    FourWire = 0x10,
    ThreeWire = 0x20,
};

// What the transducer's image, the configuration file and the simulator's setup hold besides the
// identifier and the register rows.
struct DeviceSettings {
    std::uint8_t address = 0;
    std::uint8_t linkSettings = 0;  // see LinkSettings below
    std::uint8_t cellSize = 0;
    NetworkMode networkMode = NetworkMode::FourWire;

    bool operator==(const DeviceSettings&) const = default;
};

// The link settings byte: bit 7 RTU, bits 6-5 parity (0 none, 2 even, 3 odd), bit 4 two stop bits,
// bits 3-0 baud code (2..10 = 1200..115200).
namespace LinkSettings {
inline constexpr std::uint8_t kRtu = 0x80;
inline constexpr std::uint8_t kTwoStopBits = 0x10;
// How transducers leave the factory: ASCII, 9600 baud, no parity, two stop bits.
inline constexpr std::uint8_t kFactory = 0x15;

// Rate text of a baud code ("1200" ... "115200"), empty for codes that name no rate.
QString baudText(int code);
// Code of a rate (1200 -> 2 ... 115200 -> 10), 0 for a rate not in the table.
int baudCode(long rate);
// "НЕТ", "ЧЕТ", "НЕЧЕТ" for the parity bits (1 decodes as "НЕТ").
QString parityText(std::uint8_t settings);
QString stopBitsText(std::uint8_t settings);  // "1" or "2"
bool isRtu(std::uint8_t settings);

// transferMode 0 ASCII, anything else RTU; parity "НЕТ" 0, "ЧЕТ" 2, any other text 3; stop bits
// "2" sets bit 4; the baud text read as a decimal number gives the code.
std::uint8_t encode(int transferMode, const QString& parity, const QString& stopBits, const QString& baud);
}  // namespace LinkSettings
