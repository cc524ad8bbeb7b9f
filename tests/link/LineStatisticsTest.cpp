#include "LineStatistics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

// How each judgement of the poll cycle is counted. A good reply of this plan is 23 bytes long.
TEST(LineStatistics, ClassifiesEveryJudgement)
{
    struct Case {
        const char* what;
        ReplyJudgement judgement;
        std::size_t received;
        std::optional<ReplyOutcome> outcome;
    };
    const std::vector<Case> cases = {
        {"good", {ReplyStatus::Ok, 0}, 23, ReplyOutcome::Good},
        {"silence", {ReplyStatus::Empty, 0}, 0, ReplyOutcome::NoReply},
        {"silence judged by the RTU parser", {ReplyStatus::BadChecksum, 0}, 0, ReplyOutcome::NoReply},
        {"silence judged by the ASCII parser", {ReplyStatus::NoStartByte, 0}, 0, ReplyOutcome::NoReply},
        {"whole frame, wrong checksum", {ReplyStatus::BadChecksum, 0}, 23, ReplyOutcome::BadChecksum},
        {"first part of a reply", {ReplyStatus::BadChecksum, 0}, 11, ReplyOutcome::Malformed},
        {"a byte before the reply", {ReplyStatus::BadChecksum, 0}, 24, ReplyOutcome::Malformed},
        {"too short", {ReplyStatus::Empty, 0}, 4, ReplyOutcome::Malformed},
        {"no start", {ReplyStatus::NoStartByte, 0}, 24, ReplyOutcome::Malformed},
        {"no end", {ReplyStatus::NoStopByte, 0}, 12, ReplyOutcome::Malformed},
        {"exception", {ReplyStatus::Exception, 2}, 11, ReplyOutcome::Exception},
        {"no configuration", {ReplyStatus::NoConfig, 0}, 23, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyReply(c.judgement, c.received, 23), c.outcome) << c.what;
}

TEST(LineStatistics, CountsEachOutcomeInItsOwnCounter)
{
    LineStatistics s;
    for (int i = 0; i < 7; ++i)
        s.countRequest();
    s.countReply(ReplyOutcome::Good);
    s.countReply(ReplyOutcome::NoReply);
    s.countReply(ReplyOutcome::BadChecksum);
    s.countReply(ReplyOutcome::Malformed);
    s.countReply(ReplyOutcome::Exception, 2);
    s.countReply(ReplyOutcome::Exception, 2);
    s.countReply(ReplyOutcome::Exception, 4);
    EXPECT_EQ(s.requests(), 7u);
    EXPECT_EQ(s.good(), 1u);
    EXPECT_EQ(s.noReply(), 1u);
    EXPECT_EQ(s.badChecksum(), 1u);
    EXPECT_EQ(s.malformed(), 1u);
    EXPECT_EQ(s.exceptions(), (std::map<std::uint8_t, unsigned>{{2, 2}, {4, 1}}));
    EXPECT_EQ(s.failures(), 6u);
    EXPECT_EQ(s.judged(), 7u);
    s.reset();
    EXPECT_EQ(s.judged(), 0u);
    EXPECT_EQ(s.requests(), 0u);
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
    for (int i = 100; i >= 1; --i)
        hundred.push_back(LineStatistics::Micros(i * 1000));
    const std::vector<Case> cases = {
        {"one", {40ms}, 40ms, 40ms, 40ms, 40ms},
        {"odd count, unsorted", {30ms, 10ms, 20ms}, 10ms, 20ms, 30ms, 30ms},
        {"even count: mean of the middle two", {10ms, 40ms, 20ms, 30ms}, 10ms, 25ms, 40ms, 40ms},
        {"nearest rank of 100", hundred, 1ms, 50500us, 95ms, 100ms},
        {"a negative time counts as zero", {-3ms, 5ms}, 0ms, 2500us, 5ms, 5ms},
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
        EXPECT_EQ(s.lastResponseTime(), std::max(c.times.back(), LineStatistics::Micros(0))) << c.what;
    }
}

TEST(LineStatistics, ReplyRateOverTheRun)
{
    LineStatistics s;
    for (int i = 0; i < 10; ++i)
        s.countReply(ReplyOutcome::Good);
    EXPECT_DOUBLE_EQ(s.replyRate(4s), 2.5);
    EXPECT_EQ(s.replyRate(0s), 0.0);
}
