#include "LogReader.h"

#include "TextCodec.h"

#include <QCoreApplication>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr std::int64_t kDayMs = 24 * 3600 * 1000;

// A column header line starts with this word.
constexpr QStringView kTimeHeading = u"Время";

// Calls `part` with each piece of `text` between `separator`s, empty ones included, as
// QString::split gives them but without a copy of each; stops early when `part` returns false.
template <typename Part>
void forEachPart(QStringView text, QChar separator, Part part)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        const qsizetype end = at < 0 ? text.size() : at;
        if (!part(text.sliced(from, end - from)) || at < 0)
            return;
        from = at + 1;
    }
}

std::int64_t rowTimeMs(QStringView stamp)
{
    const QStringView trimmed = stamp.trimmed();
    // hh:mm:ss,t
    if (trimmed.size() != 10)
        return -1;
    const char16_t* s = trimmed.utf16();  // the units themselves: this runs for every row of a log
    if (s[2] != u':' || s[5] != u':' || (s[8] != u',' && s[8] != u'.'))
        return -1;
    for (const int i : {0, 1, 3, 4, 6, 7, 9}) {
        if (s[i] < u'0' || s[i] > u'9')
            return -1;
    }
    auto two = [s](int at) { return (s[at] - u'0') * 10 + (s[at + 1] - u'0'); };
    const int hours = two(0);
    const int minutes = two(3);
    const int seconds = two(6);
    if (hours > 23 || minutes > 59 || seconds > 59)
        return -1;
    return ((hours * 60 + minutes) * 60 + seconds) * 1000LL + (s[9] - u'0') * 100LL;
}

// A value cell: a number with a decimal comma or point, NaN for anything else or a number that
// is not finite.
double cellValue(QStringView cell)
{
    cell = cell.trimmed();
    bool ok = false;
    double value = 0;
    if (cell.contains(u',')) {
        // The comma made a point in a copy on the stack (one for a cell of any sane length).
        QVarLengthArray<char16_t, 64> copy(cell.size());
        std::replace_copy(cell.utf16(), cell.utf16() + cell.size(), copy.data(), u',', u'.');
        value = QStringView(copy.data(), copy.size()).toDouble(&ok);
    } else {
        value = cell.toDouble(&ok);
    }
    return ok && std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

std::int64_t logRowTimeMs(const QString& stamp)
{
    return rowTimeMs(stamp);
}

LogReadResult readMeasurementLog(const QByteArray& bytes)
{
    LogReadResult result;
    QString text = fromCp1251(bytes);
    text.remove(u'\r');

    // The lines are looked at where they lie in `text`; only what the result keeps is copied.
    // The header is the first line that starts with "Время"; the title is the first line.
    QStringView lines = text;        // what follows the lines looked at so far
    QStringView title;
    QStringView headerLine;
    bool header = false;
    auto nextLine = [&lines]() {
        const qsizetype at = lines.indexOf(u'\n');
        const QStringView line = at < 0 ? lines : lines.first(at);
        lines = at < 0 ? QStringView() : lines.sliced(at + 1);
        return std::pair{line, at >= 0};  // and whether another line follows
    };
    bool more = true;
    for (int i = 0; i < 4 && more && !header; ++i) {
        const auto [line, follows] = nextLine();
        more = follows;
        if (i == 0)
            title = line;
        if (line.startsWith(kTimeHeading)) {
            header = true;
            headerLine = line;
            if (i == 0)
                title = {};
        }
    }
    if (!header) {
        result.error = QCoreApplication::translate("LogReader", "Это не журнал измерений: нет строки заголовка");
        return result;
    }
    LogContents& c = result.contents;
    c.title = title.toString();
    c.columns.reserve(headerLine.count(u'\t'));
    bool timeCell = true;
    forEachPart(headerLine, u'\t', [&](QStringView name) {
        name = name.trimmed();
        if (!timeCell && !name.isEmpty())
            c.columns << name.toString();
        timeCell = false;
        return true;
    });
    if (c.columns.isEmpty()) {
        result.error = QCoreApplication::translate("LogReader", "В журнале нет ни одного столбца значений");
        return result;
    }

    // The rows first, then each column at its final size.
    std::vector<QStringView> cells;  // per data row: what follows its time cell and tab, or null
    if (more) {
        const auto lineCount = static_cast<std::size_t>(lines.count(u'\n')) + 1;
        cells.reserve(lineCount);
        c.timesMs.reserve(lineCount);
        std::int64_t dayOffset = 0;
        std::int64_t previous = -1;
        forEachPart(lines, u'\n', [&](QStringView line) {
            if (line.isEmpty())
                return true;
            const qsizetype tab = line.indexOf(u'\t');
            const std::int64_t time = rowTimeMs(tab < 0 ? line : line.first(tab));
            if (time < 0) {
                ++c.skippedRows;
                return true;
            }
            if (previous >= 0 && time < previous)
                dayOffset += kDayMs;
            previous = time;
            c.timesMs.push_back(dayOffset + time);
            cells.push_back(tab < 0 ? QStringView() : line.sliced(tab + 1));
            return true;
        });
    }
    const auto columnCount = static_cast<std::size_t>(c.columns.size());
    c.values.assign(columnCount, std::vector<double>(cells.size(), std::numeric_limits<double>::quiet_NaN()));
    for (std::size_t row = 0; row < cells.size(); ++row) {
        if (cells[row].isNull())
            continue;  // a time alone: every value missing
        std::size_t column = 0;
        forEachPart(cells[row], u'\t', [&](QStringView cell) {
            c.values[column][row] = cellValue(cell);
            return ++column < columnCount;
        });
    }
    result.ok = true;
    return result;
}
