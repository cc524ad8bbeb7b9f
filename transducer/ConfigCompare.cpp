/*
 * Compares two configurations in one pass and collects an entry for each differing field it
 * checks. Device settings come first, then the rows by position, and within a row the name,
 * address, size and coefficient. Numeric texts are parsed before comparison and formatted again
 * for the entry, so spelling alone makes no difference. Neither input is changed.
 */
#include "ConfigCompare.h"

#include "RegisterMap.h"
#include "TextRules.h"

#include <algorithm>
#include <cstdint>

namespace {

// Settings bytes read best as the bits they are.
QString hexByte(std::uint8_t value)
{
    return QString::asprintf("0x%02X", value);
}

}  // namespace

QList<ConfigDifference> compareConfigurations(const ConfigFileContents& left, const ConfigFileContents& right)
{
    using Field = ConfigDifference::Field;
    QList<ConfigDifference> differences;
    // Device-level calls leave out the last two arguments, so their entries carry row -1 and are
    // not marked hidden.
    auto differ = [&](Field field, const QString& a, const QString& b, int row = -1, bool hidden = false) {
        differences.append({field, row, hidden, a, b});
    };

    if (left.deviceId != right.deviceId)
        differ(Field::DeviceId, QString::number(left.deviceId), QString::number(right.deviceId));
    const DeviceSettings& l = left.settings;
    const DeviceSettings& r = right.settings;
    if (l.address != r.address)
        differ(Field::DeviceAddress, QString::number(l.address), QString::number(r.address));
    if (l.linkSettings != r.linkSettings)
        differ(Field::LinkSettings, hexByte(l.linkSettings), hexByte(r.linkSettings));
    if (l.cellSize != r.cellSize)
        differ(Field::CellSize, QString::number(l.cellSize), QString::number(r.cellSize));
    if (l.networkMode != r.networkMode)
        differ(Field::NetworkMode, hexByte(static_cast<std::uint8_t>(l.networkMode)),
               hexByte(static_cast<std::uint8_t>(r.networkMode)));
    if (left.rows.size() != right.rows.size())
        differ(Field::RowCount, QString::number(left.rows.size()), QString::number(right.rows.size()));

    // Rows beyond the shorter list get no entries of their own: with 3 and 5 rows, the row count
    // entry stands for the last two and only places 0..2 are compared. A row inserted in the
    // middle therefore shifts every later comparison.
    const qsizetype common = std::min(left.rows.size(), right.rows.size());
    for (qsizetype i = 0; i < common; ++i) {
        const ConfigFileRow& a = left.rows[i];
        const ConfigFileRow& b = right.rows[i];
        const int row = static_cast<int>(i);
        // Any byte of the stored flag hides a row, as both programs read it.
        const bool hidden = a.hiddenFlag != 0 || b.hiddenFlag != 0;
        // Names are compared as exact text, so case and blanks count here, unlike in the numeric
        // fields below.
        if (a.name != b.name)
            differ(Field::RowName, a.name, b.name, row, hidden);
        const unsigned addressA = parseHexText(a.address);
        const unsigned addressB = parseHexText(b.address);
        if (addressA != addressB)
            differ(Field::RowAddress, formatAddress(addressA), formatAddress(addressB), row, hidden);
        const long sizeA = parseDecimalText(a.size);
        const long sizeB = parseDecimalText(b.size);
        if (sizeA != sizeB)
            differ(Field::RowSize, QString::number(sizeA), QString::number(sizeB), row, hidden);
        // The file keeps the factor with three decimals: that is the precision two can differ in.
        const QString factorA = formatFixed(parseRealText(a.coefficient), 3);
        const QString factorB = formatFixed(parseRealText(b.coefficient), 3);
        // Comparing the formatted texts does the rounding: "1.0001" and "1.0" both become "1.000"
        // and give no entry, while "1.002" does.
        if (factorA != factorB)
            differ(Field::RowCoefficient, factorA, factorB, row, hidden);
    }
    return differences;
}
