#pragma once

#include "TrendSeries.h"

#include <cstdint>
#include <span>
#include <vector>

// The points of one trend curve worth drawing on a plot `columns` pixels wide spanning
// [fromMs, toMs] (the time axis). More points than columns would only be drawn over each other, so
// then each column keeps its first, lowest, highest and last point, in time order and each once: a
// spike is never lost, the line runs on from column to column, and the lowest and highest drawn
// are those of all the points. `points` are in time order; those outside the span and NaN values
// (no reading) are left out, the others are drawn as they are when they do not outnumber the
// columns. Fewer than one column counts as one.
std::vector<TrendSeries::Point> trendPointsToDraw(std::span<const TrendSeries::Point> points, std::int64_t fromMs,
                                                  std::int64_t toMs, int columns);
