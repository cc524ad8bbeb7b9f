/*
 * Converts a configuration between its fields and the byte image exchanged with a transducer.
 * Building writes six leading bytes and then the rows, in one of two layouts that differ only in
 * bytes 0..2; decoding takes the device layout and returns texts for the listed rows alone.
 * Coefficients go through coefficientRaw when a block is built, but decoding leaves them raw,
 * because coefficientText also needs the row's name to choose the scale. The functions share no
 * state.
 */
#include "ConfigBlock.h"

#include "DeviceModel.h"
#include "TextRules.h"

#include <cmath>
#include <cstddef>

namespace {

// Two passes, because the block holds the addresses of all rows before the first coefficient. With
// two rows the addresses take bytes 6..9, and the 4-byte groups of coefficient and size start at
// 10 and 14. Merging the loops would break the offsets that decodeDeviceBlock computes.
void appendRowBytes(Bytes& block, const RegisterMap& map)
{
    for (const RegisterEntry& row : map.registerRows) {
        const unsigned address = parseHexText(row.address);
        block.push_back(static_cast<std::uint8_t>((address >> 8) & 0xFF));
        block.push_back(static_cast<std::uint8_t>(address & 0xFF));
    }
    for (const RegisterEntry& row : map.registerRows) {
        const std::uint32_t raw = coefficientRaw(row.coefficient, row.name);
        block.push_back(static_cast<std::uint8_t>((raw >> 16) & 0xFF));
        block.push_back(static_cast<std::uint8_t>((raw >> 8) & 0xFF));
        block.push_back(static_cast<std::uint8_t>(raw & 0xFF));
        block.push_back(static_cast<std::uint8_t>(parseDecimalText(row.size) & 0xFF));
    }
}

// Callers check the length first; the index is only ever within the block.
std::uint8_t byteAt(std::span<const std::uint8_t> block, std::size_t index)
{
    return block[index];
}

}  // namespace

std::uint32_t coefficientRaw(const QString& shownText, const QString& name)
{
    // Double precision in exactly this order: the transducer was configured this way, and a
    // different order changes the last fixed-point step for values such as 4000.
    double x = parseRealText(shownText) * 0.0002;
    if (isDirectScale(name))
        x = x * 5000;
    // Truncation goes toward zero: "4000" in a row that is not direct gives 0.8, then 52428.8,
    // stored as 52428 (0xCCCC). coefficientText turns that into about 3999.94, which rounds back
    // to 4000.
    const double truncated = std::trunc(x * 65536);
    if (!std::isfinite(truncated))
        return 0;  // "inf"/"nan" texts have no fixed-point value
    // Keep bits 23..0 of the integer (two's complement for negative values); fmod is exact.
    double low = std::fmod(truncated, 16777216.0);
    // fmod keeps the sign of its first argument, so a negative remainder is moved up by 2^24:
    // "-5000" gives -65536, then 16711680, which is 0xFF0000.
    if (low < 0)
        low += 16777216.0;
    return static_cast<std::uint32_t>(low) & 0xFFFFFFu;
}

QString coefficientText(std::uint32_t raw, const QString& name)
{
    // The low 24 bits are read as unsigned: 0x010000 is factor 1, shown as "5000", or as "1.000"
    // in a direct row.
    double x = static_cast<double>(raw & 0xFFFFFFu) * (1.0 / 65536) * 5000;
    if (isDirectScale(name)) {
        x = x * 0.0002;
        return formatFixed(x, 3);
    }
    return formatFixed(x, 0);
}

Bytes buildConfigBlock(const ConfigImage& image, const RegisterMap& map)
{
    Bytes block;
    block.reserve(6 + 6 * static_cast<std::size_t>(map.registerRows.size()));
    block.push_back(static_cast<std::uint8_t>(image.deviceId >> 8));
    block.push_back(static_cast<std::uint8_t>(image.deviceId & 0xFF));
    block.push_back(static_cast<std::uint8_t>(image.settings.address));
    block.push_back(static_cast<std::uint8_t>(image.settings.linkSettings));
    block.push_back(static_cast<std::uint8_t>(image.settings.cellSize));
    block.push_back(static_cast<std::uint8_t>(image.settings.networkMode));
    appendRowBytes(block, map);
    return block;
}

// Must stay in step with buildConfigBlock: passing that function's result through
// writeLayoutToDeviceLayout gives these same bytes.
Bytes buildDeviceBlock(const ConfigImage& image, const RegisterMap& map)
{
    Bytes block;
    block.reserve(6 + 6 * static_cast<std::size_t>(map.registerRows.size()));
    block.push_back(static_cast<std::uint8_t>(image.settings.address));
    block.push_back(static_cast<std::uint8_t>(image.deviceId >> 8));
    block.push_back(static_cast<std::uint8_t>(image.deviceId & 0xFF));
    block.push_back(static_cast<std::uint8_t>(image.settings.linkSettings));
    block.push_back(static_cast<std::uint8_t>(image.settings.cellSize));
    block.push_back(static_cast<std::uint8_t>(image.settings.networkMode));
    appendRowBytes(block, map);
    return block;
}

std::optional<DecodedBlock> decodeDeviceBlock(std::span<const std::uint8_t> block, int rowCount, int listedCount)
{
    if (rowCount < 0 || listedCount < 0 || listedCount > rowCount)
        return std::nullopt;
    // Never read past what arrived: a block too short for the map is not shown at all.
    const std::size_t n = static_cast<std::size_t>(rowCount);
    if (block.size() < 6 + 6 * n)
        return std::nullopt;

    DecodedBlock decoded;
    decoded.settings.address = byteAt(block, 0);
    decoded.settings.linkSettings = byteAt(block, 3);
    decoded.settings.cellSize = byteAt(block, 4);
    decoded.settings.networkMode = static_cast<NetworkMode>(byteAt(block, 5));
    decoded.listedRows.reserve(listedCount);
    std::size_t p = 6 + 2 * n;  // the hidden rows' addresses are skipped
    // With rowCount 3 and listedCount 2, p starts at 12: row 0 takes its address from bytes 6..7
    // and its values from 12..15, row 1 from 8..9 and 16..19.
    for (std::size_t i = 0; i < static_cast<std::size_t>(listedCount); ++i) {
        BlockRowTexts row;
        const unsigned address = byteAt(block, 6 + 2 * i) * 256u + byteAt(block, 7 + 2 * i);
        row.address = formatAddress(address);
        row.coefficientRaw = static_cast<std::uint32_t>(byteAt(block, p)) << 16
            | static_cast<std::uint32_t>(byteAt(block, p + 1)) << 8 | byteAt(block, p + 2);
        row.size = QString::number(byteAt(block, p + 3));
        p += 4;
        decoded.listedRows.append(row);
    }
    return decoded;
}

Bytes writeLayoutToDeviceLayout(const Bytes& block)
{
    if (block.size() < 3)
        return block;
    Bytes device = block;
    device[0] = block[2];
    device[1] = block[0];
    device[2] = block[1];
    return device;
}
