// LinePort over real TCP connections on the loopback interface: a serial device server that
// passes bytes as they are, and a Modbus TCP gateway, each played by a scripted peer.
#include "LinePort.h"

#include "ByteLiterals.h"
#include "ComPorts.h"
#include "FrameCodec.h"
#include "LineSettings.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Generous: the loopback hands bytes over at once, a loaded machine may take its time.
constexpr int kWaitMs = 5000;

// An MBAP frame built here byte by byte, so the line's own encoder is not its own witness.
Bytes mbap(std::uint16_t transaction, std::uint8_t unit, const Bytes& pdu)
{
    const auto length = static_cast<std::uint16_t>(pdu.size() + 1);
    Bytes frame = {static_cast<std::uint8_t>(transaction >> 8), static_cast<std::uint8_t>(transaction & 0xFF), 0, 0,
                   static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF), unit};
    return joined(frame, pdu);
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::uint16_t boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// A port on 127.0.0.1 nobody listens on: the kernel picks a free one, which is then let go.
std::uint16_t closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "no free port: " << std::strerror(errno);
    const std::uint16_t port = boundPort(fd);
    ::close(fd);
    return port;
}

// The bytes a descriptor holds unread (the line's own socket, looked at without taking them).
std::size_t unread(int fd)
{
    int queued = 0;
    return ::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0 ? static_cast<std::size_t>(queued) : 0;
}

// Asks `ready` every couple of milliseconds until it holds or the wait is over.
template <typename Ready>
bool waitFor(Ready ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Reads what the line gives until `count` bytes have come (or the wait is over).
Bytes readWhenArrived(LinePort& port, std::size_t count)
{
    Bytes got;
    waitFor([&] {
        const Bytes more = port.readAvailable(count - got.size());
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= count;
    });
    return got;
}

// The far end of a network line: listens on 127.0.0.1 at a port the kernel picks, takes one
// connection, and sends and receives what the test says.
class TcpPeer {
public:
    TcpPeer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(0);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 4) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1: " << std::strerror(errno);
        port_ = boundPort(listener_);
    }
    ~TcpPeer()
    {
        closeConnection();
        if (listener_ >= 0)
            ::close(listener_);
    }
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string name(const std::string& scheme) const { return scheme + "127.0.0.1:" + std::to_string(port_); }
    int listener() const { return listener_; }

    // The line connected: its connection, taken from the listener.
    bool accept()
    {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) != 1)
            return false;
        connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return connection_ >= 0;
    }
    bool hasPendingConnection(int waitMs) const
    {
        pollfd p{listener_, POLLIN, 0};
        return ::poll(&p, 1, waitMs) == 1;
    }
    void send(const Bytes& bytes)
    {
        ASSERT_EQ(::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Exactly `count` bytes, or fewer when the wait runs out first.
    Bytes receive(std::size_t count)
    {
        Bytes got(count);
        std::size_t taken = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (taken < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{connection_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1)
                break;
            const ssize_t n = ::recv(connection_, got.data() + taken, count - taken, 0);
            if (n <= 0)
                break;
            taken += static_cast<std::size_t>(n);
        }
        got.resize(taken);
        return got;
    }
    // Whether anything more arrives within `waitMs`.
    bool receivesMore(int waitMs)
    {
        pollfd p{connection_, POLLIN, 0};
        return ::poll(&p, 1, waitMs) == 1;
    }
    void closeConnection()
    {
        if (connection_ >= 0)
            ::close(connection_);
        connection_ = -1;
    }

private:
    int listener_ = -1;
    int connection_ = -1;
    std::uint16_t port_ = 0;
};

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

const std::string kRawTcp = "tcp://";
const std::string kModbusTcp = "modbus-tcp://";

} // namespace

// ---- A serial device server: the line's bytes as they are ----------------------------------

struct RawTcpLine : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(port.open(peer.name(kRawTcp))) << ComPorts::openErrorText(port.lastOpenError());
        ASSERT_TRUE(peer.accept());
    }

    TcpPeer peer;
    LinePort port;
};

TEST_F(RawTcpLine, BytesPassBothWaysUnchanged)
{
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.lastOpenError(), 0);
    EXPECT_EQ(port.openedName(), peer.name(kRawTcp));
    EXPECT_GE(port.nativeHandle(), 0);
    // The server owns the real port's settings: any the programs pick are taken.
    EXPECT_TRUE(port.configure(parseSettingsText("9600,N,8,1").value()));
    EXPECT_TRUE(port.configure(parseSettingsText("115200,E,7,2").value()));

    // Not a frame of either framing, with the bytes a text path would spoil.
    const Bytes request = bytesOf({0x00, 0xFF, ':', '\r', '\n', 0x11, 0x13, 0x7F, 0x80, 0x00});
    port.write(request);
    EXPECT_EQ(peer.receive(request.size()), request);

    const Bytes reply = bytesOf({0x01, 0x04, 0x02, 0x00, 0x00, 0xB9, 0x30, 0x0D, 0x0A, 0x00});
    peer.send(reply);
    ASSERT_TRUE(waitFor([&] { return port.queuedBytes() == reply.size(); })) << port.queuedBytes();
    // A read takes no more than asked; the rest waits for the next one.
    EXPECT_EQ(port.readAvailable(4), Bytes(reply.begin(), reply.begin() + 4));
    EXPECT_EQ(port.queuedBytes(), reply.size() - 4);
    EXPECT_EQ(port.readAvailable(100), Bytes(reply.begin() + 4, reply.end()));
    EXPECT_EQ(port.queuedBytes(), 0u);
    EXPECT_TRUE(port.readAvailable(100).empty());
    EXPECT_FALSE(port.hungUp());
}

// A watcher of the descriptor hears of a reply once it is whole, and a read still takes at once
// whatever has come.
TEST_F(RawTcpLine, ReadThresholdWakesTheWatcherAtTheWholeReply)
{
    port.setReadThreshold(5);
    peer.send(bytesOf({1, 2, 3}));
    ASSERT_TRUE(waitFor([&] { return port.queuedBytes() == 3; }));
    pollfd p{port.nativeHandle(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "readable before the threshold";

    peer.send(bytesOf({4, 5}));
    p.revents = 0;
    EXPECT_EQ(::poll(&p, 1, kWaitMs), 1);
    EXPECT_TRUE(p.revents & POLLIN);
    EXPECT_EQ(readWhenArrived(port, 5), bytesOf({1, 2, 3, 4, 5}));
}

// The configuration exchange may go through a serial device server: it carries the vendor's frames.
TEST(NetworkLine, ConfigurationUseOpensRawTcp)
{
    TcpPeer peer;
    LinePort port(LinePort::Use::Configuration);
    ASSERT_TRUE(port.open(peer.name(kRawTcp))) << ComPorts::openErrorText(port.lastOpenError());
    ASSERT_TRUE(peer.accept());
    EXPECT_TRUE(port.configure(parseSettingsText("9600,N,8,1").value()));
    const Bytes request = textBytes(":006400000100009B\r\n");  // an ASCII frame to address 0
    port.write(request);
    EXPECT_EQ(peer.receive(request.size()), request);
}

TEST(NetworkLine, ComPortMappedToANetworkLine)
{
    TcpPeer peer;
    const ScopedEnv mapped("QZV_COM1", peer.name(kRawTcp));
    LinePort port;
    ASSERT_TRUE(port.open("COM1")) << ComPorts::openErrorText(port.lastOpenError());
    EXPECT_EQ(port.openedName(), peer.name(kRawTcp));
    ASSERT_TRUE(peer.accept());
    port.write(bytesOf({0x55}));
    EXPECT_EQ(peer.receive(1), bytesOf({0x55}));
}

// ---- What both network lines share ------------------------------------------------------------

class EitherNetworkLine : public ::testing::TestWithParam<std::string> { };

INSTANTIATE_TEST_SUITE_P(Schemes, EitherNetworkLine, ::testing::Values(kRawTcp, kModbusTcp),
                         [](const auto& info) { return info.param == kRawTcp ? "RawTcp" : "ModbusTcp"; });

TEST_P(EitherNetworkLine, PeerClosingHangsTheLineUp)
{
    TcpPeer peer;
    LinePort port;
    ASSERT_TRUE(port.open(peer.name(GetParam())));
    ASSERT_TRUE(peer.accept());
    EXPECT_FALSE(port.hungUp());

    peer.closeConnection();
    EXPECT_TRUE(waitFor([&] { return port.hungUp(); }));
    EXPECT_TRUE(port.readAvailable(100).empty());
    EXPECT_TRUE(port.hungUp()) << "stays hung up once the end of the stream was read";
    // Writing to a connection the far end closed: an error the line keeps to itself, never a
    // signal that ends the program (the second send is the one that would raise it).
    const Bytes request = FrameCodec::rtuFrame(bytesOf({0x01, 0x04, 0x00, 0x00, 0x00, 0x0A}));
    for (int i = 0; i < 3; ++i) {
        port.write(request);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(port.hungUp());
}

TEST_P(EitherNetworkLine, RefusedConnectionIsToldAsSuch)
{
    const std::string name = GetParam() + "127.0.0.1:" + std::to_string(closedPort());
    LinePort port;
    EXPECT_FALSE(port.open(name));
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(port.openedName().empty());
    EXPECT_EQ(port.lastOpenError(), ECONNREFUSED);
    EXPECT_EQ(ComPorts::openErrorText(port.lastOpenError()), std::strerror(ECONNREFUSED));
    EXPECT_NE(ComPorts::openFailureReason(port.lastOpenError()).find("отвергнуто"), std::string::npos)
        << ComPorts::openFailureReason(port.lastOpenError());
}

// A name goes to the resolver, and each address it gives is tried in turn (localhost may be ::1
// first, where nobody listens).
TEST_P(EitherNetworkLine, HostNameIsResolved)
{
    TcpPeer peer;
    std::string name = peer.name(GetParam());
    name.replace(name.find("127.0.0.1"), 9, "localhost");
    LinePort port;
    ASSERT_TRUE(port.open(name)) << ComPorts::openErrorText(port.lastOpenError());
    EXPECT_EQ(port.openedName(), name);
    EXPECT_TRUE(peer.accept());
}

// The host name goes to the resolver, whose own code comes back (negative, never an errno).
TEST_P(EitherNetworkLine, NameThatDoesNotResolve)
{
    LinePort port;
    EXPECT_FALSE(port.open(GetParam() + "nonexistent.invalid:502"));
    EXPECT_FALSE(port.isOpen());
    const int error = port.lastOpenError();
    EXPECT_LT(error, 0);
    EXPECT_EQ(ComPorts::openFailureReason(error), "имя узла не найдено");
    // The resolver's own words, not strerror's "Unknown error" for a number it does not know.
    EXPECT_FALSE(ComPorts::openErrorText(error).empty());
    EXPECT_EQ(ComPorts::openErrorText(error).find("Unknown error"), std::string::npos) << ComPorts::openErrorText(error);
}

TEST_P(EitherNetworkLine, MalformedNameOpensNothing)
{
    LinePort port;
    for (const std::string rest : {"127.0.0.1", "127.0.0.1:0", "[::1]:70000"}) {
        EXPECT_FALSE(port.open(GetParam() + rest)) << rest;
        EXPECT_EQ(port.lastOpenError(), EINVAL) << rest;
    }
    // Both texts show what a network line's name looks like.
    EXPECT_NE(ComPorts::openFailureReason(port.lastOpenError()).find(GetParam()), std::string::npos);
    EXPECT_NE(ComPorts::openErrorText(port.lastOpenError()).find(GetParam()), std::string::npos);
}

// A reopen after a failure starts clean: the error of the open before is not kept.
TEST_P(EitherNetworkLine, OpenAfterAFailedOne)
{
    TcpPeer peer;
    LinePort port;
    EXPECT_FALSE(port.open(GetParam() + "127.0.0.1:" + std::to_string(closedPort())));
    ASSERT_TRUE(port.open(peer.name(GetParam())));
    EXPECT_EQ(port.lastOpenError(), 0);
    EXPECT_EQ(port.openedName(), peer.name(GetParam()));
    EXPECT_TRUE(peer.accept());
}

// A listener whose queue of connections is full drops further handshakes, so the connection
// neither succeeds nor is refused: the open gives up at its timeout.
TEST_P(EitherNetworkLine, ConnectGivesUpAtItsTimeout)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    const sockaddr_in target = loopback(boundPort(listener));
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        fillers.push_back(fd);
    }
    // The first filler is surely queued before the line tries.
    pollfd p{fillers.front(), POLLOUT, 0};
    ASSERT_EQ(::poll(&p, 1, kWaitMs), 1);

    LinePort port;
    port.setConnectTimeout(std::chrono::milliseconds(300));
    EXPECT_FALSE(port.open(GetParam() + "127.0.0.1:" + std::to_string(boundPort(listener))));
    EXPECT_EQ(port.lastOpenError(), ETIMEDOUT) << ComPorts::openErrorText(port.lastOpenError());
    EXPECT_NE(ComPorts::openFailureReason(port.lastOpenError()).find("не ответил"), std::string::npos);
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}

// ---- A Modbus TCP gateway ----------------------------------------------------------------------

namespace {

// Read Input Registers to address 1, registers 0..9, and a reply of one register.
const Bytes kReadPdu = bytesOf({0x04, 0x00, 0x00, 0x00, 0x0A});
const Bytes kReadMbap = bytesOf({0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x00, 0x00, 0x0A});
const Bytes kReplyPdu = bytesOf({0x04, 0x02, 0x01, 0x2C});

} // namespace

// The programs write line frames and read line frames back; the gateway sees MBAP only.
TEST(ModbusTcpLine, RtuAndAsciiRequestsBecomeMbapWithRisingTransactions)
{
    TcpPeer peer;
    LinePort port;
    ASSERT_TRUE(port.open(peer.name(kModbusTcp))) << ComPorts::openErrorText(port.lastOpenError());
    ASSERT_TRUE(peer.accept());
    EXPECT_EQ(port.openedName(), peer.name(kModbusTcp));
    EXPECT_TRUE(port.configure(parseSettingsText("19200,E,8,1").value()));

    port.write(bytesOf({0x01, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x70, 0x0D}));
    EXPECT_EQ(peer.receive(kReadMbap.size()), kReadMbap);
    peer.send(mbap(1, 1, kReplyPdu));
    const Bytes rtuReply = bytesOf({0x01, 0x04, 0x02, 0x01, 0x2C, 0xB9, 0x7D});
    ASSERT_TRUE(waitFor([&] { return port.queuedBytes() == rtuReply.size(); })) << port.queuedBytes();
    EXPECT_EQ(port.readAvailable(100), rtuReply);

    port.write(textBytes(":01040000000AF1\r\n"));
    EXPECT_EQ(peer.receive(kReadMbap.size()),
              bytesOf({0x00, 0x02, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x00, 0x00, 0x0A}));
    peer.send(mbap(2, 1, kReplyPdu));
    const Bytes asciiReply = textBytes(":010402012CCC\r\n");
    EXPECT_EQ(readWhenArrived(port, asciiReply.size()), asciiReply);
    EXPECT_EQ(port.queuedBytes(), 0u);
}

struct Framing {
    const char* name;
    bool rtu;
};

class ModbusGateway : public ::testing::TestWithParam<Framing> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(port.open(peer.name(kModbusTcp))) << ComPorts::openErrorText(port.lastOpenError());
        ASSERT_TRUE(peer.accept());
    }
    // The line frame of `body` (address and PDU) in this test's framing.
    Bytes frame(const Bytes& body) const
    {
        return GetParam().rtu ? FrameCodec::rtuFrame(body) : FrameCodec::asciiFrame(body);
    }
    Bytes frame(std::uint8_t address, const Bytes& pdu) const { return frame(joined({address}, pdu)); }
    // Sends the poll request to `address` and checks it reached the gateway as `transaction`.
    void ask(std::uint8_t address, std::uint16_t transaction)
    {
        port.write(frame(address, kReadPdu));
        EXPECT_EQ(peer.receive(kReadMbap.size()), mbap(transaction, address, kReadPdu));
    }
    // Waits until the line has taken in every byte the gateway sent, then reads what it made of them.
    Bytes readOnceTaken()
    {
        EXPECT_TRUE(waitFor([&] { return unread(port.nativeHandle()) > 0; }));
        Bytes got = port.readAvailable(1000);
        EXPECT_EQ(unread(port.nativeHandle()), 0u);
        return got;
    }

    TcpPeer peer;
    LinePort port;
};

INSTANTIATE_TEST_SUITE_P(Framings, ModbusGateway, ::testing::Values(Framing{"Rtu", true}, Framing{"Ascii", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ModbusGateway, RepliesComeBackInTheRequestsFraming)
{
    struct Case {
        const char* shows;
        std::uint8_t address;
        Bytes replyPdu;
    };
    const Case cases[] = {
        {"registers", 1, kReplyPdu},
        {"an exception", 7, bytesOf({0x84, 0x02})},
        {"broadcast address", 0, bytesOf({0x04, 0x00})},
        {"address 58, whose RTU frame starts with ':'", 58, kReplyPdu},
        {"the highest address, the longest reply", 255, joined(bytesOf({0x04, 0xFA}), Bytes(250, 0x5A))},
    };
    std::uint16_t transaction = 1;
    for (const auto& c : cases) {
        ask(c.address, transaction);
        peer.send(mbap(transaction, c.address, c.replyPdu));
        const Bytes expected = frame(c.address, c.replyPdu);
        EXPECT_EQ(readWhenArrived(port, expected.size()), expected) << c.shows;
        ++transaction;
    }
}

// The gateway's frame may reach the line in pieces: nothing is passed on until it is whole.
TEST_P(ModbusGateway, ReplySplitAcrossSegments)
{
    const Bytes expected = frame(1, kReplyPdu);
    std::uint16_t transaction = 1;
    // Inside the header, and just after it (the length known, the PDU not yet there).
    for (const std::size_t cut : {std::size_t{3}, std::size_t{7}}) {
        SCOPED_TRACE(cut);
        ask(1, transaction);
        const Bytes reply = mbap(transaction, 1, kReplyPdu);
        peer.send(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_TRUE(readOnceTaken().empty());
        EXPECT_EQ(port.queuedBytes(), 0u);
        EXPECT_TRUE(port.holdsPartOfAReply());
        peer.send(Bytes(reply.begin() + static_cast<std::ptrdiff_t>(cut), reply.end()));
        EXPECT_EQ(readWhenArrived(port, expected.size()), expected);
        EXPECT_FALSE(port.holdsPartOfAReply());
        ++transaction;
    }
}

// A late reply to a request whose deadline passed must never be taken for the next one's values.
TEST_P(ModbusGateway, ReplyToAnEarlierTransactionIsDropped)
{
    ask(1, 1);
    ask(1, 2);
    const Bytes lateReply = bytesOf({0x04, 0x02, 0xDE, 0xAD});
    peer.send(joined(mbap(1, 1, lateReply), mbap(2, 1, kReplyPdu)));
    const Bytes expected = frame(1, kReplyPdu);
    EXPECT_EQ(readWhenArrived(port, expected.size()), expected);
    EXPECT_TRUE(port.readAvailable(1000).empty());

    // A second reply to the transaction already answered is dropped as well.
    peer.send(mbap(2, 1, lateReply));
    EXPECT_TRUE(readOnceTaken().empty());
}

// Another unit answering keeps its own address, so the judgement sees a reply from another address.
TEST_P(ModbusGateway, ReplyFromAnotherUnitKeepsItsAddress)
{
    ask(1, 1);
    peer.send(mbap(1, 9, kReplyPdu));
    const Bytes expected = frame(9, kReplyPdu);
    EXPECT_EQ(readWhenArrived(port, expected.size()), expected);
}

// A header that is not MBAP: nothing of it reaches the line, and the next good reply does.
TEST_P(ModbusGateway, GarbageYieldsNothing)
{
    ask(1, 1);
    Bytes notMbap = mbap(1, 1, kReplyPdu);
    notMbap[3] = 0x01;  // protocol 1
    peer.send(notMbap);
    EXPECT_TRUE(readOnceTaken().empty());
    EXPECT_EQ(port.queuedBytes(), 0u);
    EXPECT_FALSE(port.holdsPartOfAReply()) << "nothing after a broken header is waited on";

    peer.send(mbap(1, 1, kReplyPdu));
    const Bytes expected = frame(1, kReplyPdu);
    EXPECT_EQ(readWhenArrived(port, expected.size()), expected);
}

// A write that is no whole good line frame has nothing to carry: it is not sent and takes no
// transaction.
TEST_P(ModbusGateway, WriteOfNoGoodFrameIsNotSent)
{
    Bytes broken = frame(1, kReadPdu);
    broken[broken.size() - (GetParam().rtu ? 1 : 3)] ^= 0x01;
    port.write(broken);
    port.write(Bytes(broken.begin(), broken.begin() + 3));
    EXPECT_FALSE(peer.receivesMore(50));
    ask(1, 1);
}

TEST(ModbusTcpLine, ConfigurationUseRefusesIt)
{
    TcpPeer peer;
    LinePort port(LinePort::Use::Configuration);
    EXPECT_FALSE(port.open(peer.name(kModbusTcp)));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.lastOpenError(), EPROTONOSUPPORT);
    EXPECT_NE(ComPorts::openFailureReason(EPROTONOSUPPORT).find("tcp://"), std::string::npos);
    EXPECT_NE(ComPorts::openErrorText(EPROTONOSUPPORT).find("tcp://"), std::string::npos);
    EXPECT_FALSE(peer.hasPendingConnection(50)) << "no connection is made for a line that is refused";
}
