// The window's picture of a session on a thread of its own: one picture for the signals of one
// event there, the newest one only, and never one older than what the window took itself.

#include "Clock.h"
#include "CoreTestApp.h"
#include "PollEngine.h"
#include "SessionMirror.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <vector>

namespace {

struct Picture {
    int taken = 0;  // which picture of the run
    bool onSessionThread = false;
};

class Mirror : public ::testing::Test {
protected:
    // The window's loop, until `done` or a generous bound.
    template <typename Done> static bool runUntil(Done done)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }

    // Lets everything queued on both threads arrive.
    void settle()
    {
        engine.call([](PollSession&) {});
        QCoreApplication::processEvents();
        engine.call([](PollSession&) {});
        QCoreApplication::processEvents();
    }

    QCoreApplication& app = coreTestApp();
    SystemClock clock;
    PollEngine engine{clock, PollEngine::Placement::OwnThread};
    QObject window;
    std::atomic<int> takes = 0;
    QThread* sessionThread = nullptr;
    std::vector<Picture> shown;
    SessionMirror<Picture> mirror{engine.session(), &window,
                                  [this](PollSession&) {
                                      return Picture{++takes, QThread::currentThread() != window.thread()};
                                  },
                                  [this](Picture p) { shown.push_back(p); }};
};

TEST_F(Mirror, TheSignalsOfOneEventMakeOnePictureTakenOnTheSessionsThread)
{
    mirror.follow(&PollSession::valuesUpdated);
    mirror.follow(&PollSession::countersChanged);
    engine.call([](PollSession& s) {
        emit s.valuesUpdated();
        emit s.countersChanged();
        emit s.countersChanged();
    });
    ASSERT_TRUE(runUntil([&] { return !shown.empty(); }));
    settle();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].taken, 1);
    EXPECT_TRUE(shown[0].onSessionThread);
    EXPECT_EQ(takes, 1);

    engine.call([](PollSession& s) { emit s.valuesUpdated(); });
    ASSERT_TRUE(runUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown[1].taken, 2) << "a later event makes a picture of its own";
}

TEST_F(Mirror, AWindowBusyMeanwhileIsHandedOnlyTheNewestPicture)
{
    mirror.follow(&PollSession::countersChanged);
    for (int i = 0; i < 3; ++i)
        engine.call([](PollSession& s) { emit s.countersChanged(); });
    engine.call([](PollSession&) {});  // the third picture is taken before this runs
    EXPECT_TRUE(mirror.showPending());
    ASSERT_TRUE(runUntil([&] { return !shown.empty(); }));
    settle();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].taken, 3);
    EXPECT_FALSE(mirror.showPending());
}

TEST_F(Mirror, APictureTakenBeforeTheWindowAskedItselfIsNeverShownAfter)
{
    mirror.follow(&PollSession::countersChanged);
    engine.call([](PollSession& s) { emit s.countersChanged(); });
    // Taken by the time this runs, and on its way to the window.
    const Picture asked = engine.call([this](PollSession&) { return mirror.takeNow(); });
    EXPECT_EQ(asked.taken, 2);
    settle();
    EXPECT_TRUE(shown.empty()) << "picture " << shown.front().taken << " shown after picture 2";

    engine.call([](PollSession& s) { emit s.countersChanged(); });
    ASSERT_TRUE(runUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown.front().taken, 3);
}

TEST_F(Mirror, AWindowGoneMeanwhileIsHandedNothing)
{
    auto* gone = new QObject;
    int shownToGone = 0;
    SessionMirror<Picture> toGone{engine.session(), gone, [](PollSession&) { return Picture{}; },
                                  [&](Picture) { ++shownToGone; }};
    toGone.follow(&PollSession::countersChanged);
    engine.call([](PollSession& s) { emit s.countersChanged(); });
    engine.call([](PollSession&) {});  // the picture is on its way
    delete gone;
    settle();
    EXPECT_EQ(shownToGone, 0);
    engine.call([](PollSession& s) { emit s.countersChanged(); });  // nothing left to reach
    settle();
    EXPECT_EQ(shownToGone, 0);
}

// Every frame the session records reaches the window once, in order, a tick's together.
TEST_F(Mirror, AFeedHandsOverEveryItemInOrderTheItemsOfOneEventTogether)
{
    std::vector<std::vector<FrameRecord>> batches;
    SessionFeed<FrameRecord> feed{engine.session(), &window,
                                  [&](std::vector<FrameRecord> frames) { batches.push_back(std::move(frames)); }};
    feed.follow(&PollSession::frameRecorded);
    auto frame = [](std::uint8_t n) {
        FrameRecord record;
        record.bytes = {n};
        return record;
    };
    engine.call([&](PollSession& s) {
        emit s.frameRecorded(frame(1));
        emit s.frameRecorded(frame(2));
    });
    engine.call([&](PollSession& s) { emit s.frameRecorded(frame(3)); });
    ASSERT_TRUE(runUntil([&] {
        std::size_t n = 0;
        for (const auto& b : batches)
            n += b.size();
        return n == 3;
    }));
    settle();
    std::vector<std::uint8_t> order;
    for (const auto& b : batches)
        for (const FrameRecord& f : b)
            order.push_back(f.bytes.front());
    EXPECT_EQ(order, (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.front().size(), batches.size() == 1 ? 3u : 2u) << "one event's frames came apart";
}

}  // namespace
