#include "LineStatistics.h"

#include <algorithm>
#include <limits>

void LineStatistics::reset()
{
    *this = LineStatistics{};
}

void LineStatistics::countReply(const ReplyVerdict& verdict)
{
    switch (countedAs(verdict.kind)) {
    case ReplyCount::Good:
        ++good_;
        break;
    case ReplyCount::NoReply:
        ++noReply_;
        break;
    case ReplyCount::BadChecksum:
        ++badChecksum_;
        break;
    case ReplyCount::Exception:
        // A code seen for the first time starts at 0 in the map, so only codes that occurred have
        // an entry.
        ++exceptions_[verdict.exceptionCode];
        break;
    case ReplyCount::Malformed:
        ++malformed_;
        break;
    }
}

void LineStatistics::addResponseTime(Micros time)
{
    const auto micros = std::clamp<Micros::rep>(time.count(), 0, std::numeric_limits<std::uint32_t>::max());
    const auto value = static_cast<std::uint32_t>(micros);
    const auto at = std::lower_bound(timeCounts_.begin(), timeCounts_.end(), value,
                                     [](const TimeCount& c, std::uint32_t v) { return c.micros < v; });
    if (at != timeCounts_.end() && at->micros == value)
        ++at->replies;
    else
        timeCounts_.insert(at, TimeCount{value, 1});
    ++timedReplies_;
    lastMicros_ = value;
}

unsigned LineStatistics::exceptionTotal() const
{
    unsigned total = 0;
    for (const auto& [code, count] : exceptions_)
        total += count;
    return total;
}

std::optional<LineStatistics::ResponseTimes> LineStatistics::responseTimes() const
{
    if (timeCounts_.empty())
        return std::nullopt;
    const std::size_t n = timedReplies_;
    ResponseTimes t;
    t.count = n;
    t.min = Micros(timeCounts_.front().micros);
    t.max = Micros(timeCounts_.back().micros);
    t.median = n % 2 ? Micros(timeAtRank(n / 2))
                     : Micros((static_cast<std::uint64_t>(timeAtRank(n / 2 - 1)) + timeAtRank(n / 2)) / 2);
    // Nearest rank: ceil(0.95 n), counted from 1.
    const std::size_t rank = (95 * n + 99) / 100;
    t.p95 = Micros(timeAtRank(std::max<std::size_t>(rank, 1) - 1));
    return t;
}

std::uint32_t LineStatistics::timeAtRank(std::size_t k) const
{
    // Walked from the nearer end: the 95 % rank is a short walk from the top.
    std::uint64_t passed = 0;
    if (k < timedReplies_ / 2) {
        for (const TimeCount& c : timeCounts_) {
            passed += c.replies;
            if (k < passed)
                return c.micros;
        }
    } else {
        const std::size_t fromTop = timedReplies_ - 1 - k;
        for (auto c = timeCounts_.rbegin(); c != timeCounts_.rend(); ++c) {
            passed += c->replies;
            if (fromTop < passed)
                return c->micros;
        }
    }
    return timeCounts_.back().micros;
}

std::optional<LineStatistics::Micros> LineStatistics::lastResponseTime() const
{
    if (!lastMicros_)
        return std::nullopt;
    return Micros(*lastMicros_);
}

double LineStatistics::replyRate(std::chrono::steady_clock::duration elapsed) const
{
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return seconds > 0 ? good_ / seconds : 0.0;
}

LineStatistics::Figures LineStatistics::figures() const
{
    // Filled by position: the order must follow the fields of Figures, where exceptionTotal stands
    // before malformed. A swap of two counts would still compile.
    return Figures{requests_, good_, noReply_, badChecksum_, exceptionTotal(), malformed_, responseTimes()};
}
