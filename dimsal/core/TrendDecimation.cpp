/*
 * Thins a time-ordered curve to at most four points per pixel column. Two binary searches cut out
 * the span, and if its non-NaN points fit the column count they are copied unchanged. Otherwise
 * one pass maps each point to a column, tracks four indices for the column in progress, and writes
 * them out when the column changes and once more after the loop.
 */
#include "TrendDecimation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Point = TrendSeries::Point;

// The column of time `t` in [fromMs, toMs]; the last instant belongs to the last column. Counted
// in unsigned 128 bits, so any span of 64-bit times maps without overflow.
int columnOf(std::int64_t t, std::int64_t fromMs, std::int64_t toMs, int columns)
{
    const auto span = static_cast<std::uint64_t>(toMs) - static_cast<std::uint64_t>(fromMs);
    if (span == 0)
        return 0;
    const auto offset = static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(fromMs);
    // With a span of 0 to 100 ms and 10 columns, 99 ms gives 99 * 10 / 100 = 9; 100 ms gives 10,
    // which the next line pulls back to 9.
    const auto column = static_cast<unsigned __int128>(offset) * static_cast<unsigned>(columns) / span;
    return static_cast<int>(std::min<unsigned __int128>(column, static_cast<unsigned>(columns - 1)));
}

}  // namespace

std::vector<Point> trendPointsToDraw(std::span<const Point> points, std::int64_t fromMs, std::int64_t toMs, int columns)
{
    std::vector<Point> drawn;
    if (fromMs > toMs)
        return drawn;
    columns = std::max(columns, 1);
    const auto begin = std::lower_bound(points.begin(), points.end(), fromMs,
                                        [](const Point& p, std::int64_t t) { return p.timeMs < t; });
    const auto end =
        std::upper_bound(begin, points.end(), toMs, [](std::int64_t t, const Point& p) { return t < p.timeMs; });
    const std::span<const Point> shown(begin, end);
    const auto valued = [](const Point& p) { return !std::isnan(p.value); };
    const auto count = std::count_if(shown.begin(), shown.end(), valued);
    if (count <= columns) {
        drawn.reserve(static_cast<std::size_t>(count));
        std::copy_if(shown.begin(), shown.end(), std::back_inserter(drawn), valued);
        return drawn;
    }

    drawn.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, std::int64_t{4} * columns)));
    // One column at a time, as indices into `shown`: its first, lowest, highest and last point.
    int column = -1;
    std::array<std::size_t, 4> kept{};  // first, lowest, highest, last
    const auto flush = [&] {
        if (column < 0)
            return;
        // The lowest point may come after the highest, so sorting the indices restores time order.
        // A column with one point holds the same index four times, and unique leaves one.
        std::sort(kept.begin(), kept.end());
        const auto last = std::unique(kept.begin(), kept.end());
        for (auto i = kept.begin(); i != last; ++i)
            drawn.push_back(shown[*i]);
    };
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Point& p = shown[i];
        if (!valued(p))
            continue;
        const int c = columnOf(p.timeMs, fromMs, toMs, columns);
        if (c != column) {
            flush();
            column = c;
            kept = {i, i, i, i};
            continue;
        }
        // Strict comparisons keep the earliest of equal lows or highs.
        if (p.value < shown[kept[1]].value)
            kept[1] = i;
        if (p.value > shown[kept[2]].value)
            kept[2] = i;
        kept[3] = i;
    }
    flush();
    return drawn;
}
