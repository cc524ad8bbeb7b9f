/*
 * Checks the conversions between a transducer's configuration and its byte block: the link
 * settings byte, the 24-bit fixed-point coefficients and the two block layouts. Row texts pass
 * from a RegisterMap through the block builders, and the results are compared mainly with hex
 * written out by hand. In both layouts a 6-byte header is followed by the 2-byte addresses of the
 * rows, then by 4 bytes per row, three of coefficient and one of size. The write layout starts
 * with the identifier, the device layout with the address.
 */
#include "ConfigBlock.h"
#include "DeviceModel.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Blocks are written out here as hex text, blanks allowed.
Bytes fromHex(const char* text)
{
    // QByteArray::fromHex skips characters that are not hex digits, which lets the literals group
    // their fields with blanks.
    const QByteArray raw = QByteArray::fromHex(text);
    const auto* data = reinterpret_cast<const std::uint8_t*>(raw.constData());
    return Bytes(data, data + raw.size());
}

// Hex text of a block, so that a failure shows the bytes side by side.
QByteArray toHex(const Bytes& bytes, char separator = '\0')
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toHex(separator);
}

// `length` bytes from `pos` (both within the block).
Bytes slice(const Bytes& bytes, std::size_t pos, std::size_t length)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                 bytes.begin() + static_cast<std::ptrdiff_t>(pos + length));
}

struct EncodeCase {
    const char* what;
    int transferMode;
    const char* parity;
    const char* stopBits;
    const char* baud;
    int expected;
};

TEST(LinkSettingsByte, EncodesModeParityStopBitsAndBaud)
{
    // Bit 7 is RTU, bits 5 and 6 the parity, bit 4 the second stop bit, and the low four bits the
    // baud code. 0xD5 is 0x80 for RTU + 0x40 for even + 0x10 for two stop bits + 5 for 9600. Odd
    // parity is 0x60, so ASCII at 1200 with odd parity and one stop bit gives 0x62.
    const EncodeCase cases[] = {
        {"RTU even 2 stop 9600", 1, "ЧЕТ", "2", "9600", 0xD5},
        {"ASCII none 1 stop 19200", 0, "НЕТ", "1", "19200", 0x07},
        {"odd parity", 0, "НЕЧЕТ", "1", "1200", 0x62},
        {"no mode chosen counts as RTU", -1, "НЕТ", "1", "2400", 0x83},
        {"any other parity text is odd", 0, "", "1", "4800", 0x64},
        {"14400", 0, "НЕТ", "1", "14400", 0x06},
        {"115200 has a code", 0, "НЕТ", "2", "115200", 0x1A},
        {"rate not in the table gives code 0", 0, "НЕТ", "1", "300", 0x00},
        {"no baud selected gives code 0", 0, "НЕТ", "1", "", 0x00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkSettings::encode(c.transferMode, u(c.parity), u(c.stopBits), u(c.baud)), c.expected) << c.what;
}

struct DecodeCase {
    const char* what;
    int settings;
    const char* baud;
    const char* parity;
    const char* stopBits;
    bool rtu;
};

TEST(LinkSettingsByte, DecodesEachField)
{
    // Parity code 1 does not come up in the encoding table but must still read as none: 0x29 is
    // 0x20 plus baud code 9. A code without a rate gives an empty text while the other fields
    // still decode, as 0xFF shows.
    const DecodeCase cases[] = {
        {"RTU even 2 stop 9600", 0xD5, "9600", "ЧЕТ", "2", true},
        {"ASCII none 1 stop 19200", 0x07, "19200", "НЕТ", "1", false},
        {"57600 with parity code 1 reading as none", 0x29, "57600", "НЕТ", "1", false},
        {"odd", 0x62, "1200", "НЕЧЕТ", "1", false},
        {"115200", 0x0A, "115200", "НЕТ", "1", false},
        {"code 0 names no rate", 0x00, "", "НЕТ", "1", false},
        {"code 1 names no rate", 0x01, "", "НЕТ", "1", false},
        {"code 11 names no rate", 0x0B, "", "НЕТ", "1", false},
        {"code 15 names no rate", 0xFF, "", "НЕЧЕТ", "2", true},
    };
    for (const auto& c : cases) {
        const auto b = static_cast<std::uint8_t>(c.settings);
        // baudText takes the four-bit code alone; the other three take the whole byte and pick out
        // their own bits.
        EXPECT_EQ(LinkSettings::baudText(b & 0x0F), u(c.baud)) << c.what;
        EXPECT_EQ(LinkSettings::parityText(b), u(c.parity)) << c.what;
        EXPECT_EQ(LinkSettings::stopBitsText(b), u(c.stopBits)) << c.what;
        EXPECT_EQ(LinkSettings::isRtu(b), c.rtu) << c.what;
    }
}

TEST(LinkSettingsByte, BaudCodesAndRatesAgree)
{
    const long rates[] = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 57600, 115200};
    for (int code = 2; code <= 10; ++code) {
        // Codes with a rate start at 2, so code 5 belongs to rates[3], 9600.
        EXPECT_EQ(LinkSettings::baudCode(rates[code - 2]), code);
        EXPECT_EQ(LinkSettings::baudText(code), QString::number(rates[code - 2]));
    }
    // The lookups want an exact hit: 9601 gives code 0 and not the code of 9600, and a code out of
    // range gives an empty text.
    EXPECT_EQ(LinkSettings::baudCode(0), 0);
    EXPECT_EQ(LinkSettings::baudCode(9601), 0);
    EXPECT_TRUE(LinkSettings::baudText(-1).isEmpty());
    EXPECT_TRUE(LinkSettings::baudText(16).isEmpty());
}

struct CoefficientCase {
    const char* what;
    const char* name;
    const char* shown;
    std::uint32_t raw;
    const char* shownBack;
};

const char* const kVoltage = "Действующее значение напряжения фазы A (Ua)";
const char* const kPower = "Активная мощность фазы A (Pa)";
const char* const kTime = "Время интегрирования электрической энергии (te)";

TEST(Coefficients, FixedPointBothWays)
{
    // Voltage and power rows use a scale where 5000 is factor 1; rows such as (te) and (f) show
    // the factor itself with three decimals. The raw value is the factor times 65536, cut off to a
    // whole number: 4000 / 5000 * 65536 = 52428.8 becomes 52428, or 0xCCCC, which reads back as
    // about 3999.94 and shows as 4000.
    const CoefficientCase cases[] = {
        {"K 5000 is factor 1", kVoltage, "5000", 0x010000, "5000"},
        {"K 4000 truncates and reads back rounded", kVoltage, "4000", 0x00CCCC, "4000"},
        {"K 2500 is one half", kVoltage, "2500", 0x008000, "2500"},
        {"K2 1000", kPower, "1000", 0x003333, "1000"},
        {"direct 1.5 on a (te) row", kTime, "1.5", 0x018000, "1.500"},
        {"direct 1.0", "Частота (f)", "1.000", 0x010000, "1.000"},
        {"direct 0.5", "Сброс накопленной энергии (Wrst)", "0.5", 0x008000, "0.500"},
        {"setup row 5000 is factor 1", "Контрольная сумма блока настройки", "5000", 0x010000, "5000"},
        {"not a number is raw 0", kVoltage, "abc", 0, "0"},
        {"bits above 23 are dropped", "Частота (f)", "256", 0x000000, "0.000"},
        {"largest raw", "Частота (f)", "255.99999", 0xFFFFFF, "256.000"},
        {"negative keeps the low 24 bits of two's complement", "Частота (f)", "-1", 0xFF0000, "255.000"},
        {"infinity has no fixed-point value", kVoltage, "inf", 0, "0"},
    };
    for (const auto& c : cases) {
        const std::uint32_t raw = coefficientRaw(u(c.shown), u(c.name));
        EXPECT_EQ(raw, c.raw) << c.what;
        // The text is made from the raw value just computed, so a loss in the first step shows
        // here: 256 * 65536 is 0x1000000, its low 24 bits are 0, and the text comes back as 0.000.
        EXPECT_EQ(coefficientText(raw, u(c.name)), u(c.shownBack)) << c.what;
    }
}

TEST(Coefficients, RawToShownRoundsHalfToEvenLikePrintf)
{
    // 4096 / 65536 * 5000 is exactly 312.5.
    EXPECT_EQ(coefficientText(4096, u(kVoltage)), u("312"));
}

// The last argument of append is 1 for the hidden setup row. All three rows go into a block, but
// only the first two are listed, which is why the decoding test passes 3 and 2.
RegisterMap smallMap()
{
    RegisterMap map;
    map.append({u(kVoltage), u("0x0000"), u("2"), u("5000")}, 0);
    map.append({u(kTime), u("0x0012 "), u("4"), u("1.5")}, 0);
    map.append({u("Режим (4-х или 3-х проводная сеть)"), u("0xFF00"), u("1"), u("5000")}, 1);
    return map;
}

TEST(ConfigBlocks, WriteLayoutHasIdentifierFirst)
{
    ConfigImage image;
    image.deviceId = 401;
    image.settings.address = 7;
    image.settings.linkSettings = 0xD5;
    image.settings.cellSize = 2;
    // The cast gives a mode byte other than ThreeWire's 0x20, to show that the builder writes the
    // value as it stands.
    image.settings.networkMode = static_cast<NetworkMode>(0x30);
    const Bytes expected = fromHex("0191 07 D5 02 30"
                                   "0000 0012 FF00"
                                   "010000 02  018000 04  010000 01");
    EXPECT_EQ(toHex(buildConfigBlock(image, smallMap()), ' '), toHex(expected, ' '));
}

struct RowBytesCase {
    const char* what;
    const char* address;
    const char* size;
    const char* coefficient;
    const char* addressBytes;
    const char* rowBytes;  // coefficient, then size
};

TEST(ConfigBlocks, RowTextsReadAsNumbers)
{
    const RowBytesCase cases[] = {
        {"edited address with its blank", "0x0005 ", "2", "5000", "0005", "01000002"},
        {"address without prefix", "1F", "1", "5000", "001F", "01000001"},
        {"address that is not a number", "zz", "2", "5000", "0000", "01000002"},
        {"address above 16 bits keeps the low bits", "0x12345", "2", "5000", "2345", "01000002"},
        {"size that is not a number", "0x0000", "x", "5000", "0000", "01000000"},
        {"size keeps its low 8 bits", "0x0000", "300", "5000", "0000", "0100002C"},
        {"coefficient that is not a number", "0x0000", "2", "", "0000", "00000002"},
    };
    for (const auto& c : cases) {
        RegisterMap map;
        map.append({u(kVoltage), u(c.address), u(c.size), u(c.coefficient)}, 0);
        const Bytes block = buildConfigBlock(ConfigImage{}, map);
        // One row makes 6 + 2 + 4 = 12 bytes: the address at 6, the coefficient at 8 and the size
        // at 11. The size is asserted before the slices because slice does not check its range.
        ASSERT_EQ(block.size(), 12u) << c.what;
        EXPECT_EQ(toHex(slice(block, 6, 2)).toUpper(), QByteArray(c.addressBytes)) << c.what;
        EXPECT_EQ(toHex(slice(block, 8, 4)).toUpper(), QByteArray(c.rowBytes)) << c.what;
    }
}

TEST(ConfigBlocks, DeviceLayoutHasAddressFirstAndDecodesBack)
{
    ConfigImage image;
    image.deviceId = 401;
    image.settings.address = 7;
    image.settings.linkSettings = 0x07;
    image.settings.cellSize = 4;
    image.settings.networkMode = NetworkMode::ThreeWire;
    const RegisterMap map = smallMap();
    const Bytes block = buildDeviceBlock(image, map);
    EXPECT_EQ(toHex(block, ' '), toHex(fromHex("07 0191 07 04 20"
                                               "0000 0012 FF00"
                                               "010000 02  018000 04  010000 01"),
                                       ' '));

    // The decoder needs the full row count to find where the coefficients start, and the listed
    // count to know how many rows to return.
    const auto decoded = decodeDeviceBlock(block, 3, 2);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->settings.address, 7);
    EXPECT_EQ(decoded->settings.linkSettings, 0x07);
    EXPECT_EQ(decoded->settings.cellSize, 4);
    EXPECT_EQ(decoded->settings.networkMode, NetworkMode::ThreeWire);
    ASSERT_EQ(decoded->listedRows.size(), 2);
    EXPECT_EQ(decoded->listedRows[0].address, u("0x0000"));
    EXPECT_EQ(decoded->listedRows[0].size, u("2"));
    EXPECT_EQ(decoded->listedRows[0].coefficientRaw, 0x010000u);
    // Addresses read back come in the plain form, without the blank of an edit.
    EXPECT_EQ(decoded->listedRows[1].address, u("0x0012"));
    EXPECT_EQ(decoded->listedRows[1].size, u("4"));
    EXPECT_EQ(coefficientText(decoded->listedRows[1].coefficientRaw, u(kTime)), u("1.500"));
}

TEST(ConfigBlocks, DecodeSkipsHiddenAddressesBeforeCoefficients)
{
    // Two rows, one listed: the coefficient of row 0 sits after both addresses.
    const Bytes block = fromHex("01 0064 05 02 10  0003 FF00  00CCCC 05  010000 01");
    // Coefficients start at 6 + 2 * 2 = 10. Counting just the listed row would give 8 and take the
    // hidden address FF00 for the start of row 0's coefficient.
    const auto decoded = decodeDeviceBlock(block, 2, 1);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->listedRows.size(), 1);
    EXPECT_EQ(decoded->listedRows[0].address, u("0x0003"));
    EXPECT_EQ(decoded->listedRows[0].coefficientRaw, 0x00CCCCu);
    EXPECT_EQ(decoded->listedRows[0].size, u("5"));
}

struct ShortBlockCase {
    const char* what;
    int blockSize;
    int rowCount;
    int listedCount;
    bool decodes;
};

TEST(ConfigBlocks, BlocksTooShortForTheMapAreRefused)
{
    const Bytes full = buildDeviceBlock(ConfigImage{}, smallMap());  // 24 bytes
    ASSERT_EQ(full.size(), 24u);
    // A block needs 6 + 6 * rowCount bytes, so 24 for three rows. Bytes beyond that are accepted:
    // two rows need 18 and get 24. More listed rows than rows, or a negative row count, is refused
    // whatever the length.
    const ShortBlockCase cases[] = {
        {"whole block", 24, 3, 2, true},
        {"one byte short", 23, 3, 2, false},
        {"header only", 6, 3, 2, false},
        {"empty", 0, 3, 2, false},
        {"empty block for an empty map", 0, 0, 0, false},
        {"header for an empty map", 6, 0, 0, true},
        {"longer than needed", 24, 2, 2, true},
        {"more listed rows than rows", 24, 2, 3, false},
        {"negative row count", 24, -1, 0, false},
    };
    for (const auto& c : cases) {
        const Bytes block = slice(full, 0, static_cast<std::size_t>(c.blockSize));
        EXPECT_EQ(decodeDeviceBlock(block, c.rowCount, c.listedCount).has_value(), c.decodes) << c.what;
    }
}

TEST(ConfigBlocks, WriteLayoutTurnsIntoDeviceLayout)
{
    ConfigImage image;
    image.deviceId = 0x0191;
    image.settings.address = 9;
    image.settings.linkSettings = 0x15;
    image.settings.cellSize = 2;
    const RegisterMap map = defaultRegisterMap(*findDeviceModel(401));
    // The conversion moves the third byte, the address, to the front: 01 91 09 becomes 09 01 91.
    // The two-byte input below has no address to move and comes back unchanged.
    EXPECT_EQ(writeLayoutToDeviceLayout(buildConfigBlock(image, map)), buildDeviceBlock(image, map));
    EXPECT_EQ(writeLayoutToDeviceLayout(fromHex("0102")), fromHex("0102"));
    EXPECT_EQ(writeLayoutToDeviceLayout(fromHex("010203")), fromHex("030102"));
}

TEST(ConfigBlocks, Model401BlockHas282Bytes)
{
    const RegisterMap map = defaultRegisterMap(*findDeviceModel(401));
    const Bytes block = buildConfigBlock(ConfigImage{}, map);
    // 46 rows make 6 + 276 = 282 bytes. The addresses end at 6 + 92 = 98, so the four bytes of row
    // 33 start at 98 + 132 = 230.
    EXPECT_EQ(block.size(), 6u + 6 * 46);
    // The last hidden row: 0xFF11, coefficient 5000 (01 00 00), size 1.
    EXPECT_EQ(slice(block, 6 + 2 * 45, 2), fromHex("FF11"));
    EXPECT_EQ(slice(block, block.size() - 4, 4), fromHex("01000001"));
    // Row 33 (Wp+): direct factor 1, size 5.
    EXPECT_EQ(slice(block, 6 + 2 * 46 + 4 * 33, 4), fromHex("01000005"));
}

} // namespace
