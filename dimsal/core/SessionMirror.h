#pragma once

#include "PollSession.h"

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// What a window on another thread shows of the session, handed over without a wait on either
// side. Each change the session announces (the signals follow() connects) has a picture taken on
// the session's thread once the events in hand there are done, so that a tick's several signals
// make one picture of its end; the window is handed the newest picture when its own loop comes to
// it, and a picture overtaken by a newer one is dropped, never shown late. Against a window that
// asked the session itself (call() into takeNow()), nothing taken before is shown after.
//
// Beside call(), this saves each shown tick two sleeps: the window's, waiting for the session,
// and the session's thread, woken to answer it.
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
        return state_->handOverDue;
    }

private:
    // Shared with the connections and the queued calls, which may outlive the mirror by the time
    // the receiver's own destruction disconnects them.
    struct State {
        State(PollSession& s, QObject* r, Take t, Show sh)
            : session(s), receiver(r), take(std::move(t)), show(std::move(sh))
        {
        }

        // On the session's thread.
        static void changed(const std::shared_ptr<State>& state)
        {
            if (state->pictureDue)
                return;
            state->pictureDue = true;
            QMetaObject::invokeMethod(
                &state->session,
                [state] {
                    state->pictureDue = false;
                    offer(state, state->take(state->session));
                },
                Qt::QueuedConnection);
        }

        // On the session's thread.
        static void offer(const std::shared_ptr<State>& state, Picture picture)
        {
            bool post = false;
            {
                std::lock_guard lock(state->mutex);
                state->latest = std::move(picture);
                state->latestSerial = ++state->serial;
                post = !std::exchange(state->handOverDue, true);
            }
            if (post)
                QMetaObject::invokeMethod(state->receiver, [state] { state->handOver(); }, Qt::QueuedConnection);
        }

        // On the receiver's thread.
        void handOver()
        {
            std::optional<Picture> picture;
            {
                std::lock_guard lock(mutex);
                handOverDue = false;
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
        bool pictureDue = false;  // the session's thread only

        mutable std::mutex mutex;
        std::optional<Picture> latest;
        std::uint64_t serial = 0;
        std::uint64_t latestSerial = 0;
        std::uint64_t shownSerial = 0;
        bool handOverDue = false;
    };

    std::shared_ptr<State> state_;
};
