#pragma once

#include "Bytes.h"
#include "DeviceSettings.h"
#include "RegisterMap.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

// The transducer's configuration image, 6 + 6n bytes.
// Device layout (read reply, what the window shows): address, id hi, id lo, link, cell, network.
// Write layout (write request): id hi, id lo, address, link, cell, network.
// Both continue with n 16-bit addresses (high byte first), then n times 3 coefficient bytes + 1 size.

// ---- Coefficients: unsigned 24-bit fixed point with 16 fractional bits (factor = raw / 65536).
// Shown text -> raw: trunc(value * 0.0002 [* 5000 for direct rows] * 65536), low 24 bits.
std::uint32_t coefficientRaw(const QString& shownText, const QString& name);
// raw -> shown text: "%.0f" of raw/65536*5000, or "%.3f" of that * 0.0002 for direct rows.
QString coefficientText(std::uint32_t raw, const QString& name);

// ---- Blocks
struct ConfigImage {
    std::uint16_t deviceId = 0;
    DeviceSettings settings;
};

// Write layout from the image fields and every row of the map (listed, then hidden).
Bytes buildConfigBlock(const ConfigImage& image, const RegisterMap& map);

// Device layout, as a transducer sends it in a read reply (the simulator builds its replies so).
Bytes buildDeviceBlock(const ConfigImage& image, const RegisterMap& map);

// What a device-layout (or post-write) block says about the first `listedCount` rows of a map of
// `rowCount` rows. Returns nullopt when the block is shorter than 6 + 6 * rowCount bytes: nothing
// is read past its end.
struct BlockRowTexts {
    QString address;  // "0x%.4X"
    QString size;     // "%d"
    std::uint32_t coefficientRaw = 0;
};
struct DecodedBlock {
    DeviceSettings settings;
    QList<BlockRowTexts> listedRows;
};
std::optional<DecodedBlock> decodeDeviceBlock(std::span<const std::uint8_t> block, int rowCount, int listedCount);

// The write-layout block with bytes 0..2 turned into the device layout (address first), as the
// echo of a write is compared and kept. Blocks shorter than 3 bytes come back unchanged.
Bytes writeLayoutToDeviceLayout(const Bytes& block);
