#pragma once

#include "Clock.h"

// A clock that stands still until a test moves it.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime local = QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30, 456)))
        : local_(std::move(local)) {}
    QDateTime localNow() const override { return local_; }
    QDateTime utcNow() const override { return local_.toUTC(); }
    // Moves with the local time, so that a test's advanceMs is also the time the line took.
    std::chrono::steady_clock::time_point steadyNow() const override
    {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(local_.toMSecsSinceEpoch()));
    }
    void set(const QDateTime& local) { local_ = local; }
    void advanceMs(qint64 ms) { local_ = local_.addMSecs(ms); }

private:
    QDateTime local_;
};
