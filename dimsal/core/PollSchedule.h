#pragma once

#include <chrono>

// When the poll ticks fall: on a fixed grid, start + k·period, so that the rate is the period's
// exactly however long each tick takes and however late its timer fires.
//
// A tick judges the reply to the request sent at the tick before it, and sends the next request.
// The transducer must always get the whole period less what the tick itself took (counted from
// the moment the tick was due) to answer: the next deadline is never before the current one plus
// the period. A tick that comes so late that its slot is gone (a stalled event loop: later than
// a tenth of the period) gives up the slots it missed instead of catching up with a burst of
// ticks: the next deadline is the first grid point at least a period after the late tick.
class PollSchedule {
public:
    // Moments of the steady clock, as Clock::steadyNow gives them.
    using Time = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // The first request went out at `now`: the first tick is due a period later.
    void start(Time now, Duration period);
    // The tick due at deadline() runs at `fired`: moves deadline() to the next tick's.
    void tickFired(Time fired);

    Time deadline() const { return deadline_; }
    Duration period() const { return period_; }
    // Slots given up by late ticks since the start.
    long skippedSlots() const { return skipped_; }
    // How late a tick may fire and still keep the next slot.
    Duration lateness() const { return period_ / 10; }

private:
    Time deadline_{};
    Duration period_{};
    long skipped_ = 0;
};
