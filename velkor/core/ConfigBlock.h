#pragma once

#include "RegisterMap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The transducer's configuration image, 6 + 6n bytes.
// Device layout (read reply, what the window shows): address, id hi, id lo, link, cell, network.
// Write layout (write request): id hi, id lo, address, link, cell, network.
// Both continue with n 16-bit addresses (high byte first), then n times 3 coefficient bytes + 1 size.

// ---- LinkSettings byte: bit 7 RTU, bits 6-5 parity (0 none, 2 even, 3 odd), bit 4 two stop bits,
// bits 3-0 baud code (2..10 = 1200..115200).
namespace LinkSettings {
inline constexpr std::uint8_t kRtu = 0x80;
inline constexpr std::uint8_t kTwoStopBits = 0x10;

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
} // namespace LinkSettings

// ---- Coefficients: unsigned 24-bit fixed point with 16 fractional bits (factor = raw / 65536).
// Shown text -> raw: trunc(value * 0.0002 [* 5000 for direct rows] * 65536), low 24 bits.
std::uint32_t coefficientRaw(const QString& shownText, const QString& name);
// raw -> shown text: "%.0f" of raw/65536*5000, or "%.3f" of that * 0.0002 for direct rows.
QString coefficientText(std::uint32_t raw, const QString& name);

// ---- Blocks
struct ConfigImage {
    std::uint16_t deviceId = 0;
    std::uint8_t deviceAddress = 0;
    std::uint8_t linkSettings = 0;
    std::uint8_t cellSize = 0;
    std::uint8_t networkMode = 0x10;
};

inline constexpr std::uint8_t kThreeWire = 0x20;
inline constexpr std::uint8_t kFourWire = 0x10;

// Write layout from the image fields and every row of the map (listed, then hidden).
QByteArray buildConfigBlock(const ConfigImage& image, const RegisterMap& map);

// Device layout, as a transducer sends it in a read reply (the simulator builds its replies so).
QByteArray buildDeviceBlock(const ConfigImage& image, const RegisterMap& map);

// What a device-layout (or post-write) block says about the first `listedCount` rows of a map of
// `rowCount` rows. Returns nullopt when the block is shorter than 6 + 6 * rowCount bytes: nothing
// is read past its end.
struct BlockRowTexts {
    QString address;      // "0x%.4X"
    QString size;         // "%d"
    std::uint32_t coefficientRaw = 0;
};
struct DecodedBlock {
    std::uint8_t deviceAddress = 0;
    std::uint8_t linkSettings = 0;
    std::uint8_t cellSize = 0;
    std::uint8_t networkMode = 0;
    QList<BlockRowTexts> listedRows;
};
std::optional<DecodedBlock> decodeDeviceBlock(const QByteArray& block, int rowCount, int listedCount);

// The write-layout block with bytes 0..2 turned into the device layout (address first), as the
// echo of a write is compared and kept. Blocks shorter than 3 bytes come back unchanged.
QByteArray writeLayoutToDeviceLayout(const QByteArray& block);
