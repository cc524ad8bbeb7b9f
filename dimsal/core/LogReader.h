#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The reading side of the measurement log (see LogFormat.h): Windows-1251 lines ending in CR LF
// (a lone LF is taken too), the title, an empty line, the header "Время" + the column names, then
// one row per good reply, "hh:mm:ss,t" + TAB + the values (decimal comma or point). Reads only
// the bytes it is given; nothing in them is trusted.
struct LogContents {
    QString title;
    QStringList columns;  // the header's names after "Время", in their order ("Ua", ..., "F")
    // Per row: ms from the first row's day start; a time earlier than the row before it is taken
    // as the next day.
    std::vector<std::int64_t> timesMs;
    // values[column][row]; NaN where a cell is missing or not a number.
    std::vector<std::vector<double>> values;
    // Rows that were not data rows (no readable time) and were skipped.
    unsigned skippedRows = 0;
};

struct LogReadResult {
    bool ok = false;
    QString error;  // why not, when !ok
    LogContents contents;
};

LogReadResult readMeasurementLog(const QByteArray& bytes);
// The time stamp of a row ("hh:mm:ss,t") as ms since midnight; -1 when it is not one.
std::int64_t logRowTimeMs(const QString& stamp);
