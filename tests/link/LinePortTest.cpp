#include "LinePort.h"

#include "ByteLiterals.h"
#include "ComPorts.h"
#include "PtyPeer.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Reads until something arrives (the pty hands bytes over a moment after the peer wrote them).
Bytes readWhenArrived(LinePort& port, std::size_t maxBytes)
{
    for (int i = 0; i < 1000; ++i) {
        Bytes got = port.readAvailable(maxBytes);
        if (!got.empty())
            return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
}

// The settings a person picks, parsed where they are typed.
LineSettings settings(const char* text)
{
    const auto parsed = parseSettingsText(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(LineSettings{});
}

struct PtyPort : ::testing::Test {
    PtyPeer peer;
    LinePort port;
};

} // namespace

TEST_F(PtyPort, EmptyReadReturnsZero)
{
    ASSERT_TRUE(port.open(peer.slavePath()));
    EXPECT_TRUE(port.readAvailable(1000).empty());
}

TEST_F(PtyPort, SevenQueuedBytesComeBackExactly)
{
    ASSERT_TRUE(port.open(peer.slavePath()));
    const Bytes sent = bytesOf({0x01, 0x04, 0x02, 0x00, 0x0A, 0x38, 0xF3});
    peer.send(sent);
    EXPECT_EQ(readWhenArrived(port, 1000), sent);
    EXPECT_TRUE(port.readAvailable(1000).empty()) << "nothing is left after the reply";
}

TEST_F(PtyPort, BytesBeyondTheCapacityStayForTheNextRead)
{
    ASSERT_TRUE(port.open(peer.slavePath()));
    peer.send(std::string("0123456789"));
    const Bytes first = readWhenArrived(port, 4);
    EXPECT_EQ(std::string(first.begin(), first.end()), "0123");
    const Bytes rest = port.readAvailable(100);
    EXPECT_EQ(std::string(rest.begin(), rest.end()), "456789");
}

// A read threshold only decides when a watcher hears of the bytes: a long reply queued whole
// still comes back whole from one read, and a short one is still readable.
TEST_F(PtyPort, ReadThresholdLeavesReadsWhole)
{
    ASSERT_TRUE(port.open(peer.slavePath()));
    port.setReadThreshold(115);
    const std::string reply = ":" + std::string(112, 'A') + "\r\n";
    peer.send(reply);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Bytes got = port.readAvailable(1000);
    EXPECT_EQ(std::string(got.begin(), got.end()), reply);
    peer.send(std::string(":01"));
    EXPECT_EQ(readWhenArrived(port, 1000).size(), 3u);
}

TEST_F(PtyPort, WriteReachesThePeer)
{
    ASSERT_TRUE(port.open(peer.slavePath()));
    const std::string frame = ":00640000000000009C\r\n";
    port.write({reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()});
    EXPECT_EQ(peer.receiveText(), frame);
}

// A port left in the tty defaults would turn CR into LF, echo, eat ^C and XON; open makes the
// line raw before anything else, so binary frames cross unchanged both ways.
TEST_F(PtyPort, OpenMakesTheLineRaw)
{
    {
        const int fd = ::open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        t.c_iflag |= ICRNL | IXON;
        t.c_oflag |= OPOST | ONLCR;
        t.c_lflag |= ECHO | ICANON | ISIG;
        ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
        ::close(fd);
    }
    ASSERT_TRUE(port.open(peer.slavePath()));
    const Bytes binary = bytesOf({0x0D, 0x0A, 0x03, 0x11, 0x13, 0x7F, 0x00, 0xFF, 0x1A});
    peer.send(binary);
    EXPECT_EQ(readWhenArrived(port, 1000), binary);
    EXPECT_TRUE(peer.receive(30, 100).empty()) << "nothing is echoed";
    port.write(binary);
    EXPECT_EQ(peer.receive(), binary);
}

TEST_F(PtyPort, SecondOpenOfAHeldPortIsRefusedUntilClosed)
{
    ASSERT_TRUE(port.open(peer.slavePath()));
    LinePort other;
    EXPECT_FALSE(other.open(peer.slavePath()));
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(other.lastOpenError(), EBUSY);
    EXPECT_EQ(ComPorts::openFailureReason(other.lastOpenError()), "занят другой программой");

    port.close();
    EXPECT_TRUE(other.open(peer.slavePath())) << "close gives the port up";
    EXPECT_EQ(other.lastOpenError(), 0);
    EXPECT_FALSE(port.open(peer.slavePath()));
}

TEST_F(PtyPort, CloseWithoutOpenAndCallsOnAClosedPortDoNothing)
{
    port.close();
    EXPECT_FALSE(port.isOpen());
    const std::uint8_t buffer[3] = {1, 2, 3};
    EXPECT_TRUE(port.readAvailable(16).empty());
    port.write(buffer);
    EXPECT_FALSE(port.configure(settings("9600,N,8,1")));
    EXPECT_TRUE(port.openedName().empty());

    ASSERT_TRUE(port.open(peer.slavePath()));
    port.close();
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(port.readAvailable(16).empty());
    port.write(buffer);
    EXPECT_TRUE(peer.receive(30, 100).empty());
}

TEST_F(PtyPort, ComNamesResolveThroughTheEnvironment)
{
    clearComPorts();
    mapComPort(3, peer.slavePath());
    ASSERT_TRUE(port.open("COM3"));
    EXPECT_EQ(port.openedName(), peer.slavePath());
    port.close();

    LinePort missing;
    EXPECT_FALSE(missing.open("COM2"));
    EXPECT_EQ(missing.lastOpenError(), ENOENT);
    EXPECT_EQ(ComPorts::openFailureReason(missing.lastOpenError()), "нет такого устройства");
    // "НЕТ" or a bare name is never opened relative to the working folder.
    EXPECT_FALSE(missing.open("НЕТ"));
    EXPECT_EQ(missing.lastOpenError(), ENOENT);
    EXPECT_FALSE(missing.open("tty"));
    clearComPorts();
}

TEST_F(PtyPort, OnlyTerminalsOpen)
{
    EXPECT_FALSE(port.open("/dev/null"));
    EXPECT_EQ(port.lastOpenError(), ENOTTY);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.open("/nonexistent/ttyUSB7"));
    EXPECT_EQ(port.lastOpenError(), ENOENT);
}

TEST_F(PtyPort, ConfigureKeepsTheTrafficFlowing)
{
    ASSERT_TRUE(port.open(peer.slavePath()));
    EXPECT_TRUE(port.configure(settings("9600,N,8,1")));
    // A pty may refuse what a real line takes (7 data bits, BOTHER rates); the line stays usable.
    port.configure(settings("9600,N,7,2"));
    port.configure(settings("14400,E,8,1"));
    peer.send(std::string(":01\r\n"));
    const Bytes got = readWhenArrived(port, 1000);
    EXPECT_EQ(std::string(got.begin(), got.end()), ":01\r\n");
    const std::uint8_t out[] = {0x01, 0x0D, 0x0A};
    port.write(out);
    EXPECT_EQ(peer.receive(), Bytes(out, out + 3));
}

// Termios requests on a pty's master act on its slave, so the peer can see the line state. A pty
// keeps speed and stop bits but forces 8 data bits without parity, so only those two show here.
TEST_F(PtyPort, ConfigureSetsTheLine)
{
    ASSERT_TRUE(port.open(peer.slavePath()));
    const auto lineState = [&] {
        termios t{};
        EXPECT_EQ(tcgetattr(peer.masterFd(), &t), 0);
        return t;
    };
    ASSERT_TRUE(port.configure(settings("19200,E,8,2")));
    termios t = lineState();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_EQ(t.c_cflag & CSTOPB, tcflag_t(CSTOPB));

    ASSERT_TRUE(port.configure(settings("4800,НЕЧЕТ,8,1")));
    t = lineState();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u) << "still raw";
}

TEST_F(PtyPort, ConfigureWithStateWriteBack)
{
    LinePort tool(LinePort::Use::Configuration);
    ASSERT_TRUE(tool.open(peer.slavePath()));
    EXPECT_TRUE(tool.configure(settings("9600,N,8,2")));
    const std::uint8_t out[] = {0x3A, 0x30};
    tool.write(out);
    EXPECT_EQ(peer.receive(), Bytes(out, out + 2));
}

TEST_F(PtyPort, ReopeningWithoutCloseDoesNotLockItselfOut)
{
    ASSERT_TRUE(port.open(peer.slavePath()));
    EXPECT_TRUE(port.open(peer.slavePath()));
    port.close();
    LinePort other;
    EXPECT_TRUE(other.open(peer.slavePath())) << "no descriptor of the first open is left behind";
}
