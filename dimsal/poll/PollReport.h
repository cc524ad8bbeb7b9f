#pragma once

#include "LineStatistics.h"
#include "PollOptions.h"
#include "Values.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <vector>

// Writes `text` as UTF-8 and flushes it, so that a pipe or a terminal has each line at once.
void printText(std::FILE* stream, const QString& text);

// What qzv-poll prints: the data rows for a pipe, the live view for a terminal and the summary.

// A port's name as one level of a topic or a tag: /dev/ttyUSB0 gives ttyUSB0, COM1 stays,
// tcp://127.0.0.1:15020 gives 127.0.0.1_15020; separators and wildcards become '_'.
QString lineTopicName(const QString& port);

// Local time with its offset from UTC and milliseconds: 2026-12-14T12:03:04.123+01:00.
QString isoTimeStamp(const QDateTime& localTime);
// "time", then the column names of the present parameters 0..26 as the log's header has them,
// separated by TAB or comma, with a line feed.
QString dataHeader(const ParamPresent& paramPresent, PollOptions::Format format);
// The time stamp, then the present values as the monitor shows them (a dot for decimals).
QString dataRow(const QDateTime& localTime, const ParamPresent& paramPresent,
                const std::array<QString, kValueBoxCount>& valueTexts, PollOptions::Format format);

// Several transducers on the line: "time", "address", then the columns of every parameter any of
// them polls (`columns`).
QString lineDataHeader(const ParamPresent& columns, PollOptions::Format format);
// One good reply of the transducer at `address`: its values under `columns`, an empty field where
// it has no such parameter.
QString lineDataRow(const QDateTime& localTime, std::uint8_t address, const ParamPresent& columns,
                    const ParamPresent& paramPresent, const std::array<QString, kValueBoxCount>& valueTexts,
                    PollOptions::Format format);

// One good reply in InfluxDB line protocol: measurement "qzv", tags line, address and model, a
// field per present parameter (as a number), the time in nanoseconds since the epoch.
QString influxLine(const QDateTime& time, const QString& line, std::uint8_t address, std::uint32_t model,
                   const ParamPresent& paramPresent, const std::array<QString, kValueBoxCount>& valueTexts);

// A status line (elapsed time, good replies, failures, the last response time), then the latest
// values four to a line; every line ends in a line feed.
QString liveView(std::chrono::steady_clock::duration elapsed, const LineStatistics& statistics,
                 const ParamPresent& paramPresent, const std::array<QString, kValueBoxCount>& valueTexts);

// One transducer of several, as the live view shows it.
struct TransducerLine {
    std::uint8_t address = 0;
    unsigned good = 0;
    unsigned failed = 0;
    bool notAnswering = false;
    ParamPresent paramPresent{};
    std::array<QString, kValueBoxCount> valueTexts;
};
// The line's status line, then one line per transducer: its address, counts, whether it answers
// and its latest values.
QString lineLiveView(std::chrono::steady_clock::duration elapsed, const LineStatistics& statistics,
                     const std::vector<TransducerLine>& transducers);

// The counters of the run, the response times (min / median / p95 / max) and the reply rate, one
// "name: value" per line.
QString summaryText(const LineStatistics& statistics, std::chrono::steady_clock::duration elapsed);
