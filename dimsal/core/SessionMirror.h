#pragma once

#include "PollSession.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// What a window on another thread is handed from a session on a thread of its own, without a
// wait on either side and in one hand-over per event of the session's thread: a tick emits
// several signals, and each queued signal, or each call() into the session, would cost the
// window's thread a sleep and a wake-up of its own (and a call() the session's thread as well).
// SessionMirror hands over the newest picture of the session's state; SessionFeed hands over every
// item a signal carries, in order.
namespace session_handover {

// Runs the job given at construction on the session's thread once the events in hand there are
// done, however often it is asked to meanwhile. The session's thread only.
class OncePerEvent {
public:
    explicit OncePerEvent(PollSession& session) : session_(session) { }

    template <typename Job> void ask(Job job)
    {
        if (std::exchange(due_, true))
            return;
        QMetaObject::invokeMethod(
            &session_,
            [this, job = std::move(job)]() mutable {
                due_ = false;
                job();
            },
            Qt::QueuedConnection);
    }

private:
    PollSession& session_;
    bool due_ = false;
};

// Posts `handOver` to the receiver's thread unless one is on its way already. The receiver (a
// window, on the application's thread) may be deleted at any moment the session's thread cannot
// know of: the hand-over goes to the application object and runs only while the receiver stands.
class Poster {
public:
    explicit Poster(QObject* receiver) : receiver_(receiver)
    {
        Q_ASSERT(receiver->thread() == QCoreApplication::instance()->thread());
    }

    template <typename HandOver> void post(HandOver handOver)
    {
        if (std::exchange(due_, true))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver = receiver_, handOver = std::move(handOver)]() mutable {
                if (receiver)
                    handOver();
            },
            Qt::QueuedConnection);
    }
    // The receiver's thread, as a hand-over starts; under the owner's lock, as post() is.
    void handedOver() { due_ = false; }
    bool due() const { return due_; }

private:
    QPointer<QObject> receiver_;
    bool due_ = false;
};

}  // namespace session_handover

// The newest picture of what a window shows of the session. Each change the session announces
// (the signals follow() connects) has a picture taken on the session's thread once the events in
// hand there are done, so that a tick's several signals make one picture of its end; the window is
// handed the newest picture when its own loop comes to it, and a picture overtaken by a newer one
// is dropped, never shown late. Against a window that asked the session itself (call() into
// takeNow()), nothing taken before is shown after.
template <typename Picture> class SessionMirror {
public:
    // `take` runs on the session's thread and reads the session only; `show` runs on the
    // receiver's thread.
    using Take = std::function<Picture(PollSession&)>;
    using Show = std::function<void(Picture)>;

    SessionMirror(PollSession& session, QObject* receiver, Take take, Show show)
        : state_(std::make_shared<State>(session, receiver, std::move(take), std::move(show)))
    {
    }

    // Each emission of the session's `signal` asks for a picture.
    template <typename Signal> void follow(Signal signal)
    {
        QObject::connect(
            &state_->session, signal, state_->receiver, [state = state_] { State::changed(state); },
            Qt::DirectConnection);
    }

    // On the session's thread: a picture for a window that shows it at once.
    Picture takeNow() { return state_->takeNow(); }

    // A picture is on its way to the window.
    bool showPending() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->poster.due();
    }

private:
    // Shared with the connections and the queued calls, which may outlive the mirror by the time
    // the receiver's own destruction disconnects them.
    struct State {
        State(PollSession& s, QObject* r, Take t, Show sh)
            : session(s), receiver(r), take(std::move(t)), show(std::move(sh)), once(s), poster(r)
        {
        }

        // On the session's thread.
        static void changed(const std::shared_ptr<State>& state)
        {
            state->once.ask([state] { offer(state, state->take(state->session)); });
        }

        // On the session's thread.
        static void offer(const std::shared_ptr<State>& state, Picture picture)
        {
            std::lock_guard lock(state->mutex);
            state->latest = std::move(picture);
            state->latestSerial = ++state->serial;
            state->poster.post([state] { state->handOver(); });
        }

        // On the receiver's thread.
        void handOver()
        {
            std::optional<Picture> picture;
            {
                std::lock_guard lock(mutex);
                poster.handedOver();
                if (latest && latestSerial > shownSerial) {
                    shownSerial = latestSerial;
                    picture = std::move(latest);
                }
                latest.reset();
            }
            if (picture)
                show(std::move(*picture));
        }

        // On the session's thread.
        Picture takeNow()
        {
            Picture picture = take(session);
            std::lock_guard lock(mutex);
            shownSerial = ++serial;
            latest.reset();
            return picture;
        }

        PollSession& session;
        QObject* receiver;
        Take take;
        Show show;
        session_handover::OncePerEvent once;  // the session's thread only

        mutable std::mutex mutex;
        session_handover::Poster poster;
        std::optional<Picture> latest;
        std::uint64_t serial = 0;
        std::uint64_t latestSerial = 0;
        std::uint64_t shownSerial = 0;
    };

    std::shared_ptr<State> state_;
};

// Every item the session's signal carries, handed to the window in order, the items of one event
// of the session's thread (a tick's frames, say) together.
template <typename Item> class SessionFeed {
public:
    // Runs on the receiver's thread.
    using Deliver = std::function<void(std::vector<Item>)>;

    SessionFeed(PollSession& session, QObject* receiver, Deliver deliver)
        : state_(std::make_shared<State>(session, receiver, std::move(deliver)))
    {
    }

    // Each emission of the session's `signal`, whose argument is an Item, is delivered.
    template <typename Signal> void follow(Signal signal)
    {
        QObject::connect(
            &state_->session, signal, state_->receiver,
            [state = state_](const Item& item) { State::add(state, item); }, Qt::DirectConnection);
    }

private:
    struct State {
        State(PollSession& s, QObject* r, Deliver d) : session(s), receiver(r), deliver(std::move(d)), once(s), poster(r)
        {
        }

        // On the session's thread.
        static void add(const std::shared_ptr<State>& state, const Item& item)
        {
            state->gathered.push_back(item);
            state->once.ask([state] {
                std::lock_guard lock(state->mutex);
                state->ready.insert(state->ready.end(), std::make_move_iterator(state->gathered.begin()),
                                    std::make_move_iterator(state->gathered.end()));
                state->gathered.clear();
                state->poster.post([state] { state->handOver(); });
            });
        }

        // On the receiver's thread.
        void handOver()
        {
            std::vector<Item> items;
            {
                std::lock_guard lock(mutex);
                poster.handedOver();
                items.swap(ready);
            }
            if (!items.empty())
                deliver(std::move(items));
        }

        PollSession& session;
        QObject* receiver;
        Deliver deliver;
        session_handover::OncePerEvent once;  // the session's thread only
        std::vector<Item> gathered;           // the session's thread only

        std::mutex mutex;
        session_handover::Poster poster;
        std::vector<Item> ready;
    };

    std::shared_ptr<State> state_;
};
