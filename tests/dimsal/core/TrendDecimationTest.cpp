// What of a trend curve is drawn: every point while they do not outnumber the plot's columns;
// beyond that each column's first, lowest, highest and last point, in time order, so spikes stay
// and the line stays whole. Points outside the span and NaN values are never drawn.
#include "TrendDecimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Point = TrendSeries::Point;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Points at 0, 1, 2, ... ms with the given values.
std::vector<Point> everyMs(const std::vector<double>& values)
{
    std::vector<Point> points;
    for (std::size_t i = 0; i < values.size(); ++i)
        points.push_back({static_cast<std::int64_t>(i), values[i]});
    return points;
}

TEST(TrendDecimation, EachColumnKeepsItsFirstLowestHighestAndLastInTimeOrder)
{
    struct Case {
        const char* what;
        std::vector<Point> points;
        std::int64_t fromMs;
        std::int64_t toMs;
        int columns;
        std::vector<Point> drawn;
    };
    const std::vector<Case> cases = {
        // Bunched into one column, where reducing would drop the second 1.
        {"fewer points than columns: all, unchanged", everyMs({3, 1, 4, 1, 5}), 0, 100, 10,
         everyMs({3, 1, 4, 1, 5})},
        {"as many points as columns: all, unchanged", everyMs({3, 1, 4, 1, 5}), 0, 100, 5, everyMs({3, 1, 4, 1, 5})},
        {"spread over the columns: all, unchanged", {{0, 1.5}, {40, -2}, {90, 7}}, 0, 100, 10,
         {{0, 1.5}, {40, -2}, {90, 7}}},
        {"a spike inside a column survives", everyMs({1, 1, 9, 1, 1, 2, 2, 2, -5, 2}), 0, 9, 2,
         {{0, 1}, {2, 9}, {4, 1}, {5, 2}, {8, -5}, {9, 2}}},
        {"first and last kept around the extremes, in either order", everyMs({5, 9, 7, 0, 4, 5, 0, 2, 9, 4}), 0, 9,
         2, {{0, 5}, {1, 9}, {3, 0}, {4, 4}, {5, 5}, {6, 0}, {8, 9}, {9, 4}}},
        {"one column: the first, lowest, highest and last of all", everyMs({3, 1, 4, 1, 5, 9, 2, 6, 5, 3}), 0, 9, 1,
         {{0, 3}, {1, 1}, {5, 9}, {9, 3}}},
        {"no column counts as one", everyMs({3, 1, 4, 1, 5, 9, 2, 6, 5, 3}), 0, 9, 0,
         {{0, 3}, {1, 1}, {5, 9}, {9, 3}}},
        {"the last instant belongs to the last column", everyMs({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 0, 10, 2,
         {{0, 0}, {4, 4}, {5, 5}, {10, 10}}},
        {"NaN is skipped among few points", {{0, 1}, {1, kNaN}, {2, 3}}, 0, 10, 10, {{0, 1}, {2, 3}}},
        {"NaN is never a column's first, lowest, highest or last", everyMs({kNaN, 3, kNaN, 7, 1, kNaN}), 0, 5, 1,
         {{1, 3}, {3, 7}, {4, 1}}},
        {"only NaN: nothing", everyMs({kNaN, kNaN, kNaN}), 0, 2, 1, {}},
        {"no points: nothing", {}, 0, 100, 10, {}},
        {"a span after the points: nothing", everyMs({1, 2, 3}), 20, 30, 10, {}},
        {"a span before the points: nothing", {{100, 1}, {200, 2}}, 0, 99, 10, {}},
        {"a span ending before it starts: nothing", everyMs({1, 2, 3}), 2, 1, 10, {}},
        {"points outside the span are left out", everyMs({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}), 3, 6, 10,
         {{3, 6}, {4, 5}, {5, 4}, {6, 3}}},
        {"the span's ends are inside it", everyMs({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}), 3, 6, 1, {{3, 6}, {6, 3}}},
        {"one instant: its points as one column", {{5, 2}, {5, 7}, {5, 4}, {5, 1}, {5, 3}}, 5, 5, 3,
         {{5, 2}, {5, 7}, {5, 1}, {5, 3}}},
        {"times at the ends of 64 bits",
         {{kMin, 0}, {kMin + 1, 9}, {kMin + 2, 5}, {kMin + 3, 1}, {kMin + 4, 4}, {kMax - 1, 2}, {kMax, 8}}, kMin, kMax,
         2, {{kMin, 0}, {kMin + 1, 9}, {kMin + 4, 4}, {kMax - 1, 2}, {kMax, 8}}},
    };
    for (const Case& c : cases) {
        const std::vector<Point> drawn = trendPointsToDraw(c.points, c.fromMs, c.toMs, c.columns);
        ASSERT_EQ(drawn.size(), c.drawn.size()) << c.what;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].timeMs, c.drawn[i].timeMs) << c.what << ", point " << i;
            EXPECT_EQ(drawn[i].value, c.drawn[i].value) << c.what << ", point " << i;
        }
    }
}

// A full series over a plot of a few hundred pixels: at most four points a column, each column's
// lowest and highest among them, so the value axis taken from what is drawn is that of all points.
TEST(TrendDecimation, AFullSeriesFitsThePlotAndKeepsItsRange)
{
    TrendSeries s;
    for (std::size_t i = 0; i < s.capacity(); ++i) {
        const double v = std::sin(static_cast<double>(i) * 0.01) + (i == 12345 ? 50.0 : 0.0) - (i == 777 ? 50.0 : 0.0);
        s.append(static_cast<std::int64_t>(i) * 180, i % 1000 == 500 ? kNaN : v);
    }
    const std::int64_t from = s.points().front().timeMs;
    const std::int64_t to = s.points().back().timeMs;
    constexpr int kColumns = 700;
    const std::vector<Point> drawn = trendPointsToDraw(s.points(), from, to, kColumns);
    EXPECT_LE(drawn.size(), std::size_t{4} * kColumns);
    EXPECT_GE(drawn.size(), std::size_t{2} * kColumns);
    double low = drawn.front().value;
    double high = drawn.front().value;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_FALSE(std::isnan(drawn[i].value)) << i;
        if (i > 0) {
            ASSERT_LT(drawn[i - 1].timeMs, drawn[i].timeMs) << i;
        }
        low = std::min(low, drawn[i].value);
        high = std::max(high, drawn[i].value);
    }
    EXPECT_EQ(drawn.front().timeMs, from);
    EXPECT_EQ(drawn.back().timeMs, to);
    EXPECT_EQ(low, s.points()[777].value);
    EXPECT_EQ(high, s.points()[12345].value);
}

}  // namespace
