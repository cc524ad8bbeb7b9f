/*
 * Pins the byte layout of the configuration file by comparing encodeConfigFile and
 * decodeConfigFile with a hand-written 95-byte sample, then checks that damaged input stops the
 * decoder at a named field. goldenContents() and kGoldenFile are two forms of one configuration,
 * so a change to either needs the same change in the other and in the offsets of kGoldenFields.
 * Data runs from a RegisterMap through makeConfigFileContents and the encoder to bytes, then back
 * through the decoder and registerMapFromFile. Coefficients change form on the way, from the shown
 * text to a three-decimal factor and back.
 */
#include "ConfigFile.h"
#include "DeviceModel.h"

#include <gtest/gtest.h>

namespace {

// The literals hold Cyrillic as UTF-8; a Latin-1 conversion would turn each Cyrillic letter into
// two characters.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// A small configuration whose file bytes are written out by hand below.
ConfigFileContents goldenContents()
{
    // One row is listed with a direct coefficient, the other hidden with a scaled one, so both
    // flag values and both coefficient forms reach the file. The blank ending the first address is
    // part of the text and has to survive.
    RegisterMap map;
    map.append({u("Частота (f)"), u("0x001E "), u("2"), u("1.234")}, 0);
    map.append({u("Режим (4-х или 3-х проводная сеть)"), u("0xFF00"), u("1"), u("4000")}, 1);
    // The settings are address, link settings, cell size and network mode, the order in which they
    // end the file.
    return makeConfigFileContents(401, map, {7, 0xD5, 2, static_cast<NetworkMode>(0x30)});
}

// Windows-1251 on disk: а..я are 0xE0..0xFF, А..Я 0xC0..0xDF.
const QByteArray kGoldenFile = QByteArray::fromHex(
    "91010000"                          // identifier 401, u32 little-endian
    "02"                                // two rows
    "0B D7E0F1F2EEF2E0 20 286629"       // "Частота (f)"
    "07 307830303145 20"                // "0x001E " with the blank of an edit
    "01 32"                             // "2"
    "00000000"                          // listed
    "05 312E323334"                     // "1.234": direct rows store the factor as shown
    "22 D0E5E6E8EC 20 28342DF5 20 E8EBE8 20 332DF5 20 EFF0EEE2EEE4EDE0FF 20 F1E5F2FC 29"
                                        // "Режим (4-х или 3-х проводная сеть)"
    "06 307846463030"                   // "0xFF00"
    "01 31"                             // "1"
    "01000000"                          // hidden
    "05 302E383030"                     // "4000" stored as the factor "0.800"
    "07 D5 02 30");                     // address, link settings, cell size, network mode

TEST(ConfigFileFormat, GoldenFileByteForByte)
{
    EXPECT_EQ(encodeConfigFile(goldenContents()).toHex(' '), kGoldenFile.toHex(' '));
}

TEST(ConfigFileFormat, GoldenFileReadsBack)
{
    const ConfigFileReadResult read = decodeConfigFile(kGoldenFile);
    ASSERT_TRUE(read.complete) << read.incompleteField.toStdString();
    EXPECT_TRUE(read.incompleteField.isEmpty());
    EXPECT_EQ(read.contents, goldenContents());

    const RegisterMap map = registerMapFromFile(read.contents);
    // The size is asserted first because indexing a QList past its end is undefined.
    ASSERT_EQ(map.registerRows.size(), 2);
    EXPECT_EQ(map.registerRows[0], (RegisterEntry{u("Частота (f)"), u("0x001E "), u("2"), u("1.234")}));
    EXPECT_EQ(map.registerRows[1],
              (RegisterEntry{u("Режим (4-х или 3-х проводная сеть)"), u("0xFF00"), u("1"), u("4000")}));
    EXPECT_EQ(map.rowHidden, (QList<std::uint8_t>{0, 1}));
}

TEST(ConfigFileFormat, BytesAfterTheLastFieldAreIgnored)
{
    // The decoder finds the end from the fields themselves, not from the input's size, so extra
    // bytes neither clear the complete flag nor alter a field.
    const ConfigFileReadResult read = decodeConfigFile(kGoldenFile + QByteArray("\x01\x02\x03", 3));
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.contents, goldenContents());
}

TEST(ConfigFileFormat, Utf16PrefixedTextIsRead)
{
    // Row 0's name written as 0xFF 0xFE 0xFF, the length in characters, then UTF-16LE.
    QByteArray file = kGoldenFile;
    const QByteArray cp1251Name = QByteArray::fromHex("0B D7E0F1F2EEF2E0 20 286629");
    // The length 0x0B counts 11 characters, not the 22 bytes they take.
    const QByteArray utf16Name = QByteArray::fromHex("FFFEFF 0B 2704 3004 4104 4204 3E04 4204 3004 2000 2800 6600 2900");
    // Offset 5 follows the four-byte identifier and the row count. The check keeps the replacement
    // from hitting other bytes if the sample changes.
    ASSERT_EQ(file.mid(5, cp1251Name.size()), cp1251Name);
    // 26 bytes replace 12, so the later fields move on by 14 and the decoder cannot rely on fixed
    // offsets.
    file.replace(5, cp1251Name.size(), utf16Name);

    const ConfigFileReadResult read = decodeConfigFile(file);
    ASSERT_TRUE(read.complete) << read.incompleteField.toStdString();
    EXPECT_EQ(read.contents, goldenContents());
}

TEST(ConfigFileFormat, LongTextsUseTheTwoByteLengthForm)
{
    ConfigFileContents contents = goldenContents();
    // This letter is one byte in Windows-1251, so the text is 300 bytes long, more than a single
    // length byte can state.
    contents.rows[0].name = QString(300, u'Ж');
    const QByteArray bytes = encodeConfigFile(contents);
    // 0xFF announces the longer form; 300 is 0x012C, stored low byte first as 2C 01.
    EXPECT_EQ(bytes.mid(5, 3), QByteArray::fromHex("FF2C01"));
    const ConfigFileReadResult read = decodeConfigFile(bytes);
    ASSERT_TRUE(read.complete);
    EXPECT_EQ(read.contents, contents);
}

// Where each field of the golden file ends, counted by hand from the bytes above.
struct FieldEnd {
    // One past the field's last byte, which is also the shortest input that holds the field whole.
    int end;
    const char* field;
};
// Entries must stay in ascending order, because the search below takes the first end beyond the
// cut. The field names number rows from 1, while the rows list starts at 0.
const FieldEnd kGoldenFields[] = {
    {4, "идентификатор устройства"},
    {5, "число строк"},
    {17, "строка 1: имя"},
    {25, "строка 1: адрес"},
    {27, "строка 1: размер"},
    {31, "строка 1: признак скрытой строки"},
    {37, "строка 1: коэффициент"},
    {72, "строка 2: имя"},
    {79, "строка 2: адрес"},
    {81, "строка 2: размер"},
    {85, "строка 2: признак скрытой строки"},
    {91, "строка 2: коэффициент"},
    {92, "адрес устройства"},
    {93, "настройки линии"},
    {94, "размер ячейки памяти"},
    {95, "режим сети"},
};

TEST(ConfigFileFormat, TruncationAtEveryByteNamesTheIncompleteField)
{
    ASSERT_EQ(kGoldenFile.size(), 95);
    const ConfigFileContents whole = goldenContents();
    // The full length is left out: at 95 bytes the read is complete and no entry would match.
    for (int length = 0; length < kGoldenFile.size(); ++length) {
        SCOPED_TRACE(length);
        const ConfigFileReadResult read = decodeConfigFile(kGoldenFile.left(length));
        EXPECT_FALSE(read.complete);
        const FieldEnd* expected = nullptr;
        for (const FieldEnd& field : kGoldenFields) {
            // The comparison is strict because a field ending exactly at the cut is whole. With 17
            // bytes the first name is complete and the address, ending at 25, is expected; with 16
            // it is still the name.
            if (field.end > length) {
                expected = &field;
                break;
            }
        }
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(read.incompleteField, u(expected->field));
        // What was read before the field stays; a row cut in the middle is left out.
        const qsizetype wholeRows = length >= 91 ? 2 : length >= 37 ? 1 : 0;
        // A row counts once its coefficient, its last field, is whole: 36 bytes give no row, 37
        // give one and 91 give two.
        ASSERT_EQ(read.contents.rows.size(), wholeRows);
        for (qsizetype i = 0; i < wholeRows; ++i)
            EXPECT_EQ(read.contents.rows[i], whole.rows[i]);
        // The identifier is taken as a unit, so three of its four bytes still leave it at 0.
        EXPECT_EQ(read.contents.deviceId, length >= 4 ? 401u : 0u);
    }
}

TEST(ConfigFileFormat, LengthRunningPastTheEndStopsAtThatText)
{
    QByteArray file = kGoldenFile;
    // 0xF0 is below the 0xFF marker and so is read as a plain length, with just 77 bytes left
    // after it.
    file[17] = static_cast<char>(0xF0);  // row 1's address claims 240 bytes
    const ConfigFileReadResult read = decodeConfigFile(file);
    EXPECT_FALSE(read.complete);
    EXPECT_EQ(read.incompleteField, u("строка 1: адрес"));
    // The first row's name was readable, yet a row without its remaining fields is not kept.
    EXPECT_TRUE(read.contents.rows.isEmpty());
    EXPECT_EQ(read.contents.deviceId, 401u);

    QByteArray hugeCount = kGoldenFile.left(5);
    // The count becomes 255, so the decoder goes on to look for a first row.
    hugeCount[4] = static_cast<char>(0xFF);
    // The two-byte length 0xFFFF leads on to a four-byte one, here 4294967295 with nothing after
    // it. The decoder has to report the text as cut short.
    hugeCount += QByteArray::fromHex("FFFFFFFFFFFFFF");  // 0xFF 0xFFFF then a u32 of 0xFFFFFFFF
    const ConfigFileReadResult huge = decodeConfigFile(hugeCount);
    EXPECT_FALSE(huge.complete);
    EXPECT_EQ(huge.incompleteField, u("строка 1: имя"));
}

// The round trip compares texts, so the edits must be values the file can hold exactly. A factor
// step of 0.001 is 5 on the scale of 5000: 2505 is stored as 0.501 and returns unchanged, while
// 2502 would return as 2500. Direct rows need three decimals, since "0" returns as "0.000".
RegisterMap editedModel401()
{
    // Dereferencing the result relies on 401 being a known identifier; an unknown one gives null.
    RegisterMap map = defaultRegisterMap(*findDeviceModel(401));
    map.registerRows[3].address = u("0x0005 ");
    map.registerRows[4].address = u("0x0006 ");
    map.registerRows[0].coefficient = u("4000");
    map.registerRows[12].coefficient = u("2505");   // a K2 row, a multiple of 5
    map.registerRows[30].coefficient = u("2.000");  // frequency, direct
    map.registerRows[32].coefficient = u("1.234");  // (te), direct
    map.registerRows[36].size = u("4");
    return map;
}

TEST(ConfigFileRoundTrip, Model401MapAndSettingsComeBackUnchanged)
{
    const RegisterMap map = editedModel401();
    const ConfigFileContents contents = makeConfigFileContents(401, map, {17, 0xD5, 2, static_cast<NetworkMode>(0x30)});
    const ConfigFileReadResult read = decodeConfigFile(encodeConfigFile(contents));
    ASSERT_TRUE(read.complete) << read.incompleteField.toStdString();
    EXPECT_EQ(read.contents, contents);
    EXPECT_EQ(read.contents.deviceId, 401u);
    EXPECT_EQ(read.contents.settings.address, 17);
    EXPECT_EQ(read.contents.settings.linkSettings, 0xD5);
    EXPECT_EQ(read.contents.settings.cellSize, 2);
    EXPECT_EQ(read.contents.settings.networkMode, static_cast<NetworkMode>(0x30));

    const RegisterMap back = registerMapFromFile(read.contents);
    EXPECT_EQ(back, map);
    EXPECT_EQ(back.listedCount(), 37);
    EXPECT_EQ(back.registerRows.size(), 46);
    EXPECT_EQ(back.registerRows[3].address, u("0x0005 "));
}

// The file keeps the 32-bit flag whole, but the map holds one byte per row. 0x201 becomes 1, a
// hidden row; 0x100 becomes 0, a listed row although its stored flag is not zero.
TEST(ConfigFileRoundTrip, HiddenFlagKeepsItsLowByte)
{
    ConfigFileContents contents = goldenContents();
    contents.rows[0].hiddenFlag = 0x201;
    contents.rows[1].hiddenFlag = 0x100;
    const ConfigFileReadResult read = decodeConfigFile(encodeConfigFile(contents));
    ASSERT_TRUE(read.complete);
    EXPECT_EQ(read.contents.rows[0].hiddenFlag, 0x201u);
    EXPECT_EQ(registerMapFromFile(read.contents).rowHidden, (QList<std::uint8_t>{1, 0}));
}

// The row count is one byte, in which 256 would wrap to 0. The limit is kept in two places:
// makeConfigFileContents cuts the 300 rows, and encodeConfigFile cuts contents that were extended
// by hand.
TEST(ConfigFileRoundTrip, AtMost255RowsAreWritten)
{
    RegisterMap map;
    for (int i = 0; i < 300; ++i)
        map.append({QStringLiteral("row %1").arg(i), formatAddress(static_cast<unsigned>(i)), u("2"), u("5000")}, 0);
    const ConfigFileContents contents = makeConfigFileContents(1, map, {1, 0x05, 2, NetworkMode::FourWire});
    ASSERT_EQ(contents.rows.size(), 255);

    ConfigFileContents tooMany = contents;
    tooMany.rows.append(contents.rows.first());
    const QByteArray bytes = encodeConfigFile(tooMany);
    // Where char is signed, the byte would compare as -1 without the cast.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[4]), 255);
    const ConfigFileReadResult read = decodeConfigFile(bytes);
    ASSERT_TRUE(read.complete);
    EXPECT_EQ(read.contents, contents);
}

// The shown text goes through fileCoefficient to give stored, and stored goes through
// shownCoefficient to give shownAgain. The two shown texts differ where the file loses precision
// or format.
struct FileCoefficientCase {
    const char* what;
    const char* name;
    const char* shown;
    const char* stored;
    const char* shownAgain;
};

// A scaled row stores its value divided by 5000 to three decimals: 2502 gives 0.5004, stored as
// 0.500 and shown again as 2500. The name picks the scale, so both conversions need it; a stored
// 0.000 returns as "0" for a voltage but stays "0.000" for a direct row.
TEST(ConfigFileCoefficients, StoredAsTheFactor)
{
    const char* voltage = "Действующее значение напряжения фазы A (Ua)";
    const char* power = "Активная мощность фазы A (Pa)";
    const FileCoefficientCase cases[] = {
        {"K 5000 is factor 1", voltage, "5000", "1.000", "5000"},
        {"K 4999 rounds to the factor step", voltage, "4999", "1.000", "5000"},
        {"K 4000", voltage, "4000", "0.800", "4000"},
        {"K2 1000", power, "1000", "0.200", "1000"},
        {"K 2502 moves to a step of 5", voltage, "2502", "0.500", "2500"},
        {"direct 1.234 stays", "Время интегрирования электрической энергии (te)", "1.234", "1.234", "1.234"},
        {"direct default 1.000", "Частота (f)", "1.000", "1.000", "1.000"},
        {"direct 0", "Сброс накопленной энергии (Wrst)", "0", "0.000", "0.000"},
        {"not a number is 0", voltage, "x", "0.000", "0"},
        {"setup row 5000", "Контрольная сумма блока настройки", "5000", "1.000", "5000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileCoefficient(u(c.shown), u(c.name)), u(c.stored)) << c.what;
        EXPECT_EQ(shownCoefficient(u(c.stored), u(c.name)), u(c.shownAgain)) << c.what;
    }
}

// Works without counted offsets: a longer prefix must not lose rows already read, and the rows
// kept must equal the originals.
TEST(ConfigFileFormat, EveryPrefixOfAModel401FileIsIncompleteAndSafe)
{
    const ConfigFileContents contents = makeConfigFileContents(401, editedModel401(), {17, 0xD5, 2, static_cast<NetworkMode>(0x30)});
    const QByteArray bytes = encodeConfigFile(contents);
    qsizetype previousRows = 0;
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        const ConfigFileReadResult read = decodeConfigFile(bytes.left(length));
        ASSERT_FALSE(read.complete) << length;
        ASSERT_FALSE(read.incompleteField.isEmpty()) << length;
        ASSERT_GE(read.contents.rows.size(), previousRows) << length;
        previousRows = read.contents.rows.size();
        for (qsizetype i = 0; i < read.contents.rows.size(); ++i)
            ASSERT_EQ(read.contents.rows[i], contents.rows[i]) << length;
    }
    // The longest prefix lacks just the final byte, the network mode, so it already holds the 46
    // rows.
    EXPECT_EQ(previousRows, 46);
}

} // namespace
