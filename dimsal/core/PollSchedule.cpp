#include "PollSchedule.h"

void PollSchedule::start(Time now, Duration period)
{
    period_ = period > Duration::zero() ? period : Duration(1);
    deadline_ = now + period_;
    skipped_ = 0;
}

void PollSchedule::tickFired(Time fired)
{
    Time next = deadline_ + period_;
    // Late beyond the slack: the next slot on the grid that still leaves a whole period.
    const Time earliest = fired + period_ - lateness();
    if (next < earliest) {
        const auto missed = (earliest - next + period_ - Duration(1)) / period_;
        next += missed * period_;
        skipped_ += static_cast<long>(missed);
    }
    deadline_ = next;
}
