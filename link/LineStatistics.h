#pragma once

#include "ReplyVerdict.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// What the line did over one run: every request and how its reply was judged, and the response
// time of each good reply where the program measures it. Both programs and their traffic views
// show these figures. Exact figures: every response time counts, kept as how many replies took each
// distinct microsecond, so a run of weeks holds no more than the spread of its times does (a line's
// replies fall on some thousands of distinct values) and a reply costs the same at any hour.
class LineStatistics {
public:
    using Micros = std::chrono::microseconds;

    struct ResponseTimes {
        Micros min{0};
        Micros median{0};
        Micros p95{0};
        Micros max{0};
        std::size_t count = 0;
    };

    // The counts and the response-time summary: what a view shows, small enough to hand to
    // another thread at every reply (the times themselves grow with the run).
    struct Figures {
        unsigned requests = 0;
        unsigned good = 0;
        unsigned noReply = 0;
        unsigned badChecksum = 0;
        unsigned exceptionTotal = 0;
        unsigned malformed = 0;
        std::optional<ResponseTimes> responseTimes;
    };

    void reset();
    void countRequest() { ++requests_; }
    void countReply(const ReplyVerdict& verdict);
    // A good reply's time from the end of the request on the wire to its last byte; a negative
    // time (the reply's last byte came before the request could have left) counts as zero.
    void addResponseTime(Micros time);

    unsigned requests() const { return requests_; }
    unsigned good() const { return good_; }
    unsigned noReply() const { return noReply_; }
    unsigned badChecksum() const { return badChecksum_; }
    unsigned malformed() const { return malformed_; }
    // Exception replies by exception code.
    const std::map<std::uint8_t, unsigned>& exceptions() const { return exceptions_; }
    unsigned exceptionTotal() const;
    unsigned failures() const { return noReply_ + badChecksum_ + malformed_ + exceptionTotal(); }
    // Requests whose reply has been judged (the last one may still be on its way).
    unsigned judged() const { return good_ + failures(); }

    // Nothing before the first good reply. The median of an even count is the mean of the two
    // middle times; p95 is the nearest rank (the smallest time at least 95 % of them do not exceed).
    std::optional<ResponseTimes> responseTimes() const;
    Figures figures() const;
    // The response time of the latest good reply.
    std::optional<Micros> lastResponseTime() const;
    // Good replies per second over `elapsed`; 0 for a run of no length.
    double replyRate(std::chrono::steady_clock::duration elapsed) const;

private:
    unsigned requests_ = 0;
    unsigned good_ = 0;
    unsigned noReply_ = 0;
    unsigned badChecksum_ = 0;
    unsigned malformed_ = 0;
    std::map<std::uint8_t, unsigned> exceptions_;
    // The distinct times in rising order, each with how many replies took it: the views ask for
    // the percentiles at every reply, which then walks the distinct times rather than sorting all.
    struct TimeCount {
        std::uint32_t micros;
        std::uint64_t replies;
    };
    std::vector<TimeCount> timeCounts_;
    std::size_t timedReplies_ = 0;
    // The time at 0-based rank `k` of all the times in order.
    std::uint32_t timeAtRank(std::size_t k) const;
    std::optional<std::uint32_t> lastMicros_;
};
