#include "ConfigFile.h"

#include "ByteStream.h"
#include "DeviceModel.h"
#include "TextRules.h"

#include <algorithm>
#include <utility>

namespace {

// The row count is one byte: a configuration has at most this many rows.
constexpr qsizetype kMaxRows = 255;
// The shortest row: four empty texts (a length byte each) and the hidden flag.
constexpr qsizetype kMinRowBytes = 4 + 4;
// The longest length prefix of a text below 65534 bytes.
constexpr qsizetype kUsualPrefixBytes = 3;

// "строка N: field", put together without a format to parse: most files picked by mistake stop
// inside a row.
QString rowField(qsizetype row, QStringView field)
{
    QString text = QStringLiteral("строка ");
    text.reserve(text.size() + 5 + field.size());
    text += QString::number(row + 1);
    text += u": ";
    text += field;
    return text;
}

// shownCoefficient, the row's kind already known.
QString coefficientShown(const QString& fileText, bool direct)
{
    const double value = parseRealText(fileText);
    if (direct)
        return formatFixed(value * 5000 * 0.0002, 3);
    return formatFixed(value * 5000, 0);
}

}  // namespace

QByteArray encodeConfigFile(const ConfigFileContents& contents)
{
    ByteWriter writer;
    const qsizetype rowCount = std::min(contents.rows.size(), kMaxRows);
    // The whole file at once: every character takes at most one byte.
    qsizetype size = 4 + 1 + 4;
    for (qsizetype i = 0; i < rowCount; ++i) {
        const ConfigFileRow& row = contents.rows[i];
        size += 4 * kUsualPrefixBytes + row.name.size() + row.address.size() + row.size.size() + 4 + row.coefficient.size();
    }
    writer.reserve(size);
    writer.u32(contents.deviceId);
    writer.u8(static_cast<std::uint8_t>(rowCount));
    for (qsizetype i = 0; i < rowCount; ++i) {
        const ConfigFileRow& row = contents.rows[i];
        writer.countedText(row.name);
        writer.countedText(row.address);
        writer.countedText(row.size);
        writer.u32(row.hiddenFlag);
        writer.countedText(row.coefficient);
    }
    writer.u8(contents.settings.address);
    writer.u8(contents.settings.linkSettings);
    writer.u8(contents.settings.cellSize);
    writer.u8(static_cast<std::uint8_t>(contents.settings.networkMode));
    return writer.bytes();
}

ConfigFileReadResult decodeConfigFile(const QByteArray& bytes)
{
    ConfigFileReadResult result;
    ConfigFileContents& contents = result.contents;
    ByteReader reader(bytes);
    auto stopAt = [&result](const QString& field) {
        result.complete = false;
        result.incompleteField = field;
        return result;
    };

    if (!reader.u32(contents.deviceId))
        return stopAt(QStringLiteral("идентификатор устройства"));
    std::uint8_t rowCount = 0;
    if (!reader.u8(rowCount))
        return stopAt(QStringLiteral("число строк"));
    // As many rows as the count says, or as the bytes left can hold if that is fewer (a file cut
    // short, or not a configuration at all).
    contents.rows.reserve(std::min<qsizetype>(rowCount, (bytes.size() - reader.position()) / kMinRowBytes));
    for (qsizetype i = 0; i < rowCount; ++i) {
        // Read in its place in the list; a row that is not complete is taken out again, so
        // that `contents.rows` holds whole rows only.
        ConfigFileRow& row = contents.rows.emplaceBack();
        auto stopInRow = [&](QStringView field) {
            contents.rows.removeLast();
            return stopAt(rowField(i, field));
        };
        if (!reader.countedText(row.name))
            return stopInRow(u"имя");
        if (!reader.countedText(row.address))
            return stopInRow(u"адрес");
        if (!reader.countedText(row.size))
            return stopInRow(u"размер");
        if (!reader.u32(row.hiddenFlag))
            return stopInRow(u"признак скрытой строки");
        if (!reader.countedText(row.coefficient))
            return stopInRow(u"коэффициент");
    }
    if (!reader.u8(contents.settings.address))
        return stopAt(QStringLiteral("адрес устройства"));
    if (!reader.u8(contents.settings.linkSettings))
        return stopAt(QStringLiteral("настройки линии"));
    if (!reader.u8(contents.settings.cellSize))
        return stopAt(QStringLiteral("размер ячейки памяти"));
    std::uint8_t networkMode = 0;
    if (!reader.u8(networkMode))
        return stopAt(QStringLiteral("режим сети"));
    contents.settings.networkMode = static_cast<NetworkMode>(networkMode);
    result.complete = true;
    return result;
}

QString fileCoefficient(const QString& shownText, const QString& name)
{
    // The file holds the factor itself, whatever the row's kind.
    double factor = parseRealText(shownText) * 0.0002;
    if (isDirectScale(name))
        factor = factor * 5000;
    return formatFixed(factor, 3);
}

QString shownCoefficient(const QString& fileText, const QString& name)
{
    return coefficientShown(fileText, isDirectScale(name));
}

ConfigFileContents makeConfigFileContents(std::uint32_t deviceId, const RegisterMap& map,
                                          const DeviceSettings& settings)
{
    ConfigFileContents contents;
    contents.deviceId = deviceId;
    const qsizetype rowCount = std::min(map.registerRows.size(), kMaxRows);
    contents.rows.reserve(rowCount);
    for (qsizetype i = 0; i < rowCount; ++i) {
        const RegisterEntry& entry = map.registerRows[i];
        ConfigFileRow row;
        row.name = entry.name;
        row.address = entry.address;
        row.size = entry.size;
        row.hiddenFlag = i < map.rowHidden.size() ? map.rowHidden[i] : 0;
        row.coefficient = fileCoefficient(entry.coefficient, entry.name);
        contents.rows.append(row);
    }
    contents.settings = settings;
    return contents;
}

RegisterMap registerMapFromFile(const ConfigFileContents& contents)
{
    RegisterMap map;
    map.registerRows.reserve(contents.rows.size());
    map.rowHidden.reserve(contents.rows.size());
    // Rows of one kind mostly store the same coefficient: the shown text of the row before is
    // shared when the stored text and the kind are the same, instead of made again.
    const ConfigFileRow* previous = nullptr;
    bool previousDirect = false;
    QString shown;
    for (const ConfigFileRow& row : contents.rows) {
        const bool direct = isDirectScale(row.name);
        if (!previous || direct != previousDirect || row.coefficient != previous->coefficient)
            shown = coefficientShown(row.coefficient, direct);
        previous = &row;
        previousDirect = direct;
        map.append({row.name, row.address, row.size, shown}, static_cast<std::uint8_t>(row.hiddenFlag & 0xFF));
    }
    return map;
}
