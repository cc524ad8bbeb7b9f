#include "PollSchedule.h"

#include "CoreTestApp.h"
#include "DeadlineTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

PollSchedule::Time at(std::chrono::microseconds t)
{
    return PollSchedule::Time(t);
}

}  // namespace

// Ticks firing at given moments (from the start, in µs) and the deadlines they leave, on a 100 ms
// grid: on time and a little late keep the grid; late past the slack gives up the missed slots
// and never brings two ticks closer than the period less the slack.
TEST(PollSchedule, DeadlinesStayOnTheGridAndLateTicksDoNotBurst)
{
    struct Case {
        const char* what;
        std::vector<std::chrono::microseconds> fired;
        std::vector<std::chrono::microseconds> deadlines;  // after each tick
        long skipped;
    };
    const std::vector<Case> cases = {
        {"on time", {100ms, 200ms, 300ms}, {200ms, 300ms, 400ms}, 0},
        {"handler and timer late by a little, every tick", {100800us, 200900us, 300700us},
         {200ms, 300ms, 400ms}, 0},
        {"late within the slack keeps the next slot", {110ms, 200ms}, {200ms, 300ms}, 0},
        {"late past the slack gives up one slot", {111ms, 300ms}, {300ms, 400ms}, 1},
        {"a stall of three periods: no catch-up", {100ms, 480ms, 600ms}, {200ms, 600ms, 700ms}, 3},
        {"early (fired by hand): the next slot is a period after this one", {30ms}, {200ms}, 0},
    };
    for (const Case& c : cases) {
        PollSchedule s;
        s.start(at(0us), 100ms);
        ASSERT_EQ(s.deadline(), at(100ms)) << c.what;
        for (std::size_t i = 0; i < c.fired.size(); ++i) {
            const PollSchedule::Time due = s.deadline();
            s.tickFired(at(c.fired[i]));
            EXPECT_EQ(s.deadline(), at(c.deadlines[i])) << c.what << ", tick " << i;
            // The reply to this tick's request always gets the period counted from the tick's slot.
            EXPECT_GE(s.deadline() - due, 100ms) << c.what << ", tick " << i;
            // ... and never less than the period less the slack after the tick itself.
            EXPECT_GE(s.deadline() - at(c.fired[i]), 100ms - s.lateness()) << c.what << ", tick " << i;
        }
        EXPECT_EQ(s.skippedSlots(), c.skipped) << c.what;
    }
}

TEST(PollSchedule, ANewStartIsANewGrid)
{
    PollSchedule s;
    s.start(at(0us), 100ms);
    s.tickFired(at(100ms));
    s.tickFired(at(450ms));
    EXPECT_EQ(s.skippedSlots(), 3);  // 300, 400 and 500 ms
    s.start(at(1000ms), 250ms);
    EXPECT_EQ(s.deadline(), at(1250ms));
    EXPECT_EQ(s.period(), 250ms);
    EXPECT_EQ(s.skippedSlots(), 0);
}

// The timer the schedule is kept with fires once, never before its moment, at once for a moment
// gone by, at the later moment when moved, and not at all when stopped.
TEST(DeadlineTimer, FiresOnceAtItsMomentNeverBefore)
{
    coreTestApp();
    DeadlineTimer timer;
    std::vector<PollSchedule::Time> fired;
    QObject::connect(&timer, &DeadlineTimer::timeout, [&] { fired.push_back(std::chrono::steady_clock::now()); });
    auto runFor = [](std::chrono::milliseconds span) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < span.count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };

    const PollSchedule::Time soon = std::chrono::steady_clock::now() + 30ms;
    timer.startAt(soon);
    EXPECT_TRUE(timer.isActive());
    runFor(120ms);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_GE(fired[0], soon);
    EXPECT_FALSE(timer.isActive());

    fired.clear();
    timer.startAt(std::chrono::steady_clock::now() - 5ms);
    runFor(20ms);
    EXPECT_EQ(fired.size(), 1u) << "a moment gone by fires at once";

    fired.clear();
    timer.startAt(std::chrono::steady_clock::now() + 20ms);
    const PollSchedule::Time later = std::chrono::steady_clock::now() + 60ms;
    timer.startAt(later);
    runFor(120ms);
    ASSERT_EQ(fired.size(), 1u) << "moved, it fires once";
    EXPECT_GE(fired[0], later);

    fired.clear();
    timer.startAt(std::chrono::steady_clock::now() + 20ms);
    timer.stop();
    runFor(60ms);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(timer.isActive());
}
