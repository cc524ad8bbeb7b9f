// qzv-sim driven over its own pseudo-terminal, the way the programs meet it.
#include "ConfigFile.h"
#include "FrameCodec.h"
#include "PtyPeer.h"
#include "SimFrames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// QZV_SIM names the simulator; a run started by hand, or by a test driver that does not pass
// the environment on, gets the one this build made.
const bool simulatorNamed = [] {
    setenv("QZV_SIM", QZV_SIM_BUILT, 0);
    return true;
}();

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The client end of the line: the slave device the simulator printed, in raw mode, at the speed
// and stop bits of a link settings byte (the simulator answers only on a line set as it is).
class Client {
public:
    explicit Client(const std::string& path, std::uint8_t linkSettings = 0x15)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + path);
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, speedOf(linkSettings));
        if (linkSettings & 0x10)
            t.c_cflag |= CSTOPB;
        else
            t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
        tcsetattr(fd_, TCSANOW, &t);
    }
    // The settings byte's rates that termios names (14400 and 28800 it does not).
    static speed_t speedOf(std::uint8_t linkSettings)
    {
        switch (linkSettings & 0x0F) {
        case 2:
            return B1200;
        case 3:
            return B2400;
        case 4:
            return B4800;
        case 7:
            return B19200;
        case 9:
            return B57600;
        case 10:
            return B115200;
        default:
            return B9600;
        }
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void send(const Bytes& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                throw std::runtime_error("write failed");
        }
    }
    void send(const std::string& text) { send(Bytes(text.begin(), text.end())); }

    // Everything that arrives until `quietMs` pass without a byte (at most `maxMs` in all).
    Bytes receive(int quietMs = 150, int maxMs = 3000)
    {
        Bytes out;
        const long long end = nowMs() + maxMs;
        for (;;) {
            const long long left = end - nowMs();
            if (left <= 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, out.empty() ? static_cast<int>(left) : std::min<int>(quietMs, static_cast<int>(left)));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0 || !(p.revents & POLLIN))
                break;
            std::uint8_t buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    std::string receiveText(int quietMs = 150, int maxMs = 3000)
    {
        const Bytes b = receive(quietMs, maxMs);
        return std::string(b.begin(), b.end());
    }

private:
    int fd_ = -1;
};

std::string ascii(const Bytes& pdu)
{
    const Bytes f = sim::encodeFrame(sim::Framing::Ascii, pdu);
    return std::string(f.begin(), f.end());
}

Bytes decodeAscii(const std::string& frame)
{
    // ':' + digits + LRC digits + CR LF
    Bytes raw;
    if (frame.size() < 5 || frame.front() != ':')
        return raw;
    const std::string digits = frame.substr(1, frame.size() - 5);
    sim::decodeHexDigits(Bytes(digits.begin(), digits.end()), raw);
    return raw;
}

} // namespace

TEST(SimProgram, ReadWithIdentifierZeroDrawsExceptionCarryingTheModel)
{
    SimProcess sim({"--model", "100"});
    Client line(sim.devicePath());
    line.send(":006400009C\r\n");
    // Address 1, 0xE4, identifier 100.
    EXPECT_EQ(line.receiveText(), ":01E40064B7\r\n");
}

TEST(SimProgram, ReadWithItsIdentifierDrawsTheDataReply)
{
    SimProcess sim({"--model", "100", "--address", "5", "--settings", "0x95", "--cell-size", "2"});
    Client line(sim.devicePath(), 0x95);
    line.send(":0064006438\r\n");
    const std::string reply = line.receiveText();
    ASSERT_GE(reply.size(), 5u);
    EXPECT_EQ(reply.substr(reply.size() - 2), "\r\n");
    const Bytes raw = decodeAscii(reply);
    // Function byte + block of 6 + 6 * 20 bytes (11 listed rows, 9 setup rows).
    ASSERT_EQ(raw.size(), 1u + 6 + 6 * 20);
    EXPECT_EQ(raw[0], 5);
    EXPECT_EQ(raw[1], 0x64);
    EXPECT_EQ(raw[2], 0x00);
    EXPECT_EQ(raw[3], 100);
    EXPECT_EQ(raw[4], 0x95);
    EXPECT_EQ(raw[5], 2);
    EXPECT_EQ(raw[6], 0x10);
    EXPECT_EQ(raw[7 + 2 * 11], 0xFF);  // the first setup row sits at 0xFF00
    EXPECT_EQ(sim::encodeFrame(sim::Framing::Ascii, raw), Bytes(reply.begin(), reply.end()));
}

TEST(SimProgram, WriteWithItsIdentifierChangesTheAddressAndIsEchoed)
{
    SimProcess sim({"--model", "100"});
    Client line(sim.devicePath());
    line.send(":0064006438\r\n");
    const Bytes data = decodeAscii(line.receiveText());
    ASSERT_EQ(data.size(), 127u);
    // The write layout: identifier, new address 0x21, then the rest as read.
    Bytes write = {0x00, 0x65, data[2], data[3], 0x21};
    write.insert(write.end(), data.begin() + 4, data.end());
    line.send(ascii(write));
    const Bytes echo = decodeAscii(line.receiveText());
    Bytes expected = {0x21, 0x65, data[2], data[3]};
    expected.insert(expected.end(), data.begin() + 4, data.end());
    EXPECT_EQ(echo, expected);

    line.send(":01040000000BF0\r\n");  // the old address: nobody there any more
    EXPECT_TRUE(line.receive(150, 400).empty());
    line.send(ascii({0x21, 0x04, 0x00, 0x00, 0x00, 0x0B}));
    const Bytes values = decodeAscii(line.receiveText());
    ASSERT_EQ(values.size(), 3u + 22);
    EXPECT_EQ(values[0], 0x21);
    EXPECT_EQ(values[2], 22);
}

TEST(SimProgram, Model300AnswersAllItsRowsInBothFramings)
{
    // Lenient: the same transducer asked in both framings.
    SimProcess sim({"--model", "300", "--seed", "11", "--lenient"});
    Client line(sim.devicePath());
    line.send(":01040000001AE1\r\n");
    const Bytes ascii = decodeAscii(line.receiveText());
    ASSERT_EQ(ascii.size(), 3u + 52);
    EXPECT_EQ(ascii[1], 0x04);
    EXPECT_EQ(ascii[2], 52);
    const int ua = ascii[3] << 8 | ascii[4];
    EXPECT_NEAR(ua, 5000, 300);

    line.send(Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x1A, 0x71, 0xC1});
    const Bytes rtu = line.receive();
    ASSERT_EQ(rtu.size(), 3u + 52 + 2);
    EXPECT_EQ(rtu[2], 52);
    const std::uint16_t crc = FrameCodec::crc16(std::span<const std::uint8_t>(rtu.data(), rtu.size() - 2));
    EXPECT_EQ(rtu[rtu.size() - 2], crc & 0xFF);
    EXPECT_EQ(rtu[rtu.size() - 1], crc >> 8);
}

TEST(SimProgram, ExceptionsAndSilences)
{
    SimProcess sim({"--model", "300"});
    Client line(sim.devicePath());
    line.send(":01040100000AF0\r\n");  // 0x0100 is no row's address
    EXPECT_EQ(line.receiveText(), ":01840279\r\n");
    line.send(":01030000000AF2\r\n");  // function 3
    EXPECT_EQ(line.receiveText(), ":0183017B\r\n");
    line.send(":01040000001AE2\r\n");  // bad LRC
    EXPECT_TRUE(line.receive(150, 400).empty());
    line.send(":02040000001AE0\r\n");  // another address
    EXPECT_TRUE(line.receive(150, 400).empty());
}

TEST(SimProgram, GarbageThenAGoodFrameIsStillAnswered)
{
    SimProcess sim({"--model", "300", "--lenient"});
    Client line(sim.devicePath());
    Bytes noise;
    for (int i = 0; i < 3000; ++i)
        noise.push_back(static_cast<std::uint8_t>((i * 7919) >> 3));
    line.send(noise);
    line.send(":01040000001AE1\r\n");
    const std::string reply = line.receiveText();
    ASSERT_FALSE(reply.empty());
    const Bytes raw = decodeAscii(reply.substr(reply.rfind(':')));
    ASSERT_EQ(raw.size(), 3u + 52);

    // Noise without a colon in it draws no answer; once the line has been quiet past the
    // simulator's idle gap (50 ms), it is dropped and an RTU request stands on its own.
    line.send(Bytes{0x10, 0x20, 0x30});
    EXPECT_TRUE(line.receive(150, 200).empty());
    line.send(Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x1A, 0x71, 0xC1});
    EXPECT_EQ(line.receive().size(), 3u + 52 + 2);
}

struct FaultCase {
    const char* name;
    std::vector<std::string> args;
    bool (*observed)(const std::string& reply);
};

TEST(SimProgram, EachFaultIsObservableOnTheWire)
{
    const FaultCase cases[] = {
        {"Silent", {"--fault", "silent"}, [](const std::string& r) { return r.empty(); }},
        {"BadChecksum", {"--fault", "bad-checksum"}, [](const std::string& r) { return r == ":01E40064B8\r\n"; }},
        {"Lowercase", {"--model", "171", "--fault", "lowercase"}, [](const std::string& r) { return r == ":01e400ab70\r\n"; }},
        {"StrayByte", {"--fault", "stray-byte"}, [](const std::string& r) { return r == "\xFF:01E40064B7\r\n"; }},
        {"ExceptionN", {"--fault", "exception=6"}, [](const std::string& r) { return r == ":01E40615\r\n"; }},
        {"NoCr", {"--fault", "no-cr"}, [](const std::string& r) { return r == ":01E40064B7\n"; }},
        {"Delay", {"--delay", "400"}, [](const std::string& r) { return r == ":01E40064B7\r\n"; }},
        {"Pace", {"--pace"}, [](const std::string& r) { return r == ":01E40064B7\r\n"; }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--model", "100"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SimProcess sim(args);
        Client line(sim.devicePath());
        line.send(":006400009C\r\n");
        EXPECT_TRUE(c.observed(line.receiveText(150, 1500)));
    }
}

TEST(SimProgram, DelayedReplyIsNotThereAtOnce)
{
    SimProcess sim({"--model", "100", "--delay", "1500"});
    Client line(sim.devicePath());
    line.send(":006400009C\r\n");
    EXPECT_TRUE(line.receive(100, 300).empty());
    EXPECT_EQ(line.receiveText(150, 4000), ":01E40064B7\r\n");
}

TEST(SimProgram, SplitReplyComesInTwoHalves)
{
    SimProcess sim({"--model", "100", "--fault", "split"});
    Client line(sim.devicePath());
    line.send(":006400009C\r\n");
    // The first half alone, a pause of 300 ms, then the rest.
    const std::string first = line.receiveText(60, 2000);
    EXPECT_EQ(first, ":01E40");
    const std::string rest = line.receiveText(150, 2000);
    EXPECT_EQ(rest, "064B7\r\n");
}

TEST(SimProgram, FramesLogHasOneStampedLinePerFrame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("frames.log");
    {
        SimProcess sim({"--model", "300", "--frames", log.toStdString(), "--lenient"});
        Client line(sim.devicePath());
        line.send(":01040000001AE1\r\n");
        ASSERT_FALSE(line.receive().empty());
        line.send(Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x02, 0x71, 0xCB});
        ASSERT_FALSE(line.receive().empty());
    }
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    const QRegularExpression stamp("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d [<>] ");
    for (const QString& l : lines)
        EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
    EXPECT_EQ(lines[0].mid(13), "> :01040000001AE1");
    EXPECT_TRUE(lines[1].mid(13).startsWith("< :010434")) << lines[1].toStdString();
    EXPECT_EQ(lines[2].mid(13), "> 01 04 00 00 00 02 71 CB");
    EXPECT_TRUE(lines[3].mid(13).startsWith("< 01 04 04 ")) << lines[3].toStdString();
}

TEST(SimProgram, LinkIsMadeAndRemovedAndThePtySurvivesReopening)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string link = dir.filePath("qzv-line").toStdString();
    {
        SimProcess sim({"--model", "100", "--link", link});
        char target[256] = {};
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), sim.devicePath());
        {
            Client first(link);
            first.send(":006400009C\r\n");
            EXPECT_EQ(first.receiveText(), ":01E40064B7\r\n");
        }
        Client second(link);
        second.send(":006400009C\r\n");
        EXPECT_EQ(second.receiveText(), ":01E40064B7\r\n");
    }
    // SIGTERM ended it cleanly: the link is gone.
    struct stat st{};
    EXPECT_NE(lstat(link.c_str(), &st), 0);
}

TEST(SimProgram, HelpAndBadCommandLines)
{
    const char* program = std::getenv("QZV_SIM");
    ASSERT_NE(program, nullptr);
    auto run = [&](const std::string& args, std::string& out) {
        FILE* p = popen((std::string(program) + " " + args + " 2>&1").c_str(), "r");
        char buf[512];
        while (p && fgets(buf, sizeof buf, p))
            out += buf;
        return p ? pclose(p) : -1;
    };
    std::string help;
    EXPECT_EQ(run("--help", help), 0);
    EXPECT_NE(help.find("Usage: qzv-sim"), std::string::npos);
    std::string error;
    const int status = run("--fault loud", error);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    EXPECT_NE(error.find("unknown fault"), std::string::npos);
}

TEST(SimProgram, ServesAGivenDevice)
{
    // A pty stands in for the RS-485 adapter: the simulator opens its slave like a serial
    // device, the test talks on the master side.
    PtyPeer adapter;
    SimProcess sim({"--device", adapter.slavePath(), "--model", "100", "--settings", "0x95"});
    EXPECT_EQ(sim.devicePath(), adapter.slavePath());
    // The configuration exchange is answered whatever the transducer's own line.
    adapter.send(std::string(":006400009C\r\n"));
    EXPECT_EQ(adapter.receiveText(150, 3000), ":01E40064B7\r\n");
    adapter.send(Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x0B, 0xB1, 0xCD});
    EXPECT_EQ(adapter.receive(150, 3000).size(), 3u + 22 + 2);
}

// Three transducers on one line, each at its own address with its own model's map; whoever no
// one on the line is, and a configuration exchange that all three would answer at once, get
// silence.
TEST(SimProgram, SeveralTransducersShareTheLine)
{
    SimProcess sim({"--transducer", "1:401", "--transducer", "2:300", "--transducer", "7:100"});
    Client line(sim.devicePath());
    struct Read {
        std::uint8_t address;
        std::uint8_t quantity;
        Bytes head;  // address, function, byte count or exception code; empty: silence
    };
    const Read reads[] = {
        {1, 37, {1, 0x04, 87}},   {2, 26, {2, 0x04, 52}},   {7, 11, {7, 0x04, 22}}, {9, 1, {}},
        {2, 27, {2, 0x84, 0x02}}, {7, 26, {7, 0x84, 0x02}},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(int(r.address));
        line.send(ascii({r.address, 0x04, 0x00, 0x00, 0x00, r.quantity}));
        if (r.head.empty()) {
            EXPECT_TRUE(line.receive(150, 400).empty());
            continue;
        }
        const Bytes reply = decodeAscii(line.receiveText());
        ASSERT_GE(reply.size(), 3u);
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), r.head);
        EXPECT_EQ(reply.size(), r.head[1] == 0x04 ? 3u + r.head[2] : 3u);
    }
    line.send(Bytes{0x07, 0x04, 0x00, 0x00, 0x00, 0x0B, 0xB1, 0xAB});  // RTU on their ASCII line: nobody
    EXPECT_TRUE(line.receive(150, 400).empty());
    line.send(":006400009C\r\n");
    EXPECT_TRUE(line.receive(150, 400).empty());
}

TEST(SimProgram, FaultAimedAtOneAddressLeavesTheOthersAlone)
{
    SimProcess sim({"--transducer", "1:100", "--transducer", "2:100", "--fault", "silent", "--fault-address", "2"});
    Client line(sim.devicePath());
    line.send(ascii({2, 0x04, 0x00, 0x00, 0x00, 0x0B}));
    EXPECT_TRUE(line.receive(150, 400).empty());
    line.send(ascii({1, 0x04, 0x00, 0x00, 0x00, 0x0B}));
    EXPECT_EQ(decodeAscii(line.receiveText()).size(), 3u + 22);
}

// --save-config: one file for one transducer, under the name given; one per transducer, "-ADDR"
// before the extension, when several share the line.
TEST(SimProgram, SaveConfigNamesAFilePerTransducer)
{
    struct Saved {
        const char* file;
        std::uint32_t deviceId;
        std::uint8_t address;
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<Saved> files;
    };
    const Case cases[] = {
        {{"--model", "300", "--address", "3"}, {{"QZV_300.dat", 300, 3}}},
        {{"--transducer", "3:300"}, {{"QZV_300.dat", 300, 3}}},
        {{"--transducer", "3:300", "--transducer", "12:100"}, {{"QZV_300-3.dat", 300, 3}, {"QZV_300-12.dat", 100, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        std::vector<std::string> args = c.args;
        args.push_back("--save-config");
        args.push_back(dir.filePath("QZV_300.dat").toStdString());
        SimProcess sim(args);
        QStringList expected;
        for (const Saved& saved : c.files) {
            expected.append(QString::fromLatin1(saved.file));
            QFile file(dir.filePath(saved.file));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << saved.file;
            const ConfigFileReadResult read = decodeConfigFile(file.readAll());
            ASSERT_TRUE(read.complete) << saved.file;
            EXPECT_EQ(read.contents.deviceId, saved.deviceId) << saved.file;
            EXPECT_EQ(read.contents.settings.address, saved.address) << saved.file;
        }
        expected.sort();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
    }
}

// As a real transducer, the simulator hears only a line set as it is set (speed and stop bits, as
// far as a pseudo-terminal tells them) and only its own framing; --lenient hears everything.
TEST(SimProgram, AnswersOnlyALineSetAsItIs)
{
    struct Case {
        std::uint8_t transducer;
        std::uint8_t client;
        bool rtuRequest;
        bool lenient;
        bool answered;
    };
    const Case cases[] = {
        {0x15, 0x15, false, false, true},
        {0x15, 0x17, false, false, false},  // 19200 against its 9600
        {0x15, 0x05, false, false, false},  // one stop bit against its two
        {0x15, 0x15, true, false, false},   // RTU to an ASCII transducer
        {0x97, 0x97, true, false, true},
        {0x97, 0x97, false, false, false},
        {0x15, 0x17, false, true, true},
    };
    const Bytes rtuRequest{0x01, 0x04, 0x00, 0x00, 0x00, 0x0B, 0xB1, 0xCD};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.transducer) << " " << int(c.client) << " rtu "
                                        << c.rtuRequest << " lenient " << c.lenient);
        std::vector<std::string> args{"--model", "100", "--settings", std::to_string(c.transducer)};
        if (c.lenient)
            args.push_back("--lenient");
        SimProcess sim(args);
        Client line(sim.devicePath(), c.client);
        if (c.rtuRequest)
            line.send(rtuRequest);
        else
            line.send(":01040000000BF0\r\n");
        EXPECT_EQ(!line.receive(150, 600).empty(), c.answered);
        // The configuration exchange at whatever speed.
        line.send(":006400009C\r\n");
        EXPECT_EQ(line.receiveText(150, 3000), ":01E40064B7\r\n");
    }
}
