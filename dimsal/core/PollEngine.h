#pragma once

#include "PollSession.h"

#include <QMetaObject>
#include <QThread>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class Clock;

// Where the monitor's poll session runs, and the one way a window reaches it. On a thread of its
// own (the monitor's place), the line, its timers, its port watch, the judging and the log answer
// their events whatever the windows are doing: painting, a view's redraw or the accessibility bus
// cannot make a tick late. The windows take what the session announces by its signals (queued to
// them, since their slots live on their own thread) and reach it only through call(). On the
// caller's thread (tests, the screenshots) call() is a plain call and the signals arrive at once.
class PollEngine {
public:
    enum class Placement { OwnThread, CallerThread };

    PollEngine(Clock& clock, Placement placement);
    ~PollEngine();
    PollEngine(const PollEngine&) = delete;
    PollEngine& operator=(const PollEngine&) = delete;

    bool onOwnThread() const { return thread_ != nullptr; }
    // For connecting to the session's signals, and for a caller on the session's own thread. From
    // any other thread, use call().
    PollSession& session() { return *session_; }

    // Runs `work(session)` on the session's thread and waits for its result, which is returned by
    // value: the session's state may move on as soon as the work is done. The session never waits
    // for a window, so a window waiting for the session cannot deadlock; the wait is as long as
    // the work (or the rest of a tick, about a tenth of a millisecond).
    template <typename Work>
    auto call(Work&& work)
    {
        using Result = std::invoke_result_t<Work&, PollSession&>;
        static_assert(!std::is_reference_v<Result>, "a result must be copied out of the session's thread");
        if (!onOwnThread() || QThread::currentThread() == thread_.get())
            return work(*session_);
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(session_.get(), [&] { work(*session_); }, Qt::BlockingQueuedConnection);
        } else {
            std::optional<Result> result;
            QMetaObject::invokeMethod(session_.get(), [&] { result.emplace(work(*session_)); },
                                      Qt::BlockingQueuedConnection);
            return std::move(*result);
        }
    }

    // Runs `work(session)` on the session's thread without waiting for it (at once on the
    // caller's); whatever is asked through call() afterwards comes after it.
    template <typename Work> void post(Work&& work)
    {
        if (!onOwnThread() || QThread::currentThread() == thread_.get()) {
            work(*session_);
            return;
        }
        QMetaObject::invokeMethod(
            session_.get(), [this, work = std::forward<Work>(work)]() mutable { work(*session_); },
            Qt::QueuedConnection);
    }

private:
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<PollSession> session_;
};
