// The window around the configuration exchange: the buttons start it, the list and the fields
// show what the session reports, its errors become boxes, the bar follows its progress. The
// exchange itself (bytes, replies, timers) is tested in core/ConfigSessionTest.cpp.
#include "ConfigBlock.h"
#include "ConfigDialog.h"
#include "ConfigReplies.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "FrameCodec.h"
#include "LineWatch.h"
#include "PeerReads.h"
#include "PtyPeer.h"
#include "FixedClock.h"
#include "RegisterDialog.h"
#include "ScriptedPrompter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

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
        watch = std::make_unique<LineWatch>(path);
        mapComPort(1, path);
        dialog = std::make_unique<ConfigDialog>(prompter, clock);
        EXPECT_TRUE(dialog->session().port().isOpen());
        return *dialog;
    }
    ConfigDialog& openOnSim(std::vector<std::string> args)
    {
        sim = std::make_unique<SimProcess>(std::move(args));
        return openOn(sim->devicePath());
    }
    // No events are processed while a test waits for a reply, so the session's timers do not
    // run: the test fires them once the reply is on the line.
    // A scripted reply, on the line before the test goes on.
    void sendReply(PtyPeer& peer, const Bytes& bytes)
    {
        peer.send(bytes);
        ASSERT_TRUE(watch->waitQueued(bytes.size()));
    }
    void deadline() { dialog->session().onReplyDeadline(); }
    template <typename T> T* control(int id)
    {
        auto* c = findControlAs<T>(dialog.get(), id);
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    QProgressBar* bar() { return control<QProgressBar>(1024); }
    // "Чтение" and "Запись", pressed as a user would.
    void clickRead() { control<QPushButton>(1009)->click(); }
    void clickWrite() { control<QPushButton>(1006)->click(); }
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
        EXPECT_FALSE(dialog->session().progressTimer().isActive());
    }
    int listed() { return dialog->registerList()->topLevelItemCount(); }
    // Runs the progress timer's ticks until it stops itself (at most `limit` ticks).
    int runProgressToEnd(int limit = 200)
    {
        int ticks = 0;
        while (dialog->session().progressTimer().isActive() && ticks < limit) {
            dialog->session().onProgressTick();
            ++ticks;
        }
        return ticks;
    }
    // A window holding model 100 with known line settings, as after a read.
    void prepareModel100(ConfigDialog& d)
    {
        ASSERT_TRUE(d.session().selectModel(100));
        d.session().setDeviceId(100);
        d.decodeLinkSettings(0x15);
        d.dataExchange().load();  // the radios show the transfer mode, as after a read
    }

    ScriptedPrompter prompter;
    FixedClock clock;
    std::unique_ptr<LineWatch> watch;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<ConfigDialog> dialog;
};

TEST_F(ExchangeTest, ReadFillsTheListAndTheFields)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    clickRead();
    EXPECT_EQ(receiveFrame(peer), ":006400009C\r\n");

    // The identification lists the model's rows, all selected, and names its file.
    sendReply(peer, exceptionReply(0xE4, 100));
    deadline();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(listed(), 11);
    EXPECT_EQ(d.firstSelectedRow(), 0);
    EXPECT_EQ(receiveFrame(peer), ":0064006438\r\n");

    // The data reply fills the list and the settings.
    RegisterMap map = defaultRegisterMap(*findDeviceModel(100));
    map.registerRows[2].address = "0x0020";
    map.registerRows[2].coefficient = "4000";
    map.registerRows[3].size = "4";
    ConfigImage image;
    image.deviceId = 100;
    image.settings = DeviceSettings{9, 0xD5, 2, NetworkMode::ThreeWire};
    sendReply(peer, readDataReply(image, map));
    deadline();
    EXPECT_TRUE(prompter.boxes.empty()) << boxTexts().join(" | ").toStdString();
    const QTreeWidgetItem* row2 = d.registerList()->topLevelItem(2);
    EXPECT_EQ(row2->text(1), "0x0020");
    EXPECT_EQ(row2->text(3), "4000");
    EXPECT_EQ(d.registerList()->topLevelItem(3)->text(2), "4");
    // What the list shows is taken back into the map.
    EXPECT_EQ(d.session().registerMap().registerRows[2].address, "0x0020");
    EXPECT_EQ(d.session().registerMap().registerRows[3].size, "4");
    EXPECT_EQ(d.deviceSettings(), (DeviceSettings{9, 0xD5, 2, NetworkMode::ThreeWire}));
    EXPECT_EQ(control<QComboBox>(1017)->currentText(), "9600");
    EXPECT_EQ(control<QComboBox>(1019)->currentText(), "ЧЕТ");
    EXPECT_EQ(control<QComboBox>(1021)->currentText(), "2");
    EXPECT_EQ(control<QLineEdit>(1012)->text(), "9");
    EXPECT_EQ(control<QLineEdit>(1004)->text(), "2");
    EXPECT_EQ(control<QLineEdit>(1028)->text(), "QZV_1XX.dat");
    EXPECT_TRUE(control<QAbstractButton>(1015)->isChecked());  // RTU
    EXPECT_TRUE(control<QAbstractButton>(1037)->isChecked());  // three-wire
}

TEST_F(ExchangeTest, RefusalsKeepTheListAndOnlyAForeignIdentifierIsShown)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    // The identifier held: the read ends silently.
    clickRead();
    receiveFrame(peer);
    sendReply(peer, exceptionReply(0xE4, 100));
    deadline();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(listed(), 11);
    // A write refused by another model: no model is loaded for a write.
    clickWrite();
    receiveFrame(peer);
    sendReply(peer, exceptionReply(0xE5, 200));
    deadline();
    expectOneError("Ошибка ID устройства 200 вместо 100");
    EXPECT_EQ(listed(), 11);
}

TEST_F(ExchangeTest, WriteTakesTheTypedAddressAndTheEchoShowsIt)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    auto* address = control<QLineEdit>(1012);
    address->selectAll();
    QTest::keyClicks(address, "12");
    clickWrite();
    const Bytes raw = rawOf(receiveFrame(peer));
    ASSERT_EQ(raw.size(), 128u);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 8), (Bytes{0x00, 0x65, 0x00, 100, 12, 0x15, 0x00, 0x10}));

    // The transducer answers from its new address with the same image.
    Bytes echo{12, 0x65, raw[2], raw[3]};
    echo.insert(echo.end(), raw.begin() + 5, raw.end());
    address->setText("0");  // changed meanwhile; the echo is what counts
    d.dataExchange().save();
    sendReply(peer, FrameCodec::asciiFrame(echo));
    deadline();
    EXPECT_TRUE(prompter.boxes.empty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(d.deviceSettings().address, 12);
    EXPECT_EQ(address->text(), "12");
    EXPECT_TRUE(d.session().progressTimer().isActive());
}

TEST_F(ExchangeTest, EchoedRowsGoIntoTheMapThatTheListAndTheEditorShow)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    // Texts the image cannot carry as typed: an edited address, a coefficient between its steps.
    d.setListedRow(3, "0x0003 ", "2", "4999.9");
    clickWrite();
    const Bytes raw = rawOf(receiveFrame(peer));
    ASSERT_GE(raw.size(), 8u);
    sendReply(peer, echoOf(raw, 0));
    deadline();
    ASSERT_TRUE(prompter.boxes.empty()) << boxTexts().join(" | ").toStdString();

    // The list shows what the transducer took, and the map holds the same.
    const QTreeWidgetItem* item = d.registerList()->topLevelItem(3);
    const RegisterEntry& row = d.session().registerMap().registerRows[3];
    EXPECT_EQ((QStringList{item->text(1), item->text(2), item->text(3)}), (QStringList{"0x0003", "2", "5000"}));
    EXPECT_EQ((QStringList{row.name, row.address, row.size, row.coefficient}),
              (QStringList{item->text(0), "0x0003", "2", "5000"}));
    d.registerList()->clearSelection();
    d.registerList()->topLevelItem(3)->setSelected(true);
    const RegisterDialog editor(d, d.prompter(), &d);
    EXPECT_EQ(editor.addressText(), "0x0003");
    EXPECT_EQ(editor.coefficientText(), "5000");
}

TEST_F(ExchangeTest, ReadDataShorterThanTheMapLeavesTheFormAsItWas)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    clickRead();
    receiveFrame(peer);
    const QStringList before{d.registerList()->topLevelItem(10)->text(1), d.registerList()->topLevelItem(10)->text(3)};
    sendReply(peer, FrameCodec::asciiFrame(Bytes{1, 0x64, 0, 100, 0xD5, 4, 0x20, 0, 9}));
    deadline();
    expectOneError("Ошибка при приеме данных");
    EXPECT_EQ(d.deviceSettings().cellSize, 0);
    EXPECT_EQ(control<QLineEdit>(1004)->text(), "0");
    EXPECT_EQ(d.registerList()->topLevelItem(10)->text(1), before[0]);
    EXPECT_EQ(d.registerList()->topLevelItem(10)->text(3), before[1]);
}

TEST_F(ExchangeTest, NetworkByteIsKeptAndSentBack)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    prepareModel100(d);
    clickRead();
    receiveFrame(peer);
    ConfigImage image;
    image.deviceId = 100;
    image.settings = DeviceSettings{3, 0x15, 2, static_cast<NetworkMode>(0x30)};
    sendReply(peer, readDataReply(image, d.session().registerMap()));
    deadline();
    ASSERT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(d.deviceSettings().networkMode, static_cast<NetworkMode>(0x30));
    // Any byte but three-wire reads as four-wire.
    EXPECT_TRUE(control<QAbstractButton>(1038)->isChecked());
    EXPECT_FALSE(control<QAbstractButton>(1037)->isChecked());
    clickWrite();
    const Bytes raw = rawOf(receiveFrame(peer));
    ASSERT_GE(raw.size(), 8u);
    EXPECT_EQ(raw[7], 0x30);
}

TEST_F(ExchangeTest, BarFollowsTheProgressAndStopsWhereAnErrorStopsIt)
{
    PtyPeer peer;
    ConfigDialog& d = openOn(peer.slavePath());
    clickRead();
    EXPECT_EQ(runProgressToEnd(), 26);
    EXPECT_EQ(bar()->value(), 500);  // the last tick goes beyond the end
    prepareModel100(d);
    clickWrite();
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(runProgressToEnd(), 101);
    EXPECT_EQ(bar()->value(), 500);

    // Silence: 1000 ms of 50 ms ticks, then the deadline.
    receiveFrame(peer);
    d.session().onReplyDeadline();  // the write's deadline passes unanswered too
    prompter.boxes.clear();
    clickRead();
    for (int tick = 0; tick < 20; ++tick)
        d.session().onProgressTick();
    deadline();
    expectOneError("Преобразователь не отвечает");
    EXPECT_EQ(bar()->value(), 400);
}

TEST_F(ExchangeTest, NoPortMeansNoReply)
{
    dialog = std::make_unique<ConfigDialog>(prompter, clock);
    clickRead();
    deadline();
    expectOneError("Преобразователь не отвечает");
}

// ---------------------------------------------------------------- end to end with qzv-sim

TEST_F(ExchangeTest, SimulatedTransducerIsIdentifiedAndRead)
{
    ConfigDialog& d = openOnSim({"--model", "100", "--address", "7", "--settings", "0xD5", "--network", "0x20"});
    clickRead();
    ASSERT_TRUE(watch->waitQueued(13));
    deadline();  // the exception carrying 100
    ASSERT_TRUE(d.session().replyTimer().isActive());
    ASSERT_TRUE(watch->waitQueued(259));
    deadline();  // the data
    EXPECT_TRUE(prompter.boxes.empty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(listed(), 11);
    EXPECT_EQ(d.deviceSettings(), (DeviceSettings{7, 0xD5, 2, NetworkMode::ThreeWire}));
    EXPECT_EQ(control<QLineEdit>(1012)->text(), "7");
    runProgressToEnd();
    EXPECT_EQ(bar()->value(), 500);
}

TEST_F(ExchangeTest, SimulatedUnknownIdentifierEmptiesTheList)
{
    openOnSim({"--model", "777"});
    clickRead();
    ASSERT_TRUE(watch->waitQueued(13));
    deadline();
    expectOneError("Ошибка ID устройства 777 вместо 0");
    EXPECT_EQ(listed(), 0);
    EXPECT_EQ(control<QLineEdit>(1028)->text(), "");
}

}  // namespace
