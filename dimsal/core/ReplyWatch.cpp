#include "ReplyWatch.h"

#include "Clock.h"
#include "LinePort.h"
#include "ModbusMaster.h"

#include <QSocketNotifier>

#include <algorithm>

ReplyWatch::ReplyWatch(LinePort& port, Clock& clock, QObject* parent) : QObject(parent), port_(port), clock_(clock)
{
    connect(&quietPeriod_, &DeadlineTimer::timeout, this, [this] { onQuietOver(); });
}

ReplyWatch::~ReplyWatch()
{
    forget();
}

void ReplyWatch::expect(std::size_t requestBytes, std::size_t replyBytes, std::chrono::microseconds characterTime,
                        bool rtu)
{
    replyBytes_ = replyBytes;
    rtu_ = rtu;
    characterTime_ = characterTime;
    // Woken once the whole of a good reply is there: its last byte's arrival is what counts.
    port_.setReadThreshold(replyBytes);
    const auto now = clock_.steadyNow();
    requestEnd_ = now + characterTime * requestBytes;
    if (notifier_)
        notifier_->setEnabled(false);
    const auto quiet = characterTime * (requestBytes + replyBytes);
    if (quiet.count() > 0)
        quietPeriod_.startAt(now + quiet);
    else
        watchArrivals();
}

void ReplyWatch::onQuietOver()
{
    // The bytes still missing cannot all be there before they have crossed the wire: sleep that
    // long again rather than be woken at each of them. The last few are left to the watch, which
    // tells the moment the reply is whole.
    constexpr std::size_t kWatchedTail = 2;
    const std::size_t queued = port_.queuedBytes();
    const std::size_t missing = replyBytes_ > queued ? replyBytes_ - queued : 0;
    if (judgedAtTick_ && missing > kWatchedTail && characterTime_.count() > 0) {
        quietPeriod_.startAt(clock_.steadyNow() + characterTime_ * missing);
        return;
    }
    watchArrivals();
}

void ReplyWatch::watchArrivals()
{
    const int fd = port_.nativeHandle();
    if (!notifier_ || notifier_->socket() != fd) {
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { onBytesArrived(); });
    }
    notifier_->setEnabled(true);
}

void ReplyWatch::forget()
{
    quietPeriod_.stop();
    notifier_.reset();
    arrived_.clear();
    lastArrival_.reset();
}

void ReplyWatch::onBytesArrived()
{
    const std::size_t room = kReceiveBufferSize - std::min(arrived_.size(), kReceiveBufferSize);
    const Bytes bytes = port_.readAvailable(room);
    if (bytes.empty()) {
        // A network line may hold the first part of a reply it converts whole: the rest wakes us.
        if (room > 0 && port_.holdsPartOfAReply() && !port_.hungUp())
            return;
        // Full, or a line that reports readiness with nothing to read (a device gone): the rest
        // waits for the tick, which judges the reply as it always has.
        if (notifier_)
            notifier_->setEnabled(false);
        return;
    }
    arrived_.insert(arrived_.end(), bytes.begin(), bytes.end());
    lastArrival_ = clock_.steadyNow();
    if (isWholeReply(arrived_, rtu_, replyBytes_))
        emit replyComplete();
}

ReplyWatch::Exchange ReplyWatch::take()
{
    Exchange exchange;
    exchange.bytes.swap(arrived_);
    if (port_.isOpen() && exchange.bytes.size() < kReceiveBufferSize) {
        const Bytes rest = port_.readAvailable(kReceiveBufferSize - exchange.bytes.size());
        if (!rest.empty()) {
            exchange.bytes.insert(exchange.bytes.end(), rest.begin(), rest.end());
            lastArrival_ = clock_.steadyNow();
        }
    }
    if (requestEnd_ && lastArrival_)
        exchange.responseTime = std::chrono::duration_cast<std::chrono::microseconds>(*lastArrival_ - *requestEnd_);
    lastArrival_.reset();
    return exchange;
}
