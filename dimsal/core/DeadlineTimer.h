#pragma once

#include <QObject>

#include <chrono>
#include <memory>

class QSocketNotifier;
class QTimer;

// A one-shot timer aimed at a moment of the steady clock, to the microsecond: a Linux timerfd on
// CLOCK_MONOTONIC with an absolute expiry, watched by the event loop. A QTimer counts whole
// milliseconds from when it is started, so a tick aimed at a grid is late by up to a millisecond
// and by how long its own handler ran; this one fires at the moment itself. Where no timerfd can
// be made, a precise QTimer rounded up to the millisecond stands in (late by < 1 ms, never early).
class DeadlineTimer : public QObject {
    Q_OBJECT

public:
    using Time = std::chrono::steady_clock::time_point;

    explicit DeadlineTimer(QObject* parent = nullptr);
    ~DeadlineTimer() override;

    // Fires timeout() once at `deadline`, or at once when it has passed; a later call moves it.
    void startAt(Time deadline);
    void stop();
    bool isActive() const { return active_; }
    Time deadline() const { return deadline_; }

signals:
    void timeout();

private:
    void fire();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> fallback_;
    bool active_ = false;
    Time deadline_{};
};
