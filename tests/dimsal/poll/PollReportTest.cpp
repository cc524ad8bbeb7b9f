/*
 * Checks the texts the poller prints: data rows, the closing summary and the live view. The
 * helpers build small fixed inputs, a verdict, a set of present columns and a text per value, and
 * the tests compare the formatted strings with literals. The statistics are filled by the same
 * counting calls in each test, so counters and formatting are checked together.
 */
#include "PollReport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

ReplyVerdict verdict(FrameVerdict kind, std::uint8_t exceptionCode = 0)
{
    ReplyVerdict v;
    v.kind = kind;
    v.exceptionCode = exceptionCode;
    return v;
}

// Ua, Ub and the frequency present: the three columns a row carries.
ParamPresent threeColumns()
{
    ParamPresent p{};
    p[0] = p[1] = p[kFrequencyIndex] = 1;
    return p;
}

// Each text carries its own index, so a value printed under the wrong column shows at once: F must
// read 26.500.
std::array<QString, kValueBoxCount> texts()
{
    std::array<QString, kValueBoxCount> t;
    for (int j = 0; j < kValueBoxCount; ++j)
        t[static_cast<std::size_t>(j)] = QString::number(j) + QStringLiteral(".500");
    return t;
}

}  // namespace

TEST(PollReport, RowsInTsvAndCsv)
{
    // A fixed offset of 3 * 3600 seconds gives +03:00 whatever the time zone of the machine, and
    // 42 ms must be padded to .042.
    const QDateTime at(QDate(2026, 12, 14), QTime(9, 5, 7, 42), Qt::OffsetFromUTC, 3 * 3600);
    EXPECT_EQ(isoTimeStamp(at), QStringLiteral("2026-12-14T09:05:07.042+03:00"));
    EXPECT_EQ(dataHeader(threeColumns(), PollOptions::Format::Tsv), QStringLiteral("time\tUa\tUb\tF\n"));
    EXPECT_EQ(dataHeader(threeColumns(), PollOptions::Format::Csv), QStringLiteral("time,Ua,Ub,F\n"));
    EXPECT_EQ(dataRow(at, threeColumns(), texts(), PollOptions::Format::Tsv),
              QStringLiteral("2026-12-14T09:05:07.042+03:00\t0.500\t1.500\t26.500\n"));
    EXPECT_EQ(dataRow(at, threeColumns(), texts(), PollOptions::Format::Csv),
              QStringLiteral("2026-12-14T09:05:07.042+03:00,0.500,1.500,26.500\n"));
}

TEST(PollReport, SummaryGivesEveryCounterAndTheResponseTimes)
{
    LineStatistics s;
    for (int i = 0; i < 8; ++i)
        s.countRequest();
    // The times are out of order, so the median 42 and the maximum 44 come out right only if the
    // report does not rely on arrival order.
    for (auto t : {40ms, 42ms, 41ms, 44ms, 43ms}) {
        s.countReply(verdict(FrameVerdict::Good));
        s.addResponseTime(t);
    }
    s.countReply(verdict(FrameVerdict::NoReply));
    s.countReply(verdict(FrameVerdict::Exception, 2));
    s.countReply(verdict(FrameVerdict::NoStop));
    // Eight replies were judged, five of them good: 5 / 8 is 62.5 %, and 5 over 4 s is 1.25 per
    // second. NoStop counts as malformed.
    EXPECT_EQ(summaryText(s, 4s), QStringLiteral("requests: 8\n"
                                                 "good replies: 5\n"
                                                 "no reply: 1\n"
                                                 "checksum errors: 0\n"
                                                 "exception replies: 1 (code 2: 1)\n"
                                                 "malformed replies: 1\n"
                                                 "response time ms: min 40.0 / median 42.0 / p95 44.0 / max 44.0\n"
                                                 "reply rate: 1.25 good replies/s over 4.0 s (62.5 % of replies good)\n"));

    // With nothing counted there is nothing to divide by: the times become a dash, the rate is
    // 0.00 and the percentage is left out.
    const LineStatistics none;
    const QString empty = summaryText(none, 0s);
    EXPECT_TRUE(empty.contains(QStringLiteral("response time ms: -\n")));
    EXPECT_TRUE(empty.contains(QStringLiteral("reply rate: 0.00 good replies/s over 0.0 s\n")));
}

TEST(PollReport, LiveViewStatusLineThenValuesFourToALine)
{
    LineStatistics s;
    s.countReply(verdict(FrameVerdict::Good));
    s.addResponseTime(45300us);
    // A failed reply raises the failed count but leaves the last response time at 45.3 ms.
    s.countReply(verdict(FrameVerdict::BadChecksum));
    ParamPresent five{};
    for (int j : {0, 1, 2, 3, 4})
        five[static_cast<std::size_t>(j)] = 1;
    // 3723 s is 3600 + 2 * 60 + 3, shown as 01:02:03. Five values at four to a line push the
    // fifth, Ia, onto a second line.
    const QStringList lines = liveView(3723s, s, five, texts()).split(u'\n');
    ASSERT_EQ(lines.size(), 4);  // status, four values, one value, and the empty rest after the last line feed
    EXPECT_EQ(lines[0], QStringLiteral("elapsed 01:02:03  good 1  failed 1  last response 45.3 ms"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Ua        0.500   Ub ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Ia ")));
    EXPECT_TRUE(lines[3].isEmpty());
}
