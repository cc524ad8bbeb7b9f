// The reply watch on a real pty: what it hands back for one request, and from when to when the
// response time runs.

#include "CoreTestApp.h"
#include "FixedClock.h"
#include "LineWatch.h"
#include "ModbusMaster.h"
#include "PtyPeer.h"
#include "ReplyWatch.h"
#include "SerialPort.h"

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
    SerialPort port;
    FixedClock clock;
    ReplyWatch watch{port, clock};
};

// Taken at the tick: the time runs from the end of the request on the wire to the moment the
// reply is taken.
TEST_F(Watch, ARepliesTimeRunsFromTheEndOfTheRequestOnTheWire)
{
    watch.setJudgedAtTick(true);
    watch.expect(17, 5, 1000us);  // the request leaves the wire 17 ms from now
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
    watch.expect(8, 3, 0us);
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

// Forgetting (the port is about to change) drops what came for the old descriptor.
TEST_F(Watch, ForgettingDropsWhatCame)
{
    watch.expect(8, 3, 0us);
    peer.send("abc");
    ASSERT_TRUE(onTheLine.waitQueued(3));
    for (int i = 0; i < 50 && port.queuedBytes() > 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    watch.forget();
    EXPECT_TRUE(watch.take().bytes.empty());
}

}  // namespace
