// The reply watch on a real pty: what it hands back for one request, and from when to when the
// response time runs.

#include "CoreTestApp.h"
#include "FixedClock.h"
#include "LinePort.h"
#include "LineWatch.h"
#include "ModbusMaster.h"
#include "PtyPeer.h"
#include "ReplyWatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace std::chrono_literals;

namespace {

class Watch : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreTestApp();
        ASSERT_TRUE(port.open(peer.slavePath()));
    }

    PtyPeer peer;
    LineWatch onTheLine{peer.slavePath()};
    LinePort port;
    FixedClock clock;
    ReplyWatch watch{port, clock};
};

// Taken at the tick: the time runs from the end of the request on the wire to the moment the
// reply is taken.
TEST_F(Watch, ARepliesTimeRunsFromTheEndOfTheRequestOnTheWire)
{
    watch.setJudgedAtTick(true);
    watch.expect(17, 5, 1000us, false);  // the request leaves the wire 17 ms from now
    peer.send("hello");
    ASSERT_TRUE(onTheLine.waitQueued(5));
    clock.advanceMs(40);
    const ReplyWatch::Exchange exchange = watch.take();
    EXPECT_EQ(exchange.bytes, (Bytes{'h', 'e', 'l', 'l', 'o'}));
    ASSERT_TRUE(exchange.responseTime);
    EXPECT_EQ(*exchange.responseTime, 23ms);
    // Nothing new: no time either, and nothing left over.
    const ReplyWatch::Exchange again = watch.take();
    EXPECT_TRUE(again.bytes.empty());
    EXPECT_FALSE(again.responseTime);
}

// Watched as they come (no wire time to wait for), the last byte's arrival is what counts, not
// when the reply is taken.
TEST_F(Watch, ABytesArrivalIsWhenItWasSeen)
{
    watch.expect(8, 3, 0us, false);
    peer.send("abc");
    ASSERT_TRUE(onTheLine.waitQueued(3));
    clock.advanceMs(12);
    for (int i = 0; i < 50 && port.queuedBytes() > 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(port.queuedBytes(), 0u);
    clock.advanceMs(100);
    const ReplyWatch::Exchange exchange = watch.take();
    EXPECT_EQ(exchange.bytes, (Bytes{'a', 'b', 'c'}));
    ASSERT_TRUE(exchange.responseTime);
    EXPECT_EQ(*exchange.responseTime, 12ms);
}

// A reply is announced as whole at its CR LF (ASCII) or its length (RTU), not before: the next
// request on a line of several transducers may go out at once.
TEST_F(Watch, AWholeReplyIsAnnouncedAtItsLastByte)
{
    int announced = 0;
    QObject::connect(&watch, &ReplyWatch::replyComplete, [&] { ++announced; });
    const auto arriveAll = [&](const char* text, std::size_t size) {
        peer.send(text);
        ASSERT_TRUE(onTheLine.waitQueued(size));
        for (int i = 0; i < 50 && port.queuedBytes() > 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    watch.expect(8, 7, 0us, false);
    arriveAll(":0104", 5);
    EXPECT_EQ(announced, 0);
    arriveAll("\r\n", 2);
    EXPECT_EQ(announced, 1);
}

// Forgetting (the port is about to change) drops what came for the old descriptor.
TEST_F(Watch, ForgettingDropsWhatCame)
{
    watch.expect(8, 3, 0us, false);
    peer.send("abc");
    ASSERT_TRUE(onTheLine.waitQueued(3));
    for (int i = 0; i < 50 && port.queuedBytes() > 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    watch.forget();
    EXPECT_TRUE(watch.take().bytes.empty());
}

}  // namespace
