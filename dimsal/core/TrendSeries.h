#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One parameter's points over time for the trend, bounded: once it holds `capacity` points the
// older half is thinned to every other point, so the newest stretch keeps every reply and a day
// of polling at the shortest period stays within `capacity` points (the oldest ever sparser).
class TrendSeries {
public:
    struct Point {
        std::int64_t timeMs;
        double value;
    };
    static constexpr std::size_t kCapacity = 20000;

    explicit TrendSeries(std::size_t capacity = kCapacity);

    void append(std::int64_t timeMs, double value);
    void clear() { points_.clear(); }
    const std::vector<Point>& points() const { return points_; }
    std::size_t size() const { return points_.size(); }
    std::size_t capacity() const { return capacity_; }
    // Points ever appended, thinned ones included.
    std::size_t appended() const { return appended_; }

private:
    void thin();

    std::size_t capacity_;
    std::size_t appended_ = 0;
    std::vector<Point> points_;
};
