// The monitor for a person who reads no Russian: the English translation loaded as the program
// loads it, the controls that show it, the log that must not change with the language, and what
// the accessibility tree tells a screen reader.
#include "AccessibleNames.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "FixedClock.h"
#include "FrameCodec.h"
#include "InterfaceLanguage.h"
#include "LineWindow.h"
#include "MonitorDialog.h"
#include "PollSessionSeam.h"
#include "ReplyWait.h"
#include "SettingsPanels.h"
#include "PtyPeer.h"
#include "ScriptedPrompter.h"
#include "TestApp.h"
#include "Translations.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <memory>

namespace {

// The interface language for one scope (the program's own translations).
class Language : public InterfaceLanguage {
public:
    // Holds the chosen language for as long as the object lives. Each test declares it before its
    // monitor, so the texts are already in that language while the window is built, and the
    // monitor is destroyed before the language goes.
    explicit Language(bool english) : InterfaceLanguage(english, QStringLiteral("dimsal")) { }
};

// Drives a monitor by hand: the peer plays the far end of the serial line, the prompter answers
// file choices and keeps the boxes shown, and the test itself advances the clock and fires the
// poll ticks.
class EnglishMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        clearComPorts();
        // Port 1 leads to the peer, so a request the monitor sends can be taken with
        // peer.receive() and a reply given with peer.send().
        mapComPort(1, peer.slavePath());
    }

    // A monitor whose logs go to `home`, with model 300's file loaded (9600 baud, ASCII or RTU).
    std::unique_ptr<MonitorDialog> openWith(const QTemporaryDir& home, std::uint8_t link = 0x15)
    {
        // Set before the monitor exists, because its logs are later looked for under this folder,
        // in PlorinTXT.
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        auto d = std::make_unique<MonitorDialog>(prompter, clock);
        d->show();
        const QString path = home.filePath("QZV_300.dat");
        QFile f(path);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which this
        // function, returning a monitor, cannot do.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeConfigFile(makeConfigFileContents(300, defaultRegisterMap(*findDeviceModel(300)),
                                                        {1, link, 2, NetworkMode::FourWire})));
        // Closing flushes the buffered bytes; the monitor opens the file by its path and could
        // otherwise find it short.
        f.close();
        // The answer to the file question has to be ready before loadConfigFile() asks it.
        prompter.choose(path);
        d->loadConfigFile();
        return d;
    }

    template <typename T> static T* control(MonitorDialog& d, int id) { return findControlAs<T>(&d, id); }

    PtyPeer peer;
    ScriptedPrompter prompter;
    FixedClock clock;
};

TEST_F(EnglishMonitorTest, ControlsAndBoxesAreInEnglish)
{
    const Language english(true);
    // Stops here if the translation is missing, instead of failing on every text below.
    ASSERT_TRUE(english.loaded);
    QTemporaryDir home;
    auto d = std::make_unique<MonitorDialog>(prompter, clock);
    struct Expect {
        int id;
        const char* text;
    };
    const Expect buttons[] = {{1094, "Start"}, {1095, "Stop"}, {1097, "Save"}, {1118, "Recording time"},
                              {1114, "Code"}};
    // QAbstractButton is the common base of push buttons and check boxes, so one loop reads 1094
    // and 1097 alike.
    for (const Expect& e : buttons)
        EXPECT_EQ(control<QAbstractButton>(*d, e.id)->text(), e.text) << e.id;
    const Expect groups[] = {{1002, "Voltage"}, {1003, "Current"}, {1027, "Active power"}, {1037, "Frequency"}};
    for (const Expect& e : groups)
        EXPECT_EQ(control<QGroupBox>(*d, e.id)->title(), e.text) << e.id;
    EXPECT_EQ(control<QLabel>(*d, 1112)->text(), "Nominal values");
    // An edit box has no caption of its own, so the translated name is looked for in its
    // accessible name.
    EXPECT_EQ(control<QWidget>(*d, 1090)->accessibleName(), "Poll period, ms");

    // The units toggle renames the groups from its own table.
    control<QPushButton>(*d, 1114)->click();
    EXPECT_EQ(control<QAbstractButton>(*d, 1114)->text(), "Phys. units");
    EXPECT_EQ(control<QGroupBox>(*d, 1002)->title(), "Voltage, V");
    EXPECT_EQ(control<QGroupBox>(*d, 1054)->title(), "Reactive power (Q'), var");

    d->startPolling();  // no configuration file yet
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "The program needs a configuration file to work");
    EXPECT_EQ(prompter.boxes[0].caption, "Oops");
}

TEST_F(EnglishMonitorTest, FailedReplyIsToldInEnglish)
{
    const Language english(true);
    QTemporaryDir home;
    auto d = openWith(home);
    d->startPolling();
    (void)peer.receive();
    // Time moves before the tick is fired, and the peer has sent nothing, so the tick finds an
    // empty buffer and puts up the box.
    clock.advanceMs(500);
    PollSessionSeam(d->session()).fireTick();  // nothing came back
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Receive buffer empty");
    EXPECT_EQ(prompter.boxes[0].caption, "Error");
}

TEST_F(EnglishMonitorTest, LogIsTheSameInBothLanguages)
{
    // One good reply logged by a Russian and by an English monitor at the same clock time.
    QByteArray logs[2];
    QStringList names[2];
    // The flag doubles as the index: false fills element 0 with the Russian log, true element 1
    // with the English one.
    for (bool english : {false, true}) {
        const Language language(english);
        // A new folder for each pass, so that exactly one log is found in it.
        QTemporaryDir home;
        // Set again in each pass, since the previous one moved the clock on by 500 ms and the two
        // logs are compared byte for byte.
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30, 456)));
        auto d = openWith(home, 0x95);  // RTU
        control<QCheckBox>(*d, 1097)->click();
        d->startPolling();
        (void)peer.receive();
        Bytes body{0x01, 0x04, 52, 0x13, 0x88, 0x00, 0x0A};  // Ua = 5000, Ub = 10, the rest zero
        // 52 data bytes are 26 registers of two bytes. The first two are 0x1388 = 5000 and 0x000A
        // = 10; the three leading bytes are address, function and byte count.
        body.resize(3 + 52, 0);
        peer.send(FrameCodec::rtuFrame(body));
        // The reply must have arrived before the tick is fired, or the tick would report an empty
        // buffer.
        waitForReply(d->session());
        clock.advanceMs(500);
        PollSessionSeam(d->session()).fireTick();
        d->stopPolling();
        ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
        const QDir logs_folder(home.filePath("PlorinTXT"));
        names[english] = logs_folder.entryList({"*.txt"}, QDir::Files, QDir::Name);
        ASSERT_EQ(names[english].size(), 1);
        QFile log(logs_folder.filePath(names[english].front()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        logs[english] = log.readAll();
        (void)peer.receive();  // the next request, if one went out
    }
    EXPECT_EQ(names[1], names[0]);
    // Two logs without the reading would also be equal, so the value itself is looked for first.
    EXPECT_TRUE(logs[0].contains("5000")) << logs[0].toStdString();
    EXPECT_EQ(logs[1], logs[0]);
}

TEST_F(EnglishMonitorTest, LineViewAndItsRefusalsAreInEnglish)
{
    const Language english(true);
    QTemporaryDir home;
    auto d = openWith(home);  // 9600 baud, two stop bits, ASCII
    LineWindow* line = d->openLineWindow();
    EXPECT_EQ(d->lineAction()->text(), "Line");
    EXPECT_EQ(line->windowTitle(), "Line");
    EXPECT_EQ(line->addButton()->text(), "Add…");
    EXPECT_EQ(line->removeButton()->text(), "Remove");
    EXPECT_EQ(line->showButton()->text(), "Show");
    QStringList headers;
    for (int c = 0; c < LineWindow::FirstValueColumn; ++c)
        headers << line->table()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"Address", "Model", "File", "State", "Good replies", "Failures",
                                    "Response time, ms"}));
    // Row 0 is the transducer of the loaded file, present before anything is added.
    EXPECT_EQ(line->table()->item(0, LineWindow::StateColumn)->text(), "not polled");
    EXPECT_EQ(d->openTrafficWindow()->model().headerData(TrafficModel::AddressColumn, Qt::Horizontal).toString(),
              "Address");

    const QString other = home.filePath("other.dat");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Address 5 does not clash with the loaded address 1, so the refusal is about speed alone:
    // 0x17 gives 19200 where 0x15 gives 9600.
    f.write(encodeConfigFile(
        makeConfigFileContents(300, defaultRegisterMap(*findDeviceModel(300)), {5, 0x17, 2, NetworkMode::FourWire})));
    f.close();
    prompter.choose(other);
    line->addButton()->click();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "The file other.dat cannot join the line: its speed is 19200, the line's is 9600.");
    EXPECT_EQ(prompter.boxes[0].caption, "Oops");
}

TEST_F(EnglishMonitorTest, SettingsPanelsFitTheirTexts)
{
    for (bool english : {false, true}) {
        const Language language(english);
        auto d = std::make_unique<MonitorDialog>(prompter, clock);
        d->show();
        const auto fits = [english](QWidget* panel) {
            // A failure here leaves only the lambda, so the remaining panels are still checked.
            ASSERT_TRUE(panel && panel->isVisible());
            // A panel without labels would have no clipped texts and pass for nothing.
            EXPECT_FALSE(panel->findChildren<QLabel*>().isEmpty());
            EXPECT_EQ(clippedTexts(panel), QStringList()) << english;
        };
        d->openPanel(MonitorDialog::PanelKind::File);
        fits(d->panel<FilePanel>());
        d->openPanel(MonitorDialog::PanelKind::Port);
        fits(d->panel<PortPanel>());
        d->openPanel(MonitorDialog::PanelKind::Modbus);
        fits(d->panel<ModbusPanel>());
        d->openPanel(MonitorDialog::PanelKind::Nominal);
        fits(d->panel<NominalPanel>());
    }
}

TEST_F(EnglishMonitorTest, ScreenReadersHearOnlyWhatTheWindowShows)
{
    for (bool english : {false, true}) {
        const Language language(english);
        auto d = std::make_unique<MonitorDialog>(prompter, clock);
        d->show();
        const QSet<QString> shown = textsOnScreen(d.get());
        const QList<ExposedControl> exposed = exposedControls(d.get());
        // A floor on the count, because the loops below would pass on an empty list.
        EXPECT_GT(exposed.size(), 40);
        for (const ExposedControl& c : exposed) {
            EXPECT_TRUE(c.widget->isVisible()) << "hidden control exposed as " << c.name.toStdString();
            // A hidden control is let through here, as the line above has already reported it.
            EXPECT_TRUE(!c.widget->isVisible() || shown.contains(c.name))
                << c.name.toStdString() << " is not on the screen (" << c.widget->metaObject()->className() << ")";
        }
        EXPECT_EQ(clippedTexts(d.get()), QStringList());
        // The hidden default button is not heard, and Enter still does its work.
        for (const ExposedControl& c : exposed)
            EXPECT_NE(c.widget, control<QWidget>(*d, 1050));
        // Shows that the button exists; were it missing, the comparison with null in the loop
        // above would hold for every control.
        EXPECT_NE(control<QPushButton>(*d, 1050), nullptr);
    }
}

}  // namespace
