/*
 * Builds the names and the text of a tab-separated run log. The header line and the rows walk the
 * same presence flags in the same order, frequency last, and so their columns line up only when
 * both are given the same flags.
 */
#include "LogFormat.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QChar kTab = u'\t';

// In physical display the decimal point of a "%.3f" text, the fourth character from its end,
// becomes a comma. Only a point is replaced, so a text of another form passes unchanged.
QString withDecimalComma(QString text)
{
    // In "12.345" the index is 6 - 4 = 2, the point, and the text becomes "12,345". A text under
    // four characters gives a negative index and is left alone.
    const qsizetype at = text.size() - 4;
    if (at >= 0 && text[at] == u'.')
        text[at] = u',';
    return text;
}

}  // namespace

QString logFileName(const QDateTime& localTime)
{
    // 5 March at 14:07:09 gives "05_03__14_07_09.txt".
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    return QString::asprintf("%.2u_%.2u__%.2u_%.2u_%.2u.txt", unsigned(date.day()), unsigned(date.month()),
                             unsigned(time.hour()), unsigned(time.minute()), unsigned(time.second()));
}

QString logFileNameForAddress(const QString& fileName, std::uint8_t address)
{
    const QString extension = QStringLiteral(".txt");
    const QString tag = QStringLiteral("-%1").arg(address);
    // The tag goes before the extension: "a.txt" at address 17 becomes "a-17.txt".
    return fileName.endsWith(extension) ? fileName.chopped(extension.size()) + tag + extension : fileName + tag;
}

QString logFileTitle(const QString& path)
{
    // Without a slash lastIndexOf() gives -1, so mid(0) returns the whole text.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString uniqueLogName(const QString& fileName, const std::function<bool(const QString&)>& exists)
{
    if (!exists(fileName))
        return fileName;
    const QString extension = QStringLiteral(".txt");
    const QString stem = fileName.endsWith(extension) ? fileName.chopped(extension.size()) : fileName;
    QString candidate;
    // Numbering starts at 2, as the plain name counts as the first. The search ends at 10000, and
    // that last name is returned even when it exists.
    for (int suffix = 2; suffix <= 10000; ++suffix) {
        candidate = stem + QStringLiteral("_%1").arg(suffix) + extension;
        if (!exists(candidate))
            break;
    }
    return candidate;
}

QString logTitleLines(const QString& title)
{
    return title + kLineEnd + kLineEnd;
}

QString logHeaderName(int j)
{
    if (j == kFrequencyIndex)
        return QStringLiteral("F");
    return kShortNames[static_cast<std::size_t>(j)];
}

QString logHeaderLine(const ParamPresent& paramPresent)
{
    QString line = QStringLiteral("Время        ") + kTab;
    for (int j = 0; j < kCodeCount; ++j) {
        if (paramPresent[static_cast<std::size_t>(j)])
            line += logHeaderName(j) + kTab;
    }
    // Frequency closes the line, so no tab follows it.
    if (paramPresent[kFrequencyIndex])
        line += logHeaderName(kFrequencyIndex);
    return line + kLineEnd;
}

QString logTimeStamp(const QDateTime& localTime, const QDateTime& utcTime)
{
    const QTime local = localTime.time();
    const QTime utc = utcTime.time();
    // Seconds and tenths come from the UTC time, so both arguments must be the same moment. Tenths
    // are cut, not rounded: 987 ms shows as 9.
    return QString::asprintf("%.2u:%.2u:%.2u,%.1u", unsigned(local.hour()), unsigned(local.minute()),
                             unsigned(utc.second()), unsigned(utc.msec() / 100))
        + kTab;
}

QString logRow(const QDateTime& localTime, const QDateTime& utcTime, const ParamPresent& paramPresent,
               const std::array<QString, kValueBoxCount>& valueTexts, bool physicalUnits)
{
    QString row = logTimeStamp(localTime, utcTime);
    for (std::size_t j = 0; j < kCodeCount; ++j) {
        // An absent parameter leaves out its tab too, as in the header, instead of an empty
        // column.
        if (paramPresent[j])
            row += (physicalUnits ? withDecimalComma(valueTexts[j]) : valueTexts[j]) + kTab;
    }
    if (paramPresent[kFrequencyIndex]) {
        const QString& frequency = valueTexts[kFrequencyIndex];
        row += physicalUnits ? withDecimalComma(frequency) : frequency;
    }
    return row + kLineEnd;
}
