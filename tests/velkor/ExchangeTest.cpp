// The configuration exchange through the window: exact bytes with a scripted peer on a pty, and
// end to end with qzv-sim. Deadlines and progress ticks are fired directly.
#include "ConfigBlock.h"
#include "ConfigDialog.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "FrameCodec.h"
#include "PtyPeer.h"
#include "ScriptedPrompter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

Bytes toBytes(const QByteArray& a)
{
    return Bytes(a.begin(), a.end());
}

// A read data reply: the device layout with the function code after the address.
Bytes readDataReply(const ConfigImage& image, const RegisterMap& map)
{
    Bytes body = toBytes(buildDeviceBlock(image, map));
    body.insert(body.begin() + 1, 0x64);
    return FrameCodec::asciiFrame(body);
}

Bytes exceptionReply(int function, int id)
{
    const Bytes body{0x01, static_cast<std::uint8_t>(function), static_cast<std::uint8_t>(id >> 8),
                     static_cast<std::uint8_t>(id & 0xFF)};
    return FrameCodec::asciiFrame(body);
}

// The raw bytes of an ASCII frame (the LRC pair left out).
Bytes rawOf(const std::string& frame)
{
    Bytes raw;
    for (std::size_t j = 1; j + 4 < frame.size(); j += 2)
        raw.push_back(FrameCodec::digitsToByte(static_cast<std::uint8_t>(frame[j]), static_cast<std::uint8_t>(frame[j + 1])));
    return raw;
}

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override { clearComPorts(); }
    void TearDown() override
    {
        dialog.reset();
        sim.reset();
        clearComPorts();
    }
    ConfigDialog& openOn(const std::string& path)
    {
        mapComPort(1, path);
        dialog = std::make_unique<ConfigDialog>(prompter);
        EXPECT_TRUE(dialog->serialPort().isOpen());
        return *dialog;
    }
    ConfigDialog& openOnSim(std::vector<std::string> args)
    {
        sim = std::make_unique<SimProcess>(std::move(args));
        return openOn(sim->devicePath());
    }
    // The transducer answers within a few milliseconds; give the bytes time to arrive. No events
    // are processed meanwhile, so the window's own timers do not run: the test fires them.
    static void letReplyArrive(int ms = 400) { QThread::msleep(static_cast<unsigned long>(ms)); }
    QProgressBar* bar() { return findControlAs<QProgressBar>(dialog.get(), 1024); }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto& b : prompter.boxes)
            texts << b.text;
        return texts;
    }
    void expectOneError(const QString& text)
    {
        ASSERT_EQ(prompter.boxes.size(), 1u) << boxTexts().join(" | ").toStdString();
        EXPECT_EQ(prompter.boxes[0].text, text);
        EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
        EXPECT_EQ(prompter.boxes[0].buttons, PromptButtons::Ok);
        EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
        EXPECT_FALSE(dialog->progressTimer().isActive());
    }
    // Runs the progress timer's ticks until it stops itself (at most `limit` ticks).
    int runProgressToEnd(int limit = 200)
    {
        int ticks = 0;
        while (dialog->progressTimer().isActive() && ticks < limit) {
            dialog->onProgressTick();
            ++ticks;
        }
        return ticks;
    }
    // A window holding model 100 with known line settings, as after a read.
    void prepareModel100(ConfigDialog& d)
    {
        ASSERT_EQ(d.selectModel(100), 1);
        d.setDeviceId(100);
        d.decodeLinkSettings(0x15);
        d.dataExchange().load();  // the radios show the transfer mode, as after a read
    }

    ScriptedPrompter prompter;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<ConfigDialog> dialog;
};

// ---------------------------------------------------------------- exact bytes

TEST_F(ExchangeTest, IdentifierRetryLoadsTheModelAndReadsAgain)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    d.startRead();
    EXPECT_EQ(peer.receiveText(), ":006400009C\r\n");
    EXPECT_TRUE(d.replyTimer().isActive());
    EXPECT_EQ(d.replyTimer().interval(), 1000);
    EXPECT_TRUE(d.progressTimer().isActive());
    EXPECT_EQ(d.progressTimer().interval(), 50);
    EXPECT_EQ(d.progressStep(), 20);

    peer.send(exceptionReply(0xE4, 100));
    letReplyArrive(50);
    d.onReplyDeadline();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(d.deviceId(), 100);
    EXPECT_EQ(d.registerList()->topLevelItemCount(), 11);
    EXPECT_EQ(peer.receiveText(), ":0064006438\r\n");
    EXPECT_TRUE(d.replyTimer().isActive());
    EXPECT_EQ(d.replyTimer().interval(), 1000);

    // The data reply fills the list and the settings.
    RegisterMap map = defaultRegisterMap(*findDeviceModel(100));
    map.registerRows[2].address = "0x0020";
    map.registerRows[2].coefficient = "4000";
    map.registerRows[3].size = "4";
    ConfigImage image;
    image.deviceId = 100;
    image.settings.address = 9;
    image.settings.linkSettings = 0xD5;
    image.settings.cellSize = 2;
    image.settings.networkMode = NetworkMode::ThreeWire;
    peer.send(readDataReply(image, map));
    letReplyArrive(50);
    d.onReplyDeadline();
    EXPECT_TRUE(prompter.boxes.empty());
    const QTreeWidgetItem* row2 = d.registerList()->topLevelItem(2);
    EXPECT_EQ(row2->text(1), "0x0020");
    EXPECT_EQ(row2->text(3), "4000");
    EXPECT_EQ(d.registerList()->topLevelItem(3)->text(2), "4");
    EXPECT_EQ(d.registerMap().registerRows[2].address, "0x0020");
    EXPECT_EQ(d.registerMap().registerRows[3].size, "4");
    EXPECT_EQ(d.deviceAddress(), 9);
    EXPECT_EQ(d.cellSize(), 2);
    EXPECT_EQ(d.networkMode(), NetworkMode::ThreeWire);
    EXPECT_EQ(d.networkChoice(), 0);
    EXPECT_EQ(d.transferMode(), 1);
    EXPECT_EQ(findControlAs<QComboBox>(&d, 1017)->currentText(), "9600");
    EXPECT_EQ(findControlAs<QComboBox>(&d, 1019)->currentText(), "ЧЕТ");
    EXPECT_EQ(findControlAs<QLineEdit>(&d, 1012)->text(), "9");
    EXPECT_TRUE(findControlAs<QAbstractButton>(&d, 1037)->isChecked());
}

TEST_F(ExchangeTest, ExceptionWithTheHeldIdentifierEndsSilently)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    d.startRead();
    peer.receive();
    peer.send(exceptionReply(0xE4, 100));
    letReplyArrive(50);
    d.onReplyDeadline();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_FALSE(d.replyTimer().isActive());
    EXPECT_TRUE(d.progressTimer().isActive());
    EXPECT_EQ(d.registerList()->topLevelItemCount(), 11);
}

TEST_F(ExchangeTest, RefusedWriteAlwaysShowsTheIdentifierMessage)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    d.startWrite();
    peer.receive();
    peer.send(exceptionReply(0xE5, 200));  // a known model, yet no model is loaded for a write
    letReplyArrive(50);
    d.onReplyDeadline();
    expectOneError("Ошибка ID устройства 200 вместо 100");
    EXPECT_EQ(d.deviceId(), 100);
    EXPECT_EQ(d.registerList()->topLevelItemCount(), 11);
    EXPECT_EQ(d.writePending(), 0);
}

TEST_F(ExchangeTest, WriteIsEchoedAndApplied)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    auto* address = findControlAs<QLineEdit>(&d, 1012);
    address->selectAll();
    QTest::keyClicks(address, "12");
    d.startWrite();
    EXPECT_EQ(d.writePending(), 1);
    EXPECT_EQ(d.replyTimer().interval(), 4000);
    EXPECT_EQ(d.progressStep(), 5);
    const std::string sent = peer.receiveText();
    EXPECT_EQ(sent.size(), 1u + 2 * (2 + 6 + 6 * 20 + 1) + 2);
    EXPECT_EQ(QByteArray::fromStdString(sent), d.frameText());
    const Bytes raw = rawOf(sent);
    ASSERT_GE(raw.size(), 8u);
    EXPECT_EQ(raw[0], 0x00);
    EXPECT_EQ(raw[1], 0x65);
    EXPECT_EQ(raw[2], 0x00);  // identifier 100
    EXPECT_EQ(raw[3], 100);
    EXPECT_EQ(raw[4], 12);  // the new address
    EXPECT_EQ(raw[5], 0x15);

    // The transducer answers from its new address with the same image.
    Bytes echo{12, 0x65, raw[2], raw[3]};
    echo.insert(echo.end(), raw.begin() + 5, raw.end());
    peer.send(FrameCodec::asciiFrame(echo));
    letReplyArrive(50);
    d.onReplyDeadline();
    EXPECT_TRUE(prompter.boxes.empty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(d.writePending(), 0);
    EXPECT_EQ(static_cast<std::uint8_t>(d.configBlock()[0]), 12);
    EXPECT_EQ(d.deviceAddress(), 12);
    EXPECT_TRUE(d.progressTimer().isActive());
}

TEST_F(ExchangeTest, EchoFromAnotherAddressIsATransmissionError)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    d.startWrite();
    const Bytes raw = rawOf(peer.receiveText());
    ASSERT_GE(raw.size(), 8u);
    Bytes echo{13, 0x65, raw[2], raw[3]};  // the block asked for address 0
    echo.insert(echo.end(), raw.begin() + 5, raw.end());
    peer.send(FrameCodec::asciiFrame(echo));
    letReplyArrive(50);
    const QByteArray before = d.configBlock();
    d.onReplyDeadline();
    expectOneError("Ошибка при передаче данных");
    EXPECT_EQ(d.configBlock(), before);
}

TEST_F(ExchangeTest, MissingLineFeedIsAReceptionError)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    d.startRead();
    peer.receive();
    Bytes reply = exceptionReply(0xE4, 100);
    reply.pop_back();
    peer.send(reply);
    letReplyArrive(50);
    d.onReplyDeadline();
    expectOneError("Ошибка при приеме данных");
    EXPECT_EQ(d.deviceId(), 0);
    EXPECT_EQ(d.registerList()->topLevelItemCount(), 0);
}

TEST_F(ExchangeTest, ReadDataShorterThanTheMapChangesNothing)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    d.startRead();
    peer.receive();
    const QStringList before{d.registerList()->topLevelItem(10)->text(1), d.registerList()->topLevelItem(10)->text(3)};
    peer.send(FrameCodec::asciiFrame(Bytes{1, 0x64, 0, 100, 0xD5, 4, 0x20, 0, 9}));
    letReplyArrive(50);
    d.onReplyDeadline();
    expectOneError("Ошибка при приеме данных");
    EXPECT_TRUE(d.configBlock().isEmpty());
    EXPECT_EQ(d.cellSize(), 0);
    EXPECT_EQ(d.registerList()->topLevelItem(10)->text(1), before[0]);
}

TEST_F(ExchangeTest, NetworkByteIsKeptAndSentBack)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    d.startRead();
    peer.receive();
    ConfigImage image;
    image.deviceId = 100;
    image.settings.address = 3;
    image.settings.linkSettings = 0x15;
    image.settings.cellSize = 2;
    image.settings.networkMode = static_cast<NetworkMode>(0x30);
    peer.send(readDataReply(image, d.registerMap()));
    letReplyArrive(50);
    d.onReplyDeadline();
    ASSERT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(d.networkMode(), static_cast<NetworkMode>(0x30));
    EXPECT_EQ(d.networkChoice(), 1);
    EXPECT_TRUE(findControlAs<QAbstractButton>(&d, 1038)->isChecked());
    d.startWrite();
    const Bytes raw = rawOf(peer.receiveText());
    ASSERT_GE(raw.size(), 8u);
    EXPECT_EQ(raw[7], 0x30);
}

TEST_F(ExchangeTest, ReadDuringAWriteIsIgnoredAndAWriteReplacesARead)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    d.startWrite();
    peer.receive();
    d.startRead();
    EXPECT_TRUE(peer.receive(20, 100).empty());
    EXPECT_EQ(d.replyTimer().interval(), 4000);
    d.onReplyDeadline();  // silence ends the write
    prompter.boxes.clear();
    d.startRead();
    EXPECT_EQ(peer.receiveText(), ":0064006438\r\n");
    EXPECT_EQ(d.replyTimer().interval(), 1000);
    d.startWrite();
    EXPECT_FALSE(peer.receive().empty());
    EXPECT_EQ(d.replyTimer().interval(), 4000);
    EXPECT_EQ(d.progressStep(), 5);
}

TEST_F(ExchangeTest, ProgressFillsInTwentyFiveTicksAndStopsOnTheNext)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    d.startRead();
    EXPECT_EQ(runProgressToEnd(), 26);
    EXPECT_EQ(bar()->value(), 500);
    prepareModel100(d);
    d.startWrite();
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(runProgressToEnd(), 101);
    EXPECT_EQ(bar()->value(), 500);
}

// ---------------------------------------------------------------- end to end with qzv-sim

TEST_F(ExchangeTest, SimulatedTransducerIsIdentifiedAndRead)
{
    ConfigDialog& d = openOnSim({"--model", "100", "--address", "7", "--settings", "0xD5", "--network", "0x20"});
    d.startRead();
    letReplyArrive();
    d.onReplyDeadline();  // the exception carrying 100
    EXPECT_EQ(d.deviceId(), 100);
    ASSERT_TRUE(d.replyTimer().isActive());
    letReplyArrive();
    d.onReplyDeadline();  // the data
    EXPECT_TRUE(prompter.boxes.empty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(d.registerList()->topLevelItemCount(), 11);
    EXPECT_EQ(d.deviceAddress(), 7);
    EXPECT_EQ(d.encodeLinkSettings(), 0xD5);
    EXPECT_EQ(d.networkMode(), NetworkMode::ThreeWire);
    EXPECT_EQ(d.cellSize(), 2);
    runProgressToEnd();
    EXPECT_EQ(bar()->value(), 500);
}

TEST_F(ExchangeTest, SimulatedWriteIsEchoedAndApplied)
{
    ConfigDialog& d = openOnSim({"--model", "401"});
    d.startRead();
    letReplyArrive();
    d.onReplyDeadline();
    letReplyArrive();
    d.onReplyDeadline();
    ASSERT_EQ(d.registerList()->topLevelItemCount(), 37);
    auto* address = findControlAs<QLineEdit>(&d, 1012);
    address->selectAll();
    QTest::keyClicks(address, "5");
    d.startWrite();
    letReplyArrive(1000);  // 573 characters of request
    d.onReplyDeadline();
    EXPECT_TRUE(prompter.boxes.empty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(d.deviceAddress(), 5);
    EXPECT_EQ(static_cast<std::uint8_t>(d.configBlock()[0]), 5);
}

TEST_F(ExchangeTest, SimulatedUnknownIdentifier)
{
    ConfigDialog& d = openOnSim({"--model", "777"});
    d.startRead();
    letReplyArrive();
    d.onReplyDeadline();
    expectOneError("Ошибка ID устройства 777 вместо 0");
    EXPECT_EQ(d.deviceId(), 0);
    EXPECT_EQ(d.registerList()->topLevelItemCount(), 0);
}

TEST_F(ExchangeTest, SilenceLeavesTheBarNearFourHundred)
{
    ConfigDialog& d = openOnSim({"--model", "100", "--fault", "silent"});
    d.startRead();
    for (int tick = 0; tick < 20; ++tick)  // 1000 ms of 50 ms ticks
        d.onProgressTick();
    letReplyArrive(100);
    d.onReplyDeadline();
    expectOneError("Преобразователь не отвечает");
    EXPECT_EQ(bar()->value(), 400);
}

TEST_F(ExchangeTest, NoPortMeansNoReply)
{
    dialog = std::make_unique<ConfigDialog>(prompter);
    dialog->startRead();
    dialog->onReplyDeadline();
    expectOneError("Преобразователь не отвечает");
}

class DamagedReply : public ExchangeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedReply, IsAReceptionError)
{
    ConfigDialog& d = openOnSim({"--model", "100", "--fault", GetParam()});
    d.startRead();
    letReplyArrive();
    d.onReplyDeadline();
    expectOneError("Ошибка при приеме данных");
    EXPECT_EQ(d.deviceId(), 0);
    EXPECT_EQ(d.registerList()->topLevelItemCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedReply, ::testing::Values("stray-byte", "lowercase", "bad-checksum"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

} // namespace
