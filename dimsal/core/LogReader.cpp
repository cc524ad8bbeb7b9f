#include "LogReader.h"

#include "TextCodec.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kDayMs = 24 * 3600 * 1000;

// A column header line starts with this word.
const QString kTimeHeading = QStringLiteral("Время");

}  // namespace

std::int64_t logRowTimeMs(const QString& stamp)
{
    const QString s = stamp.trimmed();
    // hh:mm:ss,t
    if (s.size() != 10 || s[2] != u':' || s[5] != u':' || (s[8] != u',' && s[8] != u'.'))
        return -1;
    for (const int i : {0, 1, 3, 4, 6, 7, 9}) {
        if (!s[i].isDigit() || s[i].unicode() > '9')
            return -1;
    }
    auto two = [&s](int at) { return (s[at].unicode() - '0') * 10 + (s[at + 1].unicode() - '0'); };
    const int hours = two(0);
    const int minutes = two(3);
    const int seconds = two(6);
    if (hours > 23 || minutes > 59 || seconds > 59)
        return -1;
    return ((hours * 60 + minutes) * 60 + seconds) * 1000LL + (s[9].unicode() - '0') * 100LL;
}

LogReadResult readMeasurementLog(const QByteArray& bytes)
{
    LogReadResult result;
    QString text = fromCp1251(bytes);
    text.remove(u'\r');
    const QStringList lines = text.split(u'\n');

    // The header is the first line that starts with "Время"; the title is the first line.
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size() && i < 4; ++i) {
        if (lines[i].startsWith(kTimeHeading)) {
            header = i;
            break;
        }
    }
    if (header < 0) {
        result.error = QCoreApplication::translate("LogReader", "Это не журнал измерений: нет строки заголовка");
        return result;
    }
    LogContents& c = result.contents;
    c.title = header > 0 ? lines[0] : QString();
    const QStringList names = lines[header].split(u'\t');
    for (qsizetype i = 1; i < names.size(); ++i) {
        const QString name = names[i].trimmed();
        if (!name.isEmpty())
            c.columns << name;
    }
    if (c.columns.isEmpty()) {
        result.error = QCoreApplication::translate("LogReader", "В журнале нет ни одного столбца значений");
        return result;
    }
    c.values.assign(static_cast<std::size_t>(c.columns.size()), {});

    std::int64_t dayOffset = 0;
    std::int64_t previous = -1;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(u'\t');
        const std::int64_t time = logRowTimeMs(cells[0]);
        if (time < 0) {
            ++c.skippedRows;
            continue;
        }
        if (previous >= 0 && time < previous)
            dayOffset += kDayMs;
        previous = time;
        c.timesMs.push_back(dayOffset + time);
        for (qsizetype col = 0; col < c.columns.size(); ++col) {
            double value = std::numeric_limits<double>::quiet_NaN();
            if (col + 1 < cells.size()) {
                QString cell = cells[col + 1].trimmed();
                cell.replace(u',', u'.');
                bool ok = false;
                const double v = cell.toDouble(&ok);
                if (ok && std::isfinite(v))
                    value = v;
            }
            c.values[static_cast<std::size_t>(col)].push_back(value);
        }
    }
    result.ok = true;
    return result;
}
