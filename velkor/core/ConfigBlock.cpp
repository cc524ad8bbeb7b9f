/*
 * Converts a transducer's settings and register rows between the texts people edit and the packed
 * bytes sent on the line. The two build functions differ only in the order of the first three
 * bytes and share the row encoding; decodeDeviceBlock reverses the device order, and
 * writeLayoutToDeviceLayout turns one order into the other. Link settings and coefficients each
 * have a pair of conversions that must stay inverse to each other, apart from rounding. Nothing
 * here keeps state between calls.
 */
#include "ConfigBlock.h"

#include "DeviceModel.h"

#include <array>
#include <cmath>

namespace {

// Baud codes 2..10 in order; the other codes name no rate.
constexpr std::array<long, 9> kBaudRates{1200, 2400, 4800, 9600, 14400, 19200, 28800, 57600, 115200};
constexpr int kFirstBaudCode = 2;

// Two passes, because all addresses come before the first coefficient: with n rows, row i has its
// address at 6 + 2i and its four-byte coefficient and size group at 6 + 2n + 4i. Only the low byte
// of a size is kept, so 300 would be stored as 44.
void appendRowBytes(QByteArray& block, const RegisterMap& map)
{
    for (const RegisterEntry& row : map.registerRows) {
        const unsigned address = parseHexText(row.address);
        block.append(static_cast<char>((address >> 8) & 0xFF));
        block.append(static_cast<char>(address & 0xFF));
    }
    for (const RegisterEntry& row : map.registerRows) {
        const std::uint32_t raw = coefficientRaw(row.coefficient, row.name);
        block.append(static_cast<char>((raw >> 16) & 0xFF));
        block.append(static_cast<char>((raw >> 8) & 0xFF));
        block.append(static_cast<char>(raw & 0xFF));
        block.append(static_cast<char>(parseDecimalText(row.size) & 0xFF));
    }
}

// The cast stops bytes from 0x80 up being sign-extended where char is signed, which would spoil
// the values assembled from them. The index is not checked here; decodeDeviceBlock checks the
// length first.
std::uint8_t byteAt(const QByteArray& block, qsizetype index)
{
    return static_cast<std::uint8_t>(block[index]);
}

} // namespace

namespace LinkSettings {

QString baudText(int code)
{
    // Code 5 gives index 3, which is 9600; codes 0 and 1 give a negative index and yield an empty
    // text.
    const int index = code - kFirstBaudCode;
    if (index < 0 || index >= static_cast<int>(kBaudRates.size()))
        return QString();
    return QString::number(kBaudRates[static_cast<std::size_t>(index)]);
}

int baudCode(long rate)
{
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        if (kBaudRates[i] == rate)
            return static_cast<int>(i) + kFirstBaudCode;
    }
    return 0;
}

QString parityText(std::uint8_t settings)
{
    switch ((settings >> 5) & 3) {
    case 2:
        return QStringLiteral("ЧЕТ");
    case 3:
        return QStringLiteral("НЕЧЕТ");
    default:
        return QStringLiteral("НЕТ");  // 1 is never produced and reads as none
    }
}

QString stopBitsText(std::uint8_t settings)
{
    return (settings & kTwoStopBits) ? QStringLiteral("2") : QStringLiteral("1");
}

bool isRtu(std::uint8_t settings)
{
    return (settings & kRtu) != 0;
}

// RTU, "ЧЕТ", "1" and "9600" give 0x80 | 0x40 | 0x05 = 0xC5. A rate outside the table leaves the
// low four bits 0, which baudText shows as empty.
std::uint8_t encode(int transferMode, const QString& parity, const QString& stopBits, const QString& baud)
{
    std::uint8_t settings = 0;
    if (transferMode != 0)
        settings |= kRtu;  // also with no mode chosen (-1)
    if (parity == QStringLiteral("НЕТ"))
        settings |= 0 << 5;
    else if (parity == QStringLiteral("ЧЕТ"))
        settings |= 2 << 5;
    else
        settings |= 3 << 5;
    if (stopBits == QStringLiteral("2"))
        settings |= kTwoStopBits;
    settings |= static_cast<std::uint8_t>(baudCode(parseDecimalText(baud)) & 0x0F);
    return settings;
}

} // namespace LinkSettings

std::uint32_t coefficientRaw(const QString& shownText, const QString& name)
{
    // Double precision in exactly this order: the transducer was configured this way, and a
    // different order changes the last fixed-point step for values such as 4000.
    double x = parseRealText(shownText) * 0.0002;
    if (isDirectScale(name))
        x = x * 5000;
    const double truncated = std::trunc(x * 65536);
    // Must come before fmod, which turns an infinity into NaN, and converting NaN to an integer is
    // undefined.
    if (!std::isfinite(truncated))
        return 0;  // "inf"/"nan" texts have no fixed-point value
    // Keep bits 23..0 of the integer (two's complement for negative values); fmod is exact.
    double low = std::fmod(truncated, 16777216.0);
    // fmod keeps the sign of its argument, so a negative remainder is moved up by 2^24: -65536
    // becomes 16711680, or 0xFF0000.
    if (low < 0)
        low += 16777216.0;
    return static_cast<std::uint32_t>(low) & 0xFFFFFFu;
}

// Rounding to a whole number hides what coefficientRaw truncates: 4000 is stored as 52428, which
// reads back as about 3999.94 and shows as 4000. One raw step is about 0.076 on this scale, and a
// direct row undoes the factor of 5000.
QString coefficientText(std::uint32_t raw, const QString& name)
{
    double x = static_cast<double>(raw & 0xFFFFFFu) * (1.0 / 65536) * 5000;
    if (isDirectScale(name)) {
        x = x * 0.0002;
        return formatFixed(x, 3);
    }
    return formatFixed(x, 0);
}

QByteArray buildConfigBlock(const ConfigImage& image, const RegisterMap& map)
{
    QByteArray block;
    block.reserve(6 + 6 * map.registerRows.size());
    block.append(static_cast<char>(image.deviceId >> 8));
    block.append(static_cast<char>(image.deviceId & 0xFF));
    block.append(static_cast<char>(image.deviceAddress));
    block.append(static_cast<char>(image.linkSettings));
    block.append(static_cast<char>(image.cellSize));
    block.append(static_cast<char>(image.networkMode));
    appendRowBytes(block, map);
    return block;
}

QByteArray buildDeviceBlock(const ConfigImage& image, const RegisterMap& map)
{
    QByteArray block;
    block.reserve(6 + 6 * map.registerRows.size());
    block.append(static_cast<char>(image.deviceAddress));
    block.append(static_cast<char>(image.deviceId >> 8));
    block.append(static_cast<char>(image.deviceId & 0xFF));
    block.append(static_cast<char>(image.linkSettings));
    block.append(static_cast<char>(image.cellSize));
    block.append(static_cast<char>(image.networkMode));
    appendRowBytes(block, map);
    return block;
}

std::optional<DecodedBlock> decodeDeviceBlock(const QByteArray& block, int rowCount, int listedCount)
{
    // The length check below covers rowCount rows, so a larger listedCount could read past the
    // end. A listedCount of 0 is valid and makes the call a pure length check.
    if (rowCount < 0 || listedCount < 0 || listedCount > rowCount)
        return std::nullopt;
    // Never read past what arrived: a block too short for the map is not shown at all.
    const qsizetype n = rowCount;
    // Bytes beyond the expected length are accepted and ignored.
    if (block.size() < 6 + 6 * n)
        return std::nullopt;

    DecodedBlock decoded;
    decoded.deviceAddress = byteAt(block, 0);
    decoded.linkSettings = byteAt(block, 3);
    decoded.cellSize = byteAt(block, 4);
    decoded.networkMode = byteAt(block, 5);
    decoded.listedRows.reserve(listedCount);
    // The offset depends on the full row count, not the listed one: with 3 rows of which 2 are
    // listed, the groups start at 12, not 10.
    qsizetype p = 6 + 2 * n;  // the hidden rows' addresses are skipped
    for (int i = 0; i < listedCount; ++i) {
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

QByteArray writeLayoutToDeviceLayout(const QByteArray& block)
{
    if (block.size() < 3)
        return block;
    // The bytes are taken from the untouched original, since the first assignment already
    // overwrites the copy's identifier byte: 01 91 11 becomes 11 01 91.
    QByteArray device = block;
    device[0] = block[2];
    device[1] = block[0];
    device[2] = block[1];
    return device;
}
