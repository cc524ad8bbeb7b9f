/*
 * Converts between the line settings byte and the texts shown for it. Both directions use the same
 * rate table, where a code is the position plus 2, and encode sets the bits that the reading
 * functions test. No state is kept between calls.
 */
#include "DeviceSettings.h"

#include "TextRules.h"

#include <array>

namespace {

// Baud codes 2..10 in order; the other codes name no rate.
constexpr std::array<long, 9> kBaudRates{1200, 2400, 4800, 9600, 14400, 19200, 28800, 57600, 115200};
constexpr int kFirstBaudCode = 2;

}  // namespace

namespace LinkSettings {

QString baudText(int code)
{
    // Code 5 gives index 3, "9600"; codes 0, 1 and 11 upwards fall outside the table.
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
    // A rate not in the table leaves these four bits 0, which baudText reads as no rate. ASCII,
    // "НЕТ", "2" and "9600" give 0x10 | 5 = 0x15.
    settings |= static_cast<std::uint8_t>(baudCode(parseDecimalText(baud)) & 0x0F);
    return settings;
}

}  // namespace LinkSettings
