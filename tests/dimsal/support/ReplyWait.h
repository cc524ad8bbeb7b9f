#pragma once

#include "PollSession.h"
#include "PollSessionSeam.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstddef>

// Waits until the transducer has answered the request in flight, so that a test fires the tick
// once the answer is there rather than after a fixed pause: a whole good reply's bytes (`whole` of
// them) are on the line, or bytes came and then stopped (a spoilt reply of another length, the
// first half of a split one). A line that stays silent is given up after `silentMs`; a test that
// expects silence fires its tick at once instead.
inline void waitForReplyBytes(PollSession& session, std::size_t whole, int silentMs = 2000)
{
    constexpr qint64 kStillMs = 50;  // far longer than any gap inside one reply
    constexpr qint64 kLongestMs = 10000;
    PollSessionSeam seam(session);
    QElapsedTimer since;
    since.start();
    QElapsedTimer still;
    still.start();
    std::size_t seen = 0;
    for (;;) {
        const std::size_t now = seam.bytesWaiting();
        if (now >= whole)
            return;
        if (now != seen) {
            seen = now;
            still.restart();
        }
        if ((seen > 0 && still.elapsed() >= kStillMs) || (seen == 0 && since.elapsed() >= silentMs)
            || since.elapsed() >= kLongestMs)
            return;
        QThread::msleep(2);
    }
}

// The same for the transducer the window shows, the only one on a line of one.
inline void waitForReply(PollSession& session, int silentMs = 2000)
{
    waitForReplyBytes(session, session.readings().replyLength(session.line().rtuMode()), silentMs);
}
