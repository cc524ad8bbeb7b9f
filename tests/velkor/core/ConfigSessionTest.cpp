// The configuration exchange without a window: exact bytes with a scripted peer on a pty, and end
// to end with qzv-sim. Deadlines and progress ticks are fired directly; what the session reports
// is recorded in the order it reports it.
#include "ConfigBlock.h"
#include "ConfigReplies.h"
#include "ConfigSession.h"
#include "CoreTestApp.h"
#include "DeviceModel.h"
#include "FrameCodec.h"
#include "LineWatch.h"
#include "PeerReads.h"
#include "PtyPeer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The session needs an event dispatcher for its timers, and nothing more than QtCore.
class CoreAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
#ifdef QZV_SIM_PATH
        setenv("QZV_SIM", QZV_SIM_PATH, 0);
#endif
        coreTestApp();
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

// What the fields of a window holding model 100 say after a read of 0x15 line settings.
DeviceSettings model100Settings(std::uint8_t address = 0)
{
    return DeviceSettings{address, 0x15, 0, NetworkMode::FourWire};
}

class ConfigSessionTest : public ::testing::Test {
protected:
    void SetUp() override { clearComPorts(); }
    void TearDown() override
    {
        session.reset();
        sim.reset();
        clearComPorts();
    }
    ConfigSession& create()
    {
        session = std::make_unique<ConfigSession>();
        ConfigSession* s = session.get();
        QObject::connect(s, &ConfigSession::progressChanged,
                         [this](int p) { events.push_back("progress " + std::to_string(p)); });
        QObject::connect(s, &ConfigSession::progressTicked, [this](int p) { ticks.push_back(p); });
        QObject::connect(s, &ConfigSession::readDataReceived, [this] { events.push_back("read data"); });
        QObject::connect(s, &ConfigSession::writeEchoMatched, [this] { events.push_back("echo matched"); });
        QObject::connect(s, &ConfigSession::registerMapReplaced,
                         [this](const QString& name) { events.push_back("map " + name.toStdString()); });
        QObject::connect(s, &ConfigSession::errorOccurred, [this, s](const QString& text) {
            // The bar must stand still by the time the box is up.
            events.push_back((s->progressTimer().isActive() ? "error while ticking: " : "error: ")
                             + text.toStdString());
        });
        s->openFirstPort();
        return *s;
    }
    ConfigSession& openOn(const std::string& path)
    {
        watch = std::make_unique<LineWatch>(path);
        mark = std::make_unique<LineMark>(path);
        mapComPort(1, path);
        ConfigSession& s = create();
        EXPECT_TRUE(s.port().isOpen());
        return s;
    }
    ConfigSession& openOnSim(std::vector<std::string> args)
    {
        sim = std::make_unique<SimProcess>(std::move(args));
        return openOn(sim->devicePath());
    }
    // A scripted reply, on the line before the test goes on. No events are processed while a test
    // waits for the line, so the session's own timers do not run: the test fires them.
    void sendReply(PtyPeer& peer, const Bytes& bytes)
    {
        peer.send(bytes);
        ASSERT_TRUE(watch->waitQueued(bytes.size()));
    }
    // The one thing reported since the last look, which must be `text`.
    void expectOnly(const std::string& text)
    {
        ASSERT_EQ(events.size(), 1u) << ::testing::PrintToString(events);
        EXPECT_EQ(events[0], text);
        events.clear();
    }
    void expectNothingReported()
    {
        EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
        events.clear();
    }
    // Runs the progress timer's ticks until it stops itself (at most `limit` ticks).
    int runProgressToEnd(int limit = 200)
    {
        int count = 0;
        while (session->progressTimer().isActive() && count < limit) {
            session->onProgressTick();
            ++count;
        }
        return count;
    }
    // A session holding model 100, as after a read.
    void prepareModel100(ConfigSession& s)
    {
        ASSERT_TRUE(s.selectModel(100));
        s.setDeviceId(100);
        events.clear();
    }
    // Waits until the simulated transducer's reply of `chars` characters is on the line. A network
    // line has no pty to watch beside the session: its own port is asked, which takes nothing.
    void awaitReply(std::size_t chars)
    {
        if (watch) {
            ASSERT_TRUE(watch->waitQueued(chars)) << chars;
            return;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (session->port().queuedBytes() < chars && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_GE(session->port().queuedBytes(), chars);
    }
    // qzv-sim serving its line over the network, its name (tcp://... or modbus-tcp://...) behind
    // COM1.
    ConfigSession& startOnNetworkSim(std::vector<std::string> args)
    {
        sim = std::make_unique<SimProcess>(std::move(args));
        mapComPort(1, sim->devicePath());
        return create();
    }
    // Reads a simulated transducer: the identification, then `dataChars` characters of data.
    void readSimulated(ConfigSession& s, std::size_t dataChars)
    {
        ASSERT_TRUE(s.startRead());
        awaitReply(kExceptionChars);
        s.onReplyDeadline();  // the exception carrying the identifier
        ASSERT_TRUE(s.replyTimer().isActive());
        awaitReply(dataChars);
        s.onReplyDeadline();  // the data
    }
    // ':', address, function, identifier, LRC, CR LF.
    static constexpr std::size_t kExceptionChars = 13;
    // ':', the device layout with the function code after its address (7 + 6 * rows bytes), LRC,
    // CR LF: a read reply, and the echo of a write.
    static constexpr std::size_t kModel100Chars = 259;
    static constexpr std::size_t kModel401Chars = 571;

    std::unique_ptr<LineWatch> watch;
    std::unique_ptr<LineMark> mark;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<ConfigSession> session;
    std::vector<std::string> events;
    std::vector<int> ticks;
};

// ---------------------------------------------------------------- port

TEST_F(ConfigSessionTest, StartsOnTheFirstPortThatOpensInTheHostLineSettings)
{
    PtyPeer second;
    mapComPort(2, second.slavePath());
    ConfigSession& s = create();
    EXPECT_EQ(s.ports().chosenName(), "COM2");
    EXPECT_EQ(s.ports().openName(), "COM2");
    EXPECT_TRUE(s.port().isOpen());
    EXPECT_EQ(s.port().openedName(), second.slavePath());
    EXPECT_EQ(s.ports().lastOpenError("COM1"), ENOENT);
    expectNothingReported();
}

TEST_F(ConfigSessionTest, SwitchingDrainsTheNewLineAndClosingEndsTheExchange)
{
    PtyPeer first, second;
    mapComPort(1, first.slavePath());
    mapComPort(2, second.slavePath());
    const LineWatch secondLine(second.slavePath());
    const LineMark firstLine(first.slavePath());
    ConfigSession& s = create();
    second.send(std::string("stale"));
    ASSERT_TRUE(secondLine.waitQueued(5));
    s.switchPort("COM2");
    EXPECT_EQ(s.port().openedName(), second.slavePath());
    // What waited on the new line was nobody's reply.
    EXPECT_TRUE(s.port().readAvailable(64).empty());
    ASSERT_TRUE(s.startRead());
    EXPECT_EQ(receiveFrame(second), ":006400009C\r\n");
    EXPECT_EQ(firstLine.sentSoFar(first), "");
    s.close();
    EXPECT_FALSE(s.replyTimer().isActive());
    EXPECT_FALSE(s.progressTimer().isActive());
    EXPECT_FALSE(s.port().isOpen());
}

// ---------------------------------------------------------------- exact bytes

TEST_F(ConfigSessionTest, IdentifierRetryLoadsTheModelAndReadsAgain)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    ASSERT_TRUE(s.startRead());
    expectOnly("progress 0");
    EXPECT_EQ(receiveFrame(peer), ":006400009C\r\n");
    EXPECT_TRUE(s.replyTimer().isActive());
    EXPECT_EQ(s.replyTimer().interval(), 1000);
    EXPECT_TRUE(s.progressTimer().isActive());
    EXPECT_EQ(s.progressTimer().interval(), 50);
    EXPECT_EQ(s.progressStep(), 20);
    EXPECT_EQ(s.progressPosition(), 0);

    sendReply(peer, exceptionReply(0xE4, 100));
    s.onReplyDeadline();
    expectOnly("map QZV_1XX.dat");
    EXPECT_EQ(s.deviceId(), 100);
    EXPECT_EQ(s.registerMap().registerRows.size(), 20);
    EXPECT_EQ(s.registerMap().listedCount(), 11);
    EXPECT_EQ(receiveFrame(peer), ":0064006438\r\n");
    EXPECT_TRUE(s.replyTimer().isActive());
    EXPECT_EQ(s.replyTimer().interval(), 1000);
    EXPECT_EQ(s.frameText(), QByteArray(":01E40064B7\r\n"));

    // The data reply is kept as it came, for the window to show.
    RegisterMap map = defaultRegisterMap(*findDeviceModel(100));
    map.registerRows[2].address = "0x0020";
    map.registerRows[2].coefficient = "4000";
    map.registerRows[3].size = "4";
    ConfigImage image;
    image.deviceId = 100;
    image.settings = DeviceSettings{9, 0xD5, 2, NetworkMode::ThreeWire};
    sendReply(peer, readDataReply(image, map));
    s.onReplyDeadline();
    expectOnly("read data");
    EXPECT_EQ(s.configBlock(), buildDeviceBlock(image, map));
    EXPECT_EQ(s.configBlock()[0], 9);
    EXPECT_EQ(s.configBlock()[3], 0xD5);
    EXPECT_FALSE(s.replyTimer().isActive());
    EXPECT_TRUE(s.progressTimer().isActive());
}

TEST_F(ConfigSessionTest, ExceptionWithTheHeldIdentifierEndsSilently)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    prepareModel100(s);
    ASSERT_TRUE(s.startRead());
    events.clear();
    receiveFrame(peer);
    sendReply(peer, exceptionReply(0xE4, 100));
    s.onReplyDeadline();
    expectNothingReported();
    EXPECT_FALSE(s.replyTimer().isActive());
    EXPECT_TRUE(s.progressTimer().isActive());
    EXPECT_EQ(s.registerMap().registerRows.size(), 20);
    EXPECT_EQ(mark->sentSoFar(peer), "");
}

TEST_F(ConfigSessionTest, RefusedWriteAlwaysShowsTheIdentifierMessage)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    prepareModel100(s);
    s.startWrite([] { return model100Settings(); });
    events.clear();
    receiveFrame(peer);
    sendReply(peer, exceptionReply(0xE5, 200));  // a known model, yet no model is loaded for a write
    s.onReplyDeadline();
    expectOnly("error: Ошибка ID устройства 200 вместо 100");
    EXPECT_EQ(s.deviceId(), 100);
    EXPECT_EQ(s.registerMap().registerRows.size(), 20);
    EXPECT_FALSE(s.writePending());
}

TEST_F(ConfigSessionTest, WriteSendsTheImageAndTheEchoIsApplied)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    prepareModel100(s);
    bool pendingWhenAsked = false;
    bool blockEmptyWhenAsked = false;
    s.startWrite([&] {
        pendingWhenAsked = s.writePending();
        blockEmptyWhenAsked = s.configBlock().empty();
        return model100Settings(12);
    });
    expectOnly("progress 0");
    EXPECT_TRUE(pendingWhenAsked);
    EXPECT_TRUE(blockEmptyWhenAsked);
    EXPECT_TRUE(s.writePending());
    EXPECT_EQ(s.replyTimer().interval(), 4000);
    EXPECT_EQ(s.progressStep(), 5);
    const std::string sent = receiveFrame(peer);
    // ':', address and function, 6 + 6 * 20 bytes of image, LRC, CR LF.
    EXPECT_EQ(sent.size(), 261u);
    EXPECT_EQ(QByteArray::fromStdString(sent), s.frameText());
    const Bytes raw = rawOf(sent);
    ASSERT_EQ(raw.size(), 128u);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 8), (Bytes{0x00, 0x65, 0x00, 100, 12, 0x15, 0x00, 0x10}));

    // The transducer answers from its new address with the same image.
    sendReply(peer, echoOf(raw, 12));
    s.onReplyDeadline();
    expectOnly("echo matched");
    EXPECT_FALSE(s.writePending());
    // The block sent, its first byte replaced by the address that answered: read as the device
    // layout it says address 12.
    ASSERT_GE(s.configBlock().size(), 6u);
    EXPECT_EQ(Bytes(s.configBlock().begin(), s.configBlock().begin() + 6),
              (Bytes{0x0C, 0x64, 0x0C, 0x15, 0x00, 0x10}));
    EXPECT_TRUE(s.progressTimer().isActive());
}

TEST_F(ConfigSessionTest, EchoFromAnotherAddressIsATransmissionError)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    prepareModel100(s);
    s.startWrite([] { return model100Settings(); });
    events.clear();
    const Bytes raw = rawOf(receiveFrame(peer));
    ASSERT_GE(raw.size(), 8u);
    sendReply(peer, echoOf(raw, 13));  // the block asked for address 0
    const Bytes before = s.configBlock();
    s.onReplyDeadline();
    expectOnly("error: Ошибка при передаче данных");
    EXPECT_EQ(s.configBlock(), before);
}

TEST_F(ConfigSessionTest, EchoTooShortForAMapReplacedMeanwhileIsAReceptionError)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    prepareModel100(s);
    s.startWrite([] { return model100Settings(); });
    const Bytes raw = rawOf(receiveFrame(peer));
    ASSERT_GE(raw.size(), 8u);
    // Another map (as from a file) while the write waits: its 46 rows do not fit the 20 echoed.
    ASSERT_TRUE(s.selectModel(401));
    events.clear();
    sendReply(peer, echoOf(raw, 0));
    s.onReplyDeadline();
    expectOnly("error: Ошибка при приеме данных");
}

TEST_F(ConfigSessionTest, TransducerImageIsTheLastReadOrMatchedEchoEveryRowAsReported)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    prepareModel100(s);
    EXPECT_FALSE(s.transducerImage().has_value());  // nothing read yet

    // The transducer's hidden rows differ from the model's defaults the session keeps for them.
    RegisterMap reported = s.registerMap();
    reported.registerRows[2].address = "0x0020";
    reported.registerRows[2].coefficient = "4000";
    reported.registerRows[12].address = "0xFF10";
    reported.registerRows[12].size = "4";
    reported.registerRows[12].coefficient = "2500";
    reported.registerRows[19].coefficient = "7500";
    ConfigImage image;
    image.deviceId = 100;
    image.settings = DeviceSettings{9, 0xD5, 2, NetworkMode::ThreeWire};
    ASSERT_TRUE(s.startRead());
    receiveFrame(peer);
    sendReply(peer, readDataReply(image, reported));
    s.onReplyDeadline();
    const ConfigFileContents read = makeConfigFileContents(100, reported, image.settings);
    ASSERT_TRUE(s.transducerImage().has_value());
    EXPECT_EQ(*s.transducerImage(), read);
    EXPECT_NE(s.registerMap().registerRows[12], reported.registerRows[12]);

    // Failed exchanges leave it: silence, a differing echo.
    ASSERT_TRUE(s.startRead());
    receiveFrame(peer);
    s.onReplyDeadline();
    s.startWrite([] { return model100Settings(); });
    const Bytes refused = rawOf(receiveFrame(peer));
    ASSERT_GE(refused.size(), 8u);
    sendReply(peer, echoOf(refused, 13));
    s.onReplyDeadline();
    EXPECT_EQ(*s.transducerImage(), read);

    // A matched echo: the transducer holds what was sent, at the address that answered.
    s.startWrite([] { return model100Settings(12); });
    const Bytes raw = rawOf(receiveFrame(peer));
    ASSERT_GE(raw.size(), 8u);
    sendReply(peer, echoOf(raw, 12));
    s.onReplyDeadline();
    EXPECT_EQ(*s.transducerImage(), makeConfigFileContents(100, s.registerMap(), model100Settings(12)));
}

TEST_F(ConfigSessionTest, MissingLineFeedIsAReceptionError)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    ASSERT_TRUE(s.startRead());
    events.clear();
    receiveFrame(peer);
    Bytes reply = exceptionReply(0xE4, 100);
    reply.pop_back();
    sendReply(peer, reply);
    s.onReplyDeadline();
    expectOnly("error: Ошибка при приеме данных");
    EXPECT_EQ(s.deviceId(), 0);
    EXPECT_TRUE(s.registerMap().registerRows.isEmpty());
}

TEST_F(ConfigSessionTest, ReadDataShorterThanTheMapChangesNothing)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    prepareModel100(s);
    const RegisterMap before = s.registerMap();
    ASSERT_TRUE(s.startRead());
    events.clear();
    receiveFrame(peer);
    sendReply(peer, FrameCodec::asciiFrame(Bytes{1, 0x64, 0, 100, 0xD5, 4, 0x20, 0, 9}));
    s.onReplyDeadline();
    expectOnly("error: Ошибка при приеме данных");
    EXPECT_TRUE(s.configBlock().empty());
    EXPECT_EQ(s.registerMap(), before);
}

TEST_F(ConfigSessionTest, NetworkByteIsKeptAndSentBack)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    prepareModel100(s);
    s.startWrite([] { return DeviceSettings{3, 0x15, 2, static_cast<NetworkMode>(0x30)}; });
    const Bytes raw = rawOf(receiveFrame(peer));
    ASSERT_GE(raw.size(), 8u);
    EXPECT_EQ(raw[7], 0x30);
}

TEST_F(ConfigSessionTest, ReadDuringAWriteIsIgnoredAndAWriteReplacesARead)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    prepareModel100(s);
    s.startWrite([] { return model100Settings(); });
    receiveFrame(peer);
    events.clear();
    EXPECT_FALSE(s.startRead());
    expectNothingReported();
    EXPECT_EQ(mark->sentSoFar(peer), "");
    EXPECT_EQ(s.replyTimer().interval(), 4000);
    EXPECT_EQ(s.progressStep(), 5);
    s.onReplyDeadline();  // silence ends the write
    expectOnly("error: Преобразователь не отвечает");
    ASSERT_TRUE(s.startRead());
    EXPECT_EQ(receiveFrame(peer), ":0064006438\r\n");
    EXPECT_EQ(s.replyTimer().interval(), 1000);
    s.startWrite([] { return model100Settings(); });
    EXPECT_FALSE(receiveFrame(peer).empty());
    EXPECT_EQ(s.replyTimer().interval(), 4000);
    EXPECT_EQ(s.progressStep(), 5);
}

TEST_F(ConfigSessionTest, ProgressFillsInTwentyFiveTicksAndStopsOnTheNext)
{
    PtyPeer peer;
    ConfigSession& s = openOn(peer.slavePath());
    ASSERT_TRUE(s.startRead());
    EXPECT_EQ(runProgressToEnd(), 26);
    ASSERT_EQ(ticks.size(), 26u);
    EXPECT_EQ(ticks.front(), 20);
    EXPECT_EQ(ticks[24], 500);
    EXPECT_EQ(ticks.back(), 520);  // beyond the bar's end; the bar clamps it
    prepareModel100(s);
    ticks.clear();
    s.startWrite([] { return model100Settings(); });
    expectOnly("progress 0");
    EXPECT_EQ(s.progressPosition(), 0);
    EXPECT_EQ(runProgressToEnd(), 101);
    EXPECT_EQ(ticks[99], 500);
    EXPECT_EQ(ticks.back(), 505);
}

// ---------------------------------------------------------------- end to end with qzv-sim

TEST_F(ConfigSessionTest, SimulatedTransducerIsIdentifiedAndRead)
{
    ConfigSession& s = openOnSim({"--model", "100", "--address", "7", "--settings", "0xD5", "--network", "0x20"});
    readSimulated(s, kModel100Chars);
    EXPECT_EQ(events, (std::vector<std::string>{"progress 0", "map QZV_1XX.dat", "read data"}));
    EXPECT_EQ(s.deviceId(), 100);
    EXPECT_EQ(s.registerMap().listedCount(), 11);
    const auto decoded = decodeDeviceBlock(s.configBlock(), 20, 11);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->settings, (DeviceSettings{7, 0xD5, 2, NetworkMode::ThreeWire}));
    runProgressToEnd();
    EXPECT_EQ(ticks.back(), 520);
}

TEST_F(ConfigSessionTest, SimulatedWriteIsEchoedAndApplied)
{
    ConfigSession& s = openOnSim({"--model", "401"});
    readSimulated(s, kModel401Chars);
    ASSERT_EQ(s.registerMap().listedCount(), 37);
    const auto read = decodeDeviceBlock(s.configBlock(), 46, 0);
    ASSERT_TRUE(read.has_value());
    events.clear();
    DeviceSettings settings = read->settings;
    settings.address = 5;
    s.startWrite([&] { return settings; });
    awaitReply(kModel401Chars);  // the echo is as long as the request
    s.onReplyDeadline();
    EXPECT_EQ(events, (std::vector<std::string>{"progress 0", "echo matched"}));
    EXPECT_EQ(s.configBlock()[0], 5);
}

TEST_F(ConfigSessionTest, SimulatedUnknownIdentifier)
{
    ConfigSession& s = openOnSim({"--model", "777"});
    ASSERT_TRUE(s.startRead());
    events.clear();
    awaitReply(kExceptionChars);
    s.onReplyDeadline();
    // The map is emptied before the identifier is refused.
    EXPECT_EQ(events, (std::vector<std::string>{"map ", "error: Ошибка ID устройства 777 вместо 0"}));
    EXPECT_EQ(s.deviceId(), 0);
    EXPECT_TRUE(s.registerMap().registerRows.isEmpty());
}

TEST_F(ConfigSessionTest, SilenceStopsTheProgressNearFourHundred)
{
    ConfigSession& s = openOnSim({"--model", "100", "--fault", "silent"});
    ASSERT_TRUE(s.startRead());
    events.clear();
    for (int tick = 0; tick < 20; ++tick)  // 1000 ms of 50 ms ticks
        s.onProgressTick();
    s.onReplyDeadline();
    expectOnly("error: Преобразователь не отвечает");
    EXPECT_EQ(s.progressPosition(), 400);
    EXPECT_EQ(ticks.back(), 400);
}

TEST_F(ConfigSessionTest, NoPortMeansNoReply)
{
    ConfigSession& s = create();
    EXPECT_FALSE(s.port().isOpen());
    EXPECT_EQ(s.ports().openName(), "НЕТ");
    ASSERT_TRUE(s.startRead());
    events.clear();
    s.onReplyDeadline();
    expectOnly("error: Преобразователь не отвечает");
}

// ---------------------------------------------------------------- lines behind the network

TEST_F(ConfigSessionTest, SerialDeviceServerCarriesTheReadAndTheWrite)
{
    ConfigSession& s = startOnNetworkSim(
        {"--model", "100", "--address", "7", "--settings", "0xD5", "--network", "0x20", "--tcp-listen", "0"});
    ASSERT_EQ(sim->devicePath().rfind("tcp://127.0.0.1:", 0), 0u) << sim->devicePath();
    ASSERT_TRUE(s.port().isOpen());
    EXPECT_EQ(s.ports().openName(), "COM1");
    EXPECT_EQ(s.port().openedName(), sim->devicePath());

    readSimulated(s, kModel100Chars);
    EXPECT_EQ(events, (std::vector<std::string>{"progress 0", "map QZV_1XX.dat", "read data"}));
    EXPECT_EQ(s.deviceId(), 100);
    const auto read = decodeDeviceBlock(s.configBlock(), 20, 11);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->settings, (DeviceSettings{7, 0xD5, 2, NetworkMode::ThreeWire}));

    events.clear();
    DeviceSettings settings = read->settings;
    settings.address = 12;
    s.startWrite([&] { return settings; });
    awaitReply(kModel100Chars);  // the echo is as long as the request
    s.onReplyDeadline();
    EXPECT_EQ(events, (std::vector<std::string>{"progress 0", "echo matched"}));
    EXPECT_EQ(s.configBlock()[0], 12);
    ASSERT_TRUE(s.transducerImage().has_value());
    EXPECT_EQ(s.transducerImage()->settings.address, 12);
}

// A Modbus TCP gateway carries polls, not the vendor's frames: the session does not take it, says
// why in the tooltip, and the search goes on to the next port.
TEST_F(ConfigSessionTest, ModbusTcpGatewayIsRefusedAndTheSearchGoesOn)
{
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--model", "100", "--modbus-tcp-listen", "0"});
    const std::string gateway = sim->devicePath();
    ASSERT_EQ(gateway.rfind("modbus-tcp://127.0.0.1:", 0), 0u) << gateway;
    mapComPort(1, gateway);
    PtyPeer second;
    mapComPort(2, second.slavePath());
    ConfigSession& s = create();
    EXPECT_EQ(s.ports().lastOpenError("COM1"), EPROTONOSUPPORT);
    EXPECT_EQ(s.ports().toolTip("COM1"),
              "COM1: " + gateway + "\nModbus TCP не передаёт обмен конфигурацией: укажите tcp://");
    EXPECT_EQ(s.ports().openName(), "COM2");
    EXPECT_EQ(s.port().openedName(), second.slavePath());

    // Picked by name it is refused again, and the port in use stays.
    s.switchPort("COM1");
    EXPECT_EQ(s.ports().openName(), "COM2");
    EXPECT_EQ(s.ports().chosenName(), "COM2");
    EXPECT_EQ(s.ports().lastOpenError("COM1"), EPROTONOSUPPORT);
    EXPECT_EQ(s.port().openedName(), second.slavePath());

    // Alone on the machine it leaves the session without a port.
    clearComPorts();
    mapComPort(1, gateway);
    session.reset();
    ConfigSession& alone = create();
    EXPECT_FALSE(alone.port().isOpen());
    EXPECT_EQ(alone.ports().openName(), "НЕТ");
    EXPECT_EQ(alone.ports().lastOpenError("COM1"), EPROTONOSUPPORT);
    expectNothingReported();
}

struct Damage {
    const char* fault;
    std::size_t chars;  // of the damaged identification reply
};

class DamagedReply : public ConfigSessionTest, public ::testing::WithParamInterface<Damage> { };

TEST_P(DamagedReply, IsAReceptionError)
{
    ConfigSession& s = openOnSim({"--model", "100", "--fault", GetParam().fault});
    ASSERT_TRUE(s.startRead());
    events.clear();
    awaitReply(GetParam().chars);
    s.onReplyDeadline();
    expectOnly("error: Ошибка при приеме данных");
    EXPECT_EQ(s.deviceId(), 0);
    EXPECT_TRUE(s.registerMap().registerRows.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedReply,
                         ::testing::Values(Damage{"stray-byte", 14}, Damage{"lowercase", 13},
                                           Damage{"bad-checksum", 13}),
                         [](const auto& info) {
                             std::string name = info.param.fault;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

}  // namespace
