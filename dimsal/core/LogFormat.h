#pragma once

#include "Values.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

// Lines of the measurement log. Every function returns complete lines ending in CR LF, so the
// writer only converts to Windows-1251 and writes them as they are (no text-mode translation).
// Columns always follow the parameter index order, whatever order the configuration polls in.

// "%.2u_%.2u__%.2u_%.2u_%.2u.txt" of day, month, hour, minute, second: 13_12__04_10_14.txt.
QString logFileName(const QDateTime& localTime);
// The log of one transducer among several on a line: "-<address>" before a final ".txt"
// (13_12__04_10_14-3.txt), or at the end of a name without it.
QString logFileNameForAddress(const QString& fileName, std::uint8_t address);
// The name without its folder, with its extension: what the title line shows.
QString logFileTitle(const QString& path);
// When `fileName` (a name or a path ending in ".txt") is taken, "_2", "_3", ... before ".txt"
// until `exists` says the name is free: a second log in the same second, or on the same date
// and time a year later, must not replace the older one. Gives up after 9999 tries and returns
// the last candidate.
QString uniqueLogName(const QString& fileName, const std::function<bool(const QString&)>& exists);

// Line 1 and the empty line 2: the title, CR LF, CR LF.
QString logTitleLines(const QString& title);
// "Время" + 8 blanks + TAB, then each present header name 0..25 + TAB, then "F" (no TAB) when
// the frequency is present, CR LF.
QString logHeaderLine(const ParamPresent& paramPresent);
// The column name of parameter j: the short name, but "F" for the frequency.
QString logHeaderName(int j);

// "%.2u:%.2u:%.2u,%.1u" + TAB: local hour and minute, UTC second and tenths of the UTC second.
QString logTimeStamp(const QDateTime& localTime, const QDateTime& utcTime);
// A whole data row: time stamp, the present value texts 0..25 each followed by TAB, the
// frequency text without TAB when present, CR LF. In physical display the decimal point of every
// value becomes a comma (57.735 -> 57,735).
QString logRow(const QDateTime& localTime, const QDateTime& utcTime, const ParamPresent& paramPresent,
               const std::array<QString, kValueBoxCount>& valueTexts, bool physicalUnits);
