#pragma once

#include "PollSession.h"

// For tests and the poll-cycle harness only: what the session's timers and the port's notifier
// would do, done at once, so that a test decides when a tick comes instead of sleeping for it.
class PollSessionSeam {
public:
    explicit PollSessionSeam(PollSession& session) : session_(session) { }

    void fireTick() { session_.onPollTick(); }
    void fireCountdown() { session_.recording_.onCountdownTick(); }
    void fireReopen() { session_.line_.onReopenTick(); }
    void bytesArrived() { session_.watch_.onBytesArrived(); }
    // The deadline of a turn's exchange, or the end of the silent interval before the next one.
    void fireExchangeTimer() { session_.onExchangeTimer(); }

    // Bytes of the reply in flight: taken in by the watch, or still queued on the port.
    std::size_t bytesWaiting() { return session_.watch_.arrived_.size() + session_.line_.port().queuedBytes(); }

    DeadlineTimer& pollTimer() { return session_.pollTimer_; }
    bool countdownActive() const { return session_.recording_.isCounting(); }
    const QTimer& countdown() const { return session_.recording_.countdown_; }
    const PollSchedule& schedule() const { return session_.schedule_; }
    // When the next tick is due (the poll timer is aimed at it).
    PollSchedule::Time tickDeadline() const { return session_.schedule_.deadline(); }

private:
    PollSession& session_;
};
