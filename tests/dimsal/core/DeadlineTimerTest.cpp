// The tick's timer on the real event loop: it fires once at its moment, and a timer stopped or
// moved after its moment passed but before the loop saw it does not fire for the old moment.

#include "CoreTestApp.h"
#include "DeadlineTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using Steady = std::chrono::steady_clock;

class Deadline : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&timer, &DeadlineTimer::timeout, [this] {
            ++fired;
            firedAt = Steady::now();
        });
    }

    // Runs the event loop for `span`, whatever fires meanwhile.
    static void runFor(std::chrono::milliseconds span)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < span.count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }

    // Before the timer: its notifier needs the application's thread.
    QCoreApplication& app = coreTestApp();
    DeadlineTimer timer;
    int fired = 0;
    Steady::time_point firedAt{};
};

TEST_F(Deadline, FiresOnceAtItsMomentNeverBefore)
{
    const auto deadline = Steady::now() + 30ms;
    timer.startAt(deadline);
    EXPECT_TRUE(timer.isActive());
    runFor(120ms);
    EXPECT_EQ(fired, 1);
    EXPECT_GE(firedAt, deadline);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(Deadline, AMomentPastFiresAtOnce)
{
    timer.startAt(Steady::now() - 5ms);
    runFor(20ms);
    EXPECT_EQ(fired, 1);
}

// The timer's descriptor stays watched by the loop: an expiry it has not yet read must be undone by
// the stop or the move, or a stale tick would fire.
TEST_F(Deadline, StoppedAfterItsMomentBeforeTheLoopSawItDoesNotFire)
{
    timer.startAt(Steady::now() - 5ms);
    timer.stop();
    runFor(60ms);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(Deadline, MovedAfterItsMomentFiresOnlyAtTheNewOne)
{
    timer.startAt(Steady::now() - 5ms);
    const auto deadline = Steady::now() + 40ms;
    timer.startAt(deadline);
    runFor(20ms);
    EXPECT_EQ(fired, 0) << "the passed moment fired";
    runFor(100ms);
    EXPECT_EQ(fired, 1);
    EXPECT_GE(firedAt, deadline);
}

TEST_F(Deadline, StartedAgainAfterFiringFiresAgain)
{
    timer.startAt(Steady::now() + 5ms);
    runFor(40ms);
    ASSERT_EQ(fired, 1);
    timer.startAt(Steady::now() + 5ms);
    runFor(40ms);
    EXPECT_EQ(fired, 2);
}

}  // namespace
