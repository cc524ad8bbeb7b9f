// A trend's points stay within their bound over any number of replies: the newest half keeps
// every point, the oldest point stays, and time keeps its order.
#include "TrendSeries.h"

#include <gtest/gtest.h>

namespace {

TEST(TrendSeriesTest, BelowTheBoundEveryPointIsKept)
{
    TrendSeries s(8);
    for (int i = 0; i < 8; ++i)
        s.append(i, i * 0.5);
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s.points()[7].timeMs, 7);
    EXPECT_DOUBLE_EQ(s.points()[7].value, 3.5);
}

TEST(TrendSeriesTest, ADayAtTheShortestPeriodStaysWithinTheBound)
{
    // 100 ms for 24 hours.
    TrendSeries s;
    constexpr std::int64_t kPolls = 24 * 3600 * 10;
    for (std::int64_t i = 0; i < kPolls; ++i) {
        s.append(i * 100, static_cast<double>(i));
        ASSERT_LE(s.size(), s.capacity());
    }
    EXPECT_EQ(s.appended(), static_cast<std::size_t>(kPolls));
    EXPECT_EQ(s.points().front().timeMs, 0);
    EXPECT_EQ(s.points().back().timeMs, (kPolls - 1) * 100);
    EXPECT_GE(s.size(), s.capacity() / 2);
    for (std::size_t i = 1; i < s.size(); ++i)
        ASSERT_LT(s.points()[i - 1].timeMs, s.points()[i].timeMs) << i;
    // The newest stretch is whole: its last quarter of the bound has every reply.
    const std::size_t tail = s.capacity() / 4;
    for (std::size_t i = s.size() - tail; i < s.size(); ++i)
        ASSERT_EQ(s.points()[i].timeMs - s.points()[i - 1].timeMs, 100) << i;
}

}  // namespace
