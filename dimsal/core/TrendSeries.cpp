#include "TrendSeries.h"

#include <algorithm>

TrendSeries::TrendSeries(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 4))
{
    points_.reserve(capacity_);
}

void TrendSeries::append(std::int64_t timeMs, double value)
{
    if (points_.size() >= capacity_)
        thin();
    points_.push_back({timeMs, value});
    ++appended_;
}

void TrendSeries::thin()
{
    // Every other point of the older half goes; the first one stays, so the curve still starts
    // where it started.
    const std::size_t half = points_.size() / 2;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < half; i += 2)
        points_[kept++] = points_[i];
    const auto tail = points_.begin() + static_cast<std::ptrdiff_t>(half);
    std::move(tail, points_.end(), points_.begin() + static_cast<std::ptrdiff_t>(kept));
    points_.resize(kept + (points_.size() - half));
}
