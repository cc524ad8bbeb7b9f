/*
 * Checks how judged replies become counters, traffic records and timing figures. One table fixes
 * which counter a verdict belongs to, and a LineStatistics object is then fed requests, verdicts
 * and response times and asked for its totals. The timing figures are tested twice: on short lists
 * with answers worked out by hand, and on a long generated run against a plain sorted vector. Each
 * test builds its own objects, so the tests share no state and can run in any order.
 */
#include "LineStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

// Which counter each verdict goes into.
TEST(LineStatistics, EveryVerdictHasItsCounter)
{
    // The loop checks just the rows listed, so a new FrameVerdict value needs its own row here.
    const std::vector<std::pair<FrameVerdict, ReplyCount>> cases = {
        {FrameVerdict::Good, ReplyCount::Good},
        {FrameVerdict::WrongAddress, ReplyCount::Good},  // the monitor takes its values
        {FrameVerdict::NoReply, ReplyCount::NoReply},
        {FrameVerdict::BadChecksum, ReplyCount::BadChecksum},
        {FrameVerdict::Exception, ReplyCount::Exception},
        {FrameVerdict::TooShort, ReplyCount::Malformed},
        {FrameVerdict::TrailingBytes, ReplyCount::Malformed},
        {FrameVerdict::NoStart, ReplyCount::Malformed},
        {FrameVerdict::NoStop, ReplyCount::Malformed},
        {FrameVerdict::EchoDiffers, ReplyCount::Malformed},
        {FrameVerdict::UnexpectedFunction, ReplyCount::Malformed},
    };
    for (const auto& [verdict, count] : cases)
        EXPECT_EQ(countedAs(verdict), count) << static_cast<int>(verdict);
}

// The traffic record of a reply carries its verdict as it was judged.
TEST(LineStatistics, ReplyRecordIsTakenFromTheVerdict)
{
    ReplyVerdict verdict;
    verdict.kind = FrameVerdict::BadChecksum;
    verdict.address = 1;
    verdict.expectedAddress = 1;
    verdict.expectedChecksum = "F4";
    verdict.receivedChecksum = "00";
    // These bytes contain neither F4 nor 00, so the checksum texts in the record can only have
    // come from the verdict.
    const Bytes bytes{':', '0', '1', '\r', '\n'};
    const FrameRecord record = replyRecord(bytes, verdict, false, 1234);
    EXPECT_EQ(record.direction, FrameDirection::Received);
    EXPECT_EQ(record.timeMs, 1234);
    EXPECT_EQ(record.bytes, bytes);
    EXPECT_EQ(record.verdict, FrameVerdict::BadChecksum);
    EXPECT_EQ(record.expectedChecksum, "F4");
    EXPECT_EQ(record.receivedChecksum, "00");
    EXPECT_TRUE(record.isBad());
}

// Sets the kind and the exception code, leaving the other fields at their defaults; the code
// matters only to the tests that count exceptions.
ReplyVerdict verdictOf(FrameVerdict kind, std::uint8_t exceptionCode = 0)
{
    ReplyVerdict verdict;
    verdict.kind = kind;
    verdict.exceptionCode = exceptionCode;
    return verdict;
}

TEST(LineStatistics, CountsEachOutcomeInItsOwnCounter)
{
    LineStatistics s;
    // Requests are counted by their own call, apart from the replies; seven of them match the
    // seven verdicts below.
    for (int i = 0; i < 7; ++i)
        s.countRequest();
    s.countReply(verdictOf(FrameVerdict::Good));
    s.countReply(verdictOf(FrameVerdict::NoReply));
    s.countReply(verdictOf(FrameVerdict::BadChecksum));
    s.countReply(verdictOf(FrameVerdict::NoStop));
    s.countReply(verdictOf(FrameVerdict::Exception, 2));
    s.countReply(verdictOf(FrameVerdict::Exception, 2));
    s.countReply(verdictOf(FrameVerdict::Exception, 4));
    EXPECT_EQ(s.requests(), 7u);
    EXPECT_EQ(s.good(), 1u);
    EXPECT_EQ(s.noReply(), 1u);
    EXPECT_EQ(s.badChecksum(), 1u);
    EXPECT_EQ(s.malformed(), 1u);
    // Exceptions are kept per code: code 2 came twice and code 4 once.
    EXPECT_EQ(s.exceptions(), (std::map<std::uint8_t, unsigned>{{2, 2}, {4, 1}}));
    // Everything but the one good reply is a failure: 1 without reply, 1 bad checksum, 1 malformed
    // and 3 exceptions make 6.
    EXPECT_EQ(s.failures(), 6u);
    EXPECT_EQ(s.judged(), 7u);
    s.reset();
    EXPECT_EQ(s.judged(), 0u);
    EXPECT_EQ(s.requests(), 0u);
    // With no times recorded the result is empty, not a set of zeros.
    EXPECT_FALSE(s.responseTimes());
}

TEST(LineStatistics, ResponseTimeFigures)
{
    struct Case {
        const char* what;
        std::vector<LineStatistics::Micros> times;
        LineStatistics::Micros min, median, p95, max;
    };
    std::vector<LineStatistics::Micros> hundred;
    // Added from longest to shortest, so the figures cannot lean on the order of arrival.
    for (int i = 100; i >= 1; --i)
        hundred.push_back(LineStatistics::Micros(i * 1000));
    // The 95th percentile is the value at rank 95n/100 rounded up, so below 20 times it equals the
    // maximum. For 1 to 100 ms it is the 95th value, 95 ms, while the median is the mean of 50 and
    // 51 ms.
    const std::vector<Case> cases = {
        {"one", {40ms}, 40ms, 40ms, 40ms, 40ms},
        {"odd count, unsorted", {30ms, 10ms, 20ms}, 10ms, 20ms, 30ms, 30ms},
        {"even count: mean of the middle two", {10ms, 40ms, 20ms, 30ms}, 10ms, 25ms, 40ms, 40ms},
        {"nearest rank of 100", hundred, 1ms, 50500us, 95ms, 100ms},
        {"a negative time counts as zero", {-3ms, 5ms}, 0ms, 2500us, 5ms, 5ms},
        {"repeated times", {5ms, 9ms, 5ms, 5ms}, 5ms, 5ms, 9ms, 9ms},
        {"the middle two on different times", {8ms, 2ms, 8ms, 2ms}, 2ms, 5ms, 8ms, 8ms},
    };
    for (const Case& c : cases) {
        LineStatistics s;
        for (auto t : c.times)
            s.addResponseTime(t);
        const auto r = s.responseTimes();
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->min, c.min) << c.what;
        EXPECT_EQ(r->median, c.median) << c.what;
        EXPECT_EQ(r->p95, c.p95) << c.what;
        EXPECT_EQ(r->max, c.max) << c.what;
        EXPECT_EQ(r->count, c.times.size()) << c.what;
        // The last time is the latest one added, not the largest: 30, 10, 20 ms gives 20 ms.
        EXPECT_EQ(s.lastResponseTime(), std::max(c.times.back(), LineStatistics::Micros(0))) << c.what;
    }
}

// A long run of times drawn from a narrow spread, as a line gives them, against every time kept and
// sorted: the figures agree at each step.
TEST(LineStatistics, ResponseTimeFiguresAgreeWithAllTimesSorted)
{
    LineStatistics s;
    std::vector<std::int64_t> all;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same sequence on
        // every run, so a failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        const std::int64_t micros = 20000 + (seed >> 8) % 1500 - (i % 97 == 0 ? 25000 : 0);
        s.addResponseTime(LineStatistics::Micros(micros));
        // Inserting after any equal values keeps the vector sorted, so a rank is simply an index
        // below.
        all.insert(std::upper_bound(all.begin(), all.end(), std::max<std::int64_t>(micros, 0)),
                   std::max<std::int64_t>(micros, 0));
        // Since 7 is odd, the checked sizes alternate between odd and even (1, 8, 15, 22), which
        // exercises both forms of the median.
        if (i % 7 != 0)
            continue;
        const std::size_t n = all.size();
        const auto r = s.responseTimes();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->count, n);
        EXPECT_EQ(r->min.count(), all.front()) << i;
        EXPECT_EQ(r->max.count(), all.back()) << i;
        EXPECT_EQ(r->median.count(), n % 2 ? all[n / 2] : (all[n / 2 - 1] + all[n / 2]) / 2) << i;
        // Adding 99 before the division rounds the rank up: 22 times give 2189 / 100 = 21, which
        // is index 20.
        EXPECT_EQ(r->p95.count(), all[std::max<std::size_t>((95 * n + 99) / 100, 1) - 1]) << i;
    }
}

TEST(LineStatistics, ReplyRateOverTheRun)
{
    LineStatistics s;
    for (int i = 0; i < 10; ++i)
        s.countReply(verdictOf(FrameVerdict::Good));
    EXPECT_DOUBLE_EQ(s.replyRate(4s), 2.5);
    // A run of zero length gives a rate of zero even though ten replies were counted.
    EXPECT_EQ(s.replyRate(0s), 0.0);
}
