#include "ModbusMaster.h"

#include "LinePort.h"
#include "PtyPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// What the window does at a tick, over a real pseudo-terminal: the request leaves in one write,
// the reply is taken from what has arrived, and a silent line reads as nothing.
class ModbusPort : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(port.open(peer.slavePath())); }

    // Polls until the peer's bytes have reached the port (they cross the pty asynchronously).
    Bytes readWhenArrived(std::size_t expected)
    {
        Bytes received;
        for (int i = 0; i < 200 && received.size() < expected; ++i) {
            const Bytes more = readReceived(port);
            received.insert(received.end(), more.begin(), more.end());
            if (received.size() < expected)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return received;
    }

    PtyPeer peer;
    LinePort port;
};

TEST_F(ModbusPort, RequestGoesOutWhole)
{
    const Bytes frame = buildAsciiRequest(1, kReadInputRegisters, 0, Bytes{0x00, 26});
    writeFrame(port, frame);
    EXPECT_EQ(peer.receive(), frame);

    const Bytes rtu = buildRtuRequest(1, kReadInputRegisters, 0, Bytes{0x00, 26});
    writeFrame(port, rtu);
    EXPECT_EQ(peer.receive(), rtu);
}

TEST_F(ModbusPort, ReplyIsTakenFromWhatArrived)
{
    EXPECT_TRUE(readReceived(port).empty());
    Bytes replyData;
    EXPECT_EQ(parseRtuReply(readReceived(port), replyData).status, ReplyStatus::Empty);

    const Bytes reply{0x01, 0x04, 0x04, 0x13, 0x88, 0x00, 0x0A, 0xFF, 0x2D};
    peer.send(reply);
    const Bytes received = readWhenArrived(reply.size());
    EXPECT_EQ(received, reply);
    EXPECT_TRUE(parseRtuReply(received, replyData).ok());
    EXPECT_EQ(replyData, (Bytes{0x01, 0x04, 0x13, 0x88, 0x00, 0x0A}));
}

} // namespace
