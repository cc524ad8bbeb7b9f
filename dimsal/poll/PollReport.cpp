/*
 * Turns poll results and line statistics into the text a run writes: rows of separated values,
 * line protocol, a live view and a closing summary. The formatting functions only build and return
 * strings; printText alone writes to a stream. Headers and rows walk the same parameter indexes
 * and skip by presence flags, so a row fits its header only if both calls get the same flags and
 * format. No state is kept here, so the caller must remember whether a header is already out.
 */
#include "PollReport.h"

#include "LogFormat.h"

#include <cmath>

namespace {

QChar separator(PollOptions::Format format)
{
    return format == PollOptions::Format::Csv ? u',' : u'\t';
}

QString milliseconds(LineStatistics::Micros t)
{
    // The count is in microseconds and is divided as a double to keep the fraction: 12345 gives
    // "12.3".
    return QString::number(static_cast<double>(t.count()) / 1000.0, 'f', 1);
}

// hh:mm:ss of a run, hours counting on past a day.
QString elapsedText(std::chrono::steady_clock::duration elapsed)
{
    // The cast drops the part second: 3725.9 s becomes 3725, then 3725 / 3600 = 1, 62 % 60 = 2 and
    // 3725 % 60 = 5, so "01:02:05". Two digits is a minimum width, so 100 hours still print in
    // full.
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The live view's first line: elapsed time, good replies, failures, the last response time.
QString statusLine(std::chrono::steady_clock::duration elapsed, const LineStatistics& statistics)
{
    const auto last = statistics.lastResponseTime();
    return QStringLiteral("elapsed %1  good %2  failed %3  last response %4\n")
        .arg(elapsedText(elapsed))
        .arg(statistics.good())
        .arg(statistics.failures())
        .arg(last ? milliseconds(*last) + QStringLiteral(" ms") : QStringLiteral("-"));
}

}  // namespace

QString lineTopicName(const QString& port)
{
    QString name = port;
    // The 3 is the length of "://"; a name without a scheme passes unchanged.
    if (const qsizetype scheme = name.indexOf(QStringLiteral("://")); scheme >= 0)
        name = name.mid(scheme + 3);
    if (name.startsWith(QStringLiteral("/dev/")))
        name = name.mid(5);
    // Other absolute paths lose their leading slashes, which would otherwise become leading
    // underscores: /tmp/a/b ends as tmp_a_b.
    while (name.startsWith(u'/'))
        name = name.mid(1);
    for (QChar& c : name)
        if (c == u'/' || c == u':' || c == u'+' || c == u'#' || c == u' ' || c == u',' || c == u'=')
            c = u'_';
    return name;
}

QString isoTimeStamp(const QDateTime& localTime)
{
    // Qt writes no offset for a plain local time. Converting to a fixed offset from UTC keeps the
    // same instant and clock reading but makes the ISO text end in, say, +01:00.
    return localTime.toOffsetFromUtc(localTime.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString dataHeader(const ParamPresent& paramPresent, PollOptions::Format format)
{
    QString line = QStringLiteral("time");
    // The separator goes before each column, so the line never ends in a stray one, even with no
    // parameter present.
    for (int j = 0; j < kValueBoxCount; ++j)
        if (paramPresent[static_cast<std::size_t>(j)])
            line += separator(format) + logHeaderName(j);
    return line + u'\n';
}

QString dataRow(const QDateTime& localTime, const ParamPresent& paramPresent,
                const std::array<QString, kValueBoxCount>& valueTexts, PollOptions::Format format)
{
    QString line = isoTimeStamp(localTime);
    for (std::size_t j = 0; j < kValueBoxCount; ++j)
        if (paramPresent[j])
            line += separator(format) + valueTexts[j];
    return line + u'\n';
}

QString lineDataHeader(const ParamPresent& columns, PollOptions::Format format)
{
    // mid(4) cuts the word "time" off the plain header and keeps its separators, names and line
    // feed. The 4 must follow any change to that first word.
    return QStringLiteral("time") + separator(format) + QStringLiteral("address") + dataHeader(columns, format).mid(4);
}

QString lineDataRow(const QDateTime& localTime, std::uint8_t address, const ParamPresent& columns,
                    const ParamPresent& paramPresent, const std::array<QString, kValueBoxCount>& valueTexts,
                    PollOptions::Format format)
{
    QString line = isoTimeStamp(localTime) + separator(format) + QString::number(address);
    // `columns` decides which cells exist and `paramPresent` only what they hold. With columns 0
    // and 2 and a transducer that has only 2, the CSV row is time, address, an empty cell, then
    // value 2, so later cells stay under their names.
    for (std::size_t j = 0; j < kValueBoxCount; ++j)
        if (columns[j])
            line += separator(format) + (paramPresent[j] ? valueTexts[j] : QString());
    return line + u'\n';
}

namespace {

// Commas, equals signs and blanks are the grammar's own in tag values and field keys.
QString influxEscaped(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == u',' || c == u'=' || c == u' ' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

QString influxLine(const QDateTime& time, const QString& line, std::uint8_t address, std::uint32_t model,
                   const ParamPresent& paramPresent, const std::array<QString, kValueBoxCount>& valueTexts)
{
    QString fields;
    for (int j = 0; j < kValueBoxCount; ++j) {
        const auto k = static_cast<std::size_t>(j);
        bool number = false;
        const double value = valueTexts[k].toDouble(&number);
        // A field must hold a finite number: a text the monitor shows for no value is left out.
        if (!paramPresent[k] || !number || !std::isfinite(value))
            continue;
        if (!fields.isEmpty())
            fields += u',';
        // The text itself is written, not the parsed double, so the field keeps the digits of the
        // other outputs.
        fields += influxEscaped(logHeaderName(j)) + u'=' + valueTexts[k];
    }
    if (fields.isEmpty())
        return {};  // a point without fields is not a point
    // Milliseconds times 1000000 gives nanoseconds: 1500 becomes 1500000000. The last six digits
    // are thus zero.
    const qint64 nanoseconds = time.toMSecsSinceEpoch() * 1000000;
    return QStringLiteral("qzv,line=%1,address=%2,model=%3 %4 %5\n")
        .arg(influxEscaped(line))
        .arg(address)
        .arg(model)
        .arg(fields)
        .arg(nanoseconds);
}

QString liveView(std::chrono::steady_clock::duration elapsed, const LineStatistics& statistics,
                 const ParamPresent& paramPresent, const std::array<QString, kValueBoxCount>& valueTexts)
{
    QString view = statusLine(elapsed, statistics);
    int onLine = 0;
    for (int j = 0; j < kValueBoxCount; ++j) {
        if (!paramPresent[static_cast<std::size_t>(j)])
            continue;
        // Names are padded on the right to 4 characters and values on the left to 10, which lines
        // up the columns.
        view += QStringLiteral("%1 %2").arg(logHeaderName(j), -4).arg(valueTexts[static_cast<std::size_t>(j)], 10);
        view += ++onLine % 4 == 0 ? QStringLiteral("\n") : QStringLiteral("   ");
    }
    // Closes a row that is not full: six values give a row of four and a row of two. With no
    // values, or an exact multiple of four, the last line feed is already there and a second would
    // add a blank line.
    if (onLine % 4 != 0)
        view += u'\n';
    return view;
}

QString lineLiveView(std::chrono::steady_clock::duration elapsed, const LineStatistics& statistics,
                     const std::vector<TransducerLine>& transducers)
{
    QString view = statusLine(elapsed, statistics);
    // Each transducer takes exactly one line however many values it has.
    for (const TransducerLine& t : transducers) {
        view += QStringLiteral("@%1  good %2  failed %3%4")
                    .arg(t.address, -3)
                    .arg(t.good)
                    .arg(t.failed)
                    .arg(t.notAnswering ? QStringLiteral("  not answering") : QString());
        for (int j = 0; j < kValueBoxCount; ++j)
            if (t.paramPresent[static_cast<std::size_t>(j)])
                view += QStringLiteral("  %1 %2").arg(logHeaderName(j), t.valueTexts[static_cast<std::size_t>(j)]);
        view += u'\n';
    }
    return view;
}

QString summaryText(const LineStatistics& statistics, std::chrono::steady_clock::duration elapsed)
{
    // The total comes first and the codes follow only if there are any, for example "3 (code 2: 2,
    // code 6: 1)".
    QString exceptions = QString::number(statistics.exceptionTotal());
    if (!statistics.exceptions().empty()) {
        QStringList byCode;
        for (const auto& [code, count] : statistics.exceptions())
            byCode << QStringLiteral("code %1: %2").arg(code).arg(count);
        exceptions += QStringLiteral(" (") + byCode.join(QStringLiteral(", ")) + u')';
    }
    QString text;
    text += QStringLiteral("requests: %1\n").arg(statistics.requests());
    text += QStringLiteral("good replies: %1\n").arg(statistics.good());
    text += QStringLiteral("no reply: %1\n").arg(statistics.noReply());
    text += QStringLiteral("checksum errors: %1\n").arg(statistics.badChecksum());
    text += QStringLiteral("exception replies: %1\n").arg(exceptions);
    text += QStringLiteral("malformed replies: %1\n").arg(statistics.malformed());
    if (const auto times = statistics.responseTimes())
        text += QStringLiteral("response time ms: min %1 / median %2 / p95 %3 / max %4\n")
                    .arg(milliseconds(times->min), milliseconds(times->median), milliseconds(times->p95),
                         milliseconds(times->max));
    else
        text += QStringLiteral("response time ms: -\n");
    const unsigned judged = statistics.judged();
    text += QStringLiteral("reply rate: %1 good replies/s over %2 s")
                .arg(statistics.replyRate(elapsed), 0, 'f', 2)
                .arg(std::chrono::duration<double>(elapsed).count(), 0, 'f', 1);
    // The test prevents a division by zero when no reply has been judged. With 8 good of 10 judged
    // the text is "80.0 %"; 100.0 keeps the arithmetic in floating point.
    if (judged > 0)
        text += QStringLiteral(" (%1 % of replies good)").arg(100.0 * statistics.good() / judged, 0, 'f', 1);
    return text + u'\n';
}

void printText(std::FILE* stream, const QString& text)
{
    // The length must come from the encoded bytes, because a Cyrillic letter is one QChar but two
    // bytes in UTF-8.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}
