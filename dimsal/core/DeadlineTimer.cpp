#include "DeadlineTimer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

DeadlineTimer::DeadlineTimer(QObject* parent) : QObject(parent)
{
    // steady_clock is CLOCK_MONOTONIC on Linux, so its time points are the timerfd's.
    static_assert(std::chrono::steady_clock::is_steady);
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        // Watched all along: a disarmed or re-armed timerfd is not readable until its next expiry,
        // and every change of the event loop's watch list wakes the loop once more.
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            if (read(fd_, &expirations, sizeof expirations) < 0 && errno == EAGAIN)
                return;  // disarmed or moved since the event loop saw it
            fire();
        });
    } else {
        fallback_ = std::make_unique<QTimer>();
        fallback_->setSingleShot(true);
        fallback_->setTimerType(Qt::PreciseTimer);
        connect(fallback_.get(), &QTimer::timeout, this, [this] { fire(); });
    }
}

DeadlineTimer::~DeadlineTimer()
{
    // The notifier goes first, so that it never watches a descriptor number that is closed or
    // reused.
    notifier_.reset();
    if (fd_ >= 0)
        close(fd_);
}

void DeadlineTimer::startAt(Time deadline)
{
    deadline_ = deadline;
    active_ = true;
    if (fd_ < 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        fallback_->start(std::max(left, std::chrono::milliseconds(0)));
        return;
    }
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    itimerspec expiry{};
    // A zero expiry would disarm the timer: a moment at or before the clock's origin is "now".
    expiry.it_value.tv_sec = sinceEpoch > 0 ? static_cast<time_t>(sinceEpoch / 1000000000) : 0;
    expiry.it_value.tv_nsec = sinceEpoch > 0 ? static_cast<long>(sinceEpoch % 1000000000) : 1;
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &expiry, nullptr);
}

void DeadlineTimer::stop()
{
    active_ = false;
    if (fd_ < 0) {
        fallback_->stop();
        return;
    }
    const itimerspec disarm{};
    timerfd_settime(fd_, 0, &disarm, nullptr);
}

void DeadlineTimer::fire()
{
    active_ = false;
    emit timeout();
}
