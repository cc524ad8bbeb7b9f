// The poll cycle as the window shows it: the buttons and fields that start, stop and time it,
// the boxes that answer the session's refusals and failures, and the controls that follow its
// state. The cycle itself (bytes, judgement, counters, log contents) is tested on the session
// alone in tests/dimsal/core/PollSessionTest.cpp.

#include "ConfigBlock.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "FixedClock.h"
#include "FrameCodec.h"
#include "MonitorDialog.h"
#include "MonitorFixture.h"
#include "PtyPeer.h"
#include "ScriptedPrompter.h"
#include "SettingsPanels.h"
#include "TestApp.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <ostream>

namespace {

using PollCycle = MonitorFixture;

// ---------------------------------------------------------------- end to end with qzv-sim

TEST_F(PollCycle, Model300FileOpensThroughThePanelAndTheButtonsRunTheCycle)
{
    // The simulator has to be mapped to COM1 before open(): with nothing mapped, the window comes
    // up with the port "НЕТ" and polling has no line.
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    open();

    // The file comes through the file panel, as a user opens it.
    dialog->openPanel(MonitorDialog::PanelKind::File);
    // The prompter is given its answer ahead of time, since onOpenClicked() asks for the path and
    // loads the file in one call.
    prompter.choose(writeConfig(300, 0x15));
    dialog->panel<FilePanel>()->onOpenClicked();
    EXPECT_EQ(session().readings().configName(), "QZV_300.dat");
    EXPECT_EQ(session().readings().plan().pollList.size(), 52);
    EXPECT_EQ(control<QLineEdit>(1091)->text(), "200");

    // Saving is chosen before the start because the running cycle disables this box; the session
    // then takes it over as saveLog().
    control<QCheckBox>(1097)->click();
    control<QPushButton>(1094)->click();
    EXPECT_TRUE(session().isRunning());
    EXPECT_TRUE(session().log().saveLog());
    EXPECT_FALSE(control<QCheckBox>(1097)->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(1118)->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(1090)->isReadOnly());
    EXPECT_TRUE(control<QLineEdit>(1092)->isReadOnly());

    // The loop stops at the first box, so a failed exchange is reported with its own text and not
    // as a wrong counter further down.
    for (int i = 0; i < 3; ++i) {
        tick();
        ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    }
    EXPECT_EQ(control<QLineEdit>(1052)->text(), "3");
    EXPECT_EQ(control<QLineEdit>(1051)->text(), "3");
    EXPECT_NE(control<QLineEdit>(1015)->text(), "0");  // Ia polled from the simulator
    // The simulator's reading is not fixed here, so the box is held against the session's own
    // text, after the check above has ruled out a zero that was never polled.
    EXPECT_EQ(control<QLineEdit>(1015)->text(), session().readings().values().valueTexts[4]);

    control<QPushButton>(1095)->click();
    EXPECT_FALSE(session().isRunning());
    EXPECT_FALSE(PollSessionSeam(session()).pollTimer().isActive());
    EXPECT_TRUE(control<QCheckBox>(1097)->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(1090)->isReadOnly());
    EXPECT_FALSE(session().log().isOpen());
    // Three replies went into one recording, so exactly one file is expected. Its name is a date
    // and time that can be written out here because the fixture's clock is set by the test.
    ASSERT_EQ(logFiles(), QStringList{"14_03__10_20_30.txt"});
}

// ---------------------------------------------------------------- boxes with a scripted peer

class ScriptedPeer : public PollCycle {
protected:
    // The base comes first, because mapping a port needs the fixture ready. The peer is a member
    // and so already exists, and its port is in place before a test calls open().
    void SetUp() override
    {
        PollCycle::SetUp();
        mapComPort(1, peer.slavePath());
    }
    // The test holds the far end of the line: what it receives is what the session sent, and no
    // reply comes unless the test sends one.
    PtyPeer peer;
};

// Field 1090 holds the period the user types and 1091 the minimum worked out from the loaded line
// settings. The start button compares the two; a load can raise the first to the second.
TEST_F(ScriptedPeer, TypedPeriodIsJudgedAgainstTheMinimumAndARefusedStartStillSendsOneRequest)
{
    open();
    loadConfig(300, 0x95);
    EXPECT_EQ(control<QLineEdit>(1091)->text(), "100");
    loadConfig(300, 0x15);
    EXPECT_EQ(control<QLineEdit>(1091)->text(), "200");

    // 150 lies between the two minimums just seen: it would pass at 100 but is refused at the 200
    // now in force.
    control<QLineEdit>(1090)->setText("150");
    control<QPushButton>(1094)->click();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Недопустимый период опроса");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::None);
    EXPECT_FALSE(session().isRunning());
    // The refusal comes with the request already sent. It reads address 01, function 04, start
    // 0000, count 001A (26 registers), and the checksum E1 brings the sum of the bytes, 1F, to
    // zero in eight bits.
    EXPECT_EQ(peer.receiveText(), ":01040000001AE1\r\n");

    // A loaded configuration that needs more time raises the period the field shows.
    control<QLineEdit>(1090)->setText("120");
    // This button hands the typed period to the session without starting the cycle. 120 is taken
    // although the minimum is 200, which leaves a low value for the next load to raise.
    control<QPushButton>(1050)->click();
    EXPECT_EQ(session().pollPeriod(), 120u);
    loadConfig(300, 0x12);  // 1200 baud ASCII
    EXPECT_EQ(control<QLineEdit>(1091)->text(), "1250");
    EXPECT_EQ(control<QLineEdit>(1090)->text(), "1250");
}

// The box may run its own event loop while it is open, so the state it is shown in matters: the
// prompter's hook samples that state during the box, and the checks are made afterwards.
TEST_F(ScriptedPeer, AFailedReplyShowsItsMessageOnceAfterTheCycleStopped)
{
    open();
    loadConfig(300, 0x15);
    control<QPushButton>(1094)->click();
    (void)peer.receive();
    // The box comes after the stop: the controls are given back before it shows.
    bool runningWhileShown = true;
    // Both flags start with the wrong answer, so a hook that never ran fails the test instead of
    // passing it.
    bool saveEnabledWhileShown = false;
    prompter.whileShown = [&] {
        runningWhileShown = session().isRunning();
        saveEnabledWhileShown = control<QCheckBox>(1097)->isEnabled();
    };
    tickNow();  // the peer stays silent
    // The hook holds references to locals of this test, so it is taken off as soon as its one box
    // has been seen.
    prompter.whileShown = nullptr;
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Буфер обмена пуст");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::None);
    EXPECT_FALSE(runningWhileShown);
    EXPECT_TRUE(saveEnabledWhileShown);
    // A tick that arrives after the stop must not judge the missing reply again and bring a second
    // box.
    tickNow();
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

TEST_F(ScriptedPeer, ExceptionTwoShowsItsMessage)
{
    open();
    loadConfig(300, 0x15);
    dialog->startPolling();
    EXPECT_EQ(peer.receiveText(), ":01040000001AE1\r\n");
    // An exception reply: function 04 with its high bit set gives 84, the code is 02, and the
    // checksum is 79 because 01 + 84 + 02 = 87 and 87 + 79 = 100 in hex.
    peer.send(":01840279\r\n");
    tick();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Адрес данных указанный в запросе не доступен данному подчиненному");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
}

TEST_F(ScriptedPeer, GoodReplyIsShownWithItsCounters)
{
    open();
    loadConfig(300, 0x15);
    dialog->startPolling();
    // The first request is already on the line, yet the box still reads 0: an exchange is counted
    // there once a tick has judged it.
    EXPECT_EQ(control<QLineEdit>(1052)->text(), "0");
    (void)peer.receive();
    // Ua = 5000, Ub = 10, the rest zero.
    Bytes body{0x01, 0x04, 52, 0x13, 0x88, 0x00, 0x0A};
    // The third byte announces 52 data bytes, two for each of the 26 registers requested. With the
    // three bytes before them the body is 55 long; 0x1388 gives 5000 and 0x000A gives 10.
    body.resize(3 + 52, 0);
    peer.send(FrameCodec::asciiFrame(body));
    tick();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    EXPECT_EQ(control<QLineEdit>(1005)->text(), "5000");
    EXPECT_EQ(control<QLineEdit>(1007)->text(), "10");
    EXPECT_EQ(control<QLineEdit>(1052)->text(), "1");
    EXPECT_EQ(control<QLineEdit>(1051)->text(), "1");
    dialog->stopPolling();
}

// The next request goes out before the boxes are filled; a tick's values and counters show together
// once the tick is over, and a tick that comes before they were shown does not take stale counters
// back from the boxes.
TEST_F(ScriptedPeer, ATickIsShownOnceItIsOverAndNoCountIsLost)
{
    open();
    loadConfig(300, 0x15);
    dialog->startPolling();
    (void)peer.receive();
    Bytes body{0x01, 0x04, 52, 0x13, 0x88};
    body.resize(3 + 52, 0);
    // Round one judges reply 1 and sends request 2; round two judges reply 2 and sends request 3.
    // The values of the first tick are still waiting to be shown when the second begins.
    for (int reply = 1; reply <= 2; ++reply) {
        peer.send(FrameCodec::asciiFrame(body));
        // The tick is fired directly and judges at once, so the reply must have arrived first;
        // otherwise it would count as missing and stop the cycle.
        waitForReply(session());
        clock.advanceMs(500);
        PollSessionSeam(session()).fireTick();  // no event runs between the ticks
        EXPECT_EQ(peer.receiveText(), ":01040000001AE1\r\n") << "the next request is out, reply " << reply;
    }
    EXPECT_EQ(control<QLineEdit>(1052)->text(), "1") << "the first tick was shown before the second was judged";
    // Showing the second tick is left to the event loop. Until it runs, the box stays one exchange
    // behind the session.
    QCoreApplication::processEvents();
    EXPECT_EQ(control<QLineEdit>(1005)->text(), "5000");
    EXPECT_EQ(control<QLineEdit>(1052)->text(), "2");
    EXPECT_EQ(control<QLineEdit>(1051)->text(), "2");
    EXPECT_EQ(session().replyCount(), 2u);
    dialog->stopPolling();
}

TEST_F(ScriptedPeer, StartWithoutConfigurationIsRefused)
{
    open();
    dialog->startPolling();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Для правильной работы программы необходим файл конфигурации");
    EXPECT_EQ(prompter.boxes[0].caption, "Ой");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::None);
    EXPECT_FALSE(session().isRunning());
    // Nothing at all goes out here, unlike a start refused for its period, which still sends one
    // request.
    EXPECT_TRUE(peer.receive(50, 200).empty());
}

TEST_F(PollCycle, StartWithoutPortShowsNoBox)
{
    open();
    ASSERT_EQ(session().line().chosenPort(), "НЕТ");
    loadConfig(300, 0x15);
    dialog->startPolling();
    // Fired by hand, so that both the start and a tick following it are shown to stay silent when
    // there is no port.
    PollSessionSeam(session()).fireTick();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_FALSE(session().isRunning());
}

// ---------------------------------------------------------------- timed recordings

TEST_F(ScriptedPeer, TimedRecordingShowsTheTimeLeftAndGivesTheControlsBackAtItsEnd)
{
    open();
    loadConfig(300, 0x15);
    control<QCheckBox>(1118)->click();
    EXPECT_FALSE(control<QLineEdit>(1092)->isReadOnly());
    control<QLineEdit>(1092)->setText("00 : 00 : 15");
    dialog->startPolling();
    ASSERT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(control<QLineEdit>(1093)->text(), "00 : 00 : 15");
    EXPECT_TRUE(control<QLineEdit>(1092)->isReadOnly());

    // 14.5 s of 15 leaves 500 ms, which still reads as one second. The 44 ms added below leave 456
    // ms, which reads as zero and ends the recording, a little before the full 15 s.
    clock.advanceMs(14500);
    PollSessionSeam(session()).fireCountdown();
    EXPECT_EQ(control<QLineEdit>(1093)->text(), "00 : 00 : 01");

    clock.advanceMs(44);
    PollSessionSeam(session()).fireCountdown();
    EXPECT_FALSE(session().isRunning());
    EXPECT_EQ(control<QLineEdit>(1093)->text(), "00 : 00 : 00");
    EXPECT_FALSE(control<QLineEdit>(1092)->isReadOnly());
    EXPECT_TRUE(control<QCheckBox>(1118)->isEnabled());
}

TEST_F(ScriptedPeer, BadRecordTimeIsRefusedAndGivesTheControlsBack)
{
    open();
    loadConfig(300, 0x15);
    control<QCheckBox>(1118)->click();
    // The first text has two parts where three are needed; the second has three, but 25 hours is
    // out of range.
    for (const char* text : {"00 : 00", "25 : 00 : 00"}) {
        // Boxes pile up in the prompter, so they are cleared for the count of one to hold in each
        // round.
        prompter.boxes.clear();
        control<QLineEdit>(1092)->setText(QString::fromUtf8(text));
        dialog->startPolling();
        ASSERT_EQ(prompter.boxes.size(), 1u) << text;
        EXPECT_EQ(prompter.boxes[0].text, "Задан неверный формат времени");
        EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
        EXPECT_FALSE(session().isRunning());
        EXPECT_TRUE(control<QCheckBox>(1118)->isEnabled());
        EXPECT_FALSE(control<QLineEdit>(1092)->isReadOnly());
    }
}

// ---------------------------------------------------------------- configuration loading

TEST_F(PollCycle, TruncatedFileIsReportedAndNothingIsApplied)
{
    open();
    QByteArray bytes = encodeConfigFile(
        makeConfigFileContents(300, defaultRegisterMap(*findDeviceModel(300)), {7, 0xD5, 2, NetworkMode::ThreeWire}));
    bytes.chop(3);
    const QString path = home.path() + "/broken.dat";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // The name of the field cut short is taken from the decoder on the same bytes, so the test
    // does not depend on the file's layout. It must not be empty, or the box could leave it out
    // unnoticed.
    const QString field = decodeConfigFile(bytes).incompleteField;
    ASSERT_FALSE(field.isEmpty());

    dialog->openPanel(MonitorDialog::PanelKind::File);
    prompter.choose(path);
    dialog->loadConfigFile();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("Файл конфигурации неполон или поврежден:\nbroken.dat\n") + field);
    EXPECT_EQ(prompter.boxes[0].caption, "Ой");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    // A file that opens but is incomplete leaves no name behind, whereas one that cannot be opened
    // at all does leave its name, with an empty poll list.
    EXPECT_TRUE(session().readings().configName().isEmpty());
    ASSERT_NE(dialog->panel<FilePanel>(), nullptr);
    EXPECT_TRUE(dialog->panel<FilePanel>()->fileName().isEmpty());
    // The file dialog has gone: the panel no longer stays open for it.
    FilePanel* panel = dialog->panel<FilePanel>();
    panel->applyClosingRule(nullptr);
    EXPECT_TRUE(panel->isClosed());
}

TEST_F(PollCycle, FileThatCannotBeOpenedIsReportedButItsNameIsTaken)
{
    open();
    dialog->openPanel(MonitorDialog::PanelKind::File);
    prompter.choose(home.path() + "/missing.dat");
    dialog->loadConfigFile();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Не могу создать файл ");
    EXPECT_EQ(prompter.boxes[0].caption, "Ой");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    EXPECT_EQ(session().readings().configName(), "missing.dat");
    EXPECT_EQ(dialog->panel<FilePanel>()->fileName(), "missing.dat");
    EXPECT_TRUE(session().readings().plan().pollList.isEmpty());
}

// ---------------------------------------------------------------- measurement log

TEST_F(PollCycle, LogThatCannotBeCreatedIsReportedAndPollingGoesOn)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    open();
    loadConfig(300, 0x15);
    // The log folder is a file now: nothing can be created in it.
    QDir(home.path()).rmdir("PlorinTXT");
    QFile blocker(home.path() + "/PlorinTXT");
    // Opening also proves that the folder was removed: with a directory still under this name it
    // would fail here.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    control<QCheckBox>(1097)->click();
    dialog->startPolling();
    // The poll timer keeps firing while the box is shown: such a tick must not stop polling
    // for want of a reply to a request that has not been sent yet.
    int ticksInsideTheBox = 0;
    // The hook fires a tick from inside the box, in the middle of the outer tick. If that inner
    // tick raised a box of its own, the hook would run again and the count would pass 1.
    prompter.whileShown = [&] {
        ++ticksInsideTheBox;
        PollSessionSeam(session()).fireTick();
    };
    tick();
    prompter.whileShown = nullptr;
    EXPECT_EQ(ticksInsideTheBox, 1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text,
              QStringLiteral("Не могу создать файл, ") + home.path() + "/PlorinTXT/14_03__10_20_30.txt");
    EXPECT_EQ(prompter.boxes[0].caption, "Увы ошибка");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    EXPECT_TRUE(session().isRunning());
    tick();
    EXPECT_EQ(prompter.boxes.size(), 1u);
    // Three ticks were fired but only two are counted, as the one inside the box judged nothing.
    // The failed log is reported once, not again at the second tick.
    EXPECT_EQ(control<QLineEdit>(1052)->text(), "2");
    dialog->stopPolling();
}

} // namespace
