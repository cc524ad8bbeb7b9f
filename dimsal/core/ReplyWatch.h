#pragma once

#include "Bytes.h"
#include "DeadlineTimer.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

class Clock;
class QSocketNotifier;
class LinePort;

// Watches the line for the reply to one request: the bytes that arrive and when the last of them
// came. The port is watched only once the request and a good reply could have crossed the wire,
// because a terminal wakes whoever polls it at every byte it takes in.
class ReplyWatch : public QObject {
    Q_OBJECT

public:
    // What came back for one request.
    struct Exchange {
        Bytes bytes;
        // From the end of the request on the wire to the last byte; none when nothing new came.
        std::optional<std::chrono::microseconds> responseTime;
    };

    ReplyWatch(LinePort& port, Clock& clock, QObject* parent = nullptr);
    ~ReplyWatch() override;

    // A request of `requestBytes` has just gone out; a good reply is `replyBytes` long in the
    // given framing, each character `characterTime` on the wire (zero: the port is watched at once).
    void expect(std::size_t requestBytes, std::size_t replyBytes, std::chrono::microseconds characterTime, bool rtu);
    // true while a tick will come to judge the reply: the watch may sleep through the bytes still
    // missing. false: nobody ends the wait, so the port is watched at once (it costs nothing on a
    // silent line).
    void setJudgedAtTick(bool judged) { judgedAtTick_ = judged; }
    // What arrived since the request plus what the port holds now, at most kReceiveBufferSize
    // bytes; the watch starts afresh.
    Exchange take();
    // The port's descriptor may change: the watch must never outlive the descriptor it watches.
    void forget();

signals:
    // The bytes arrived so far make a whole reply (see isWholeReply): it can be judged now.
    void replyComplete();

private:
    friend class PollSessionSeam;
    void onBytesArrived();
    // The wire time of the request and a good reply has passed since the request went out.
    void onQuietOver();
    void watchArrivals();

    LinePort& port_;
    Clock& clock_;
    bool judgedAtTick_ = false;
    std::size_t replyBytes_ = 0;
    bool rtu_ = false;
    std::chrono::microseconds characterTime_{0};
    // When the last request will have left the wire, and when the last reply byte came.
    std::optional<std::chrono::steady_clock::time_point> requestEnd_;
    std::optional<std::chrono::steady_clock::time_point> lastArrival_;
    Bytes arrived_;
    std::unique_ptr<QSocketNotifier> notifier_;
    DeadlineTimer quietPeriod_;
};
