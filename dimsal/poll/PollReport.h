#pragma once

#include "LineStatistics.h"
#include "PollOptions.h"
#include "Values.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <chrono>

// What qzv-poll prints: the data rows for a pipe, the live view for a terminal and the summary.

// Local time with its offset from UTC and milliseconds: 2026-12-14T12:03:04.123+01:00.
QString isoTimeStamp(const QDateTime& localTime);
// "time", then the column names of the present parameters 0..26 as the log's header has them,
// separated by TAB or comma, with a line feed.
QString dataHeader(const ParamPresent& paramPresent, PollOptions::Format format);
// The time stamp, then the present values as the monitor shows them (a dot for decimals).
QString dataRow(const QDateTime& localTime, const ParamPresent& paramPresent,
                const std::array<QString, kValueBoxCount>& valueTexts, PollOptions::Format format);

// A status line (elapsed time, good replies, failures, the last response time), then the latest
// values four to a line; every line ends in a line feed.
QString liveView(std::chrono::steady_clock::duration elapsed, const LineStatistics& statistics,
                 const ParamPresent& paramPresent, const std::array<QString, kValueBoxCount>& valueTexts);

// The counters of the run, the response times (min / median / p95 / max) and the reply rate, one
// "name: value" per line.
QString summaryText(const LineStatistics& statistics, std::chrono::steady_clock::duration elapsed);
