// The poll cycle, configuration loading and the measurement log, end to end: the monitor's real
// window polls qzv-sim (or a scripted peer, where exact bytes matter) over a real pty, with a
// fixed clock and timer handlers fired directly.

#include "ConfigBlock.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "FixedClock.h"
#include "FrameCodec.h"
#include "MonitorDialog.h"
#include "PtyPeer.h"
#include "ScriptedPrompter.h"
#include "TestApp.h"
#include "SettingsPanels.h"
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

void ensureApp()
{
    testApp();
}

const QDateTime kStart(QDate(2026, 3, 14), QTime(10, 20, 30, 456));

class PollCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(home.isValid());
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        clearComPorts();
        clock.set(kStart);
    }

    void open()
    {
        dialog = std::make_unique<MonitorDialog>(prompter, clock);
        dialog->show();
    }

    template <typename T>
    T* control(int id) { return findControlAs<T>(dialog.get(), id); }

    QString writeConfig(int model, std::uint8_t link, NetworkMode network = NetworkMode::FourWire, std::uint8_t address = 1)
    {
        const QString path = home.path() + QStringLiteral("/QZV_%1.dat").arg(model);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeConfigFile(makeConfigFileContents(static_cast<std::uint32_t>(model), defaultRegisterMap(*findDeviceModel(model)), {address, link, 2, network})));
        return path;
    }

    void loadConfig(int model, std::uint8_t link, NetworkMode network = NetworkMode::FourWire)
    {
        prompter.choose(writeConfig(model, link, network));
        dialog->loadConfigFile();
    }

    // Lets the transducer answer the request in flight, then fires the poll timer.
    void tick(qint64 clockStepMs = 500, unsigned long waitMs = 250)
    {
        QThread::msleep(waitMs);
        clock.advanceMs(clockStepMs);
        dialog->onPollTick();
    }

    QStringList logFiles() const
    {
        return QDir(home.path() + "/PlorinTXT").entryList({"*.txt"}, QDir::Files, QDir::Name);
    }

    QString readLog(const QString& name) const
    {
        QFile f(home.path() + "/PlorinTXT/" + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return fromCp1251(f.readAll());
    }

    // The row the log must hold for what the window shows now, written at the clock's time.
    QString expectedRow() const
    {
        const QDateTime local = clock.localNow();
        QString row = QString::asprintf("%02d:%02d:%02d,%d\t", local.time().hour(), local.time().minute(),
                                        local.toUTC().time().second(), local.toUTC().time().msec() / 100);
        const bool physical = dialog->physicalUnits != 0;
        for (int j = 0; j < 26; ++j) {
            if (!dialog->paramPresent[j])
                continue;
            QString text = findControlAs<QLineEdit>(dialog.get(), kParameterControls[j].valueBox)->text();
            if (physical)
                text.replace(QLatin1Char('.'), QLatin1Char(','));
            row += text + QLatin1Char('\t');
        }
        if (dialog->paramPresent[kFrequencyIndex]) {
            QString text = findControlAs<QLineEdit>(dialog.get(), 1053)->text();
            if (physical)
                text.replace(QLatin1Char('.'), QLatin1Char(','));
            row += text;
        }
        return row + QStringLiteral("\r\n");
    }

    QTemporaryDir home;
    ScriptedPrompter prompter;
    FixedClock clock;
    std::unique_ptr<MonitorDialog> dialog;
};

// ---------------------------------------------------------------- end to end with qzv-sim

TEST_F(PollCycle, Model300FilePollsAndLeavesALogOfWhatWasShown)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    open();

    // The file comes through the file panel, as a user opens it.
    dialog->openFilePanel();
    prompter.choose(writeConfig(300, 0x15));
    dialog->filePanel->onOpenClicked();
    EXPECT_EQ(dialog->configPath, "QZV_300.dat");
    EXPECT_EQ(dialog->pollList.size(), 52);
    EXPECT_EQ(dialog->startRegister, 0x0000);
    EXPECT_EQ(dialog->minPollPeriod, 200u);

    control<QCheckBox>(1097)->click();
    control<QPushButton>(1094)->click();
    EXPECT_EQ(dialog->running, 1);
    EXPECT_TRUE(dialog->PollTimer.isActive());
    EXPECT_EQ(dialog->PollTimer.interval(), 500);
    EXPECT_FALSE(control<QCheckBox>(1097)->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(1090)->isReadOnly());

    QStringList rows;
    for (int i = 0; i < 3; ++i) {
        tick();
        ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
        rows << expectedRow();
    }
    EXPECT_EQ(dialog->replyCount, 3u);
    EXPECT_EQ(dialog->requestCount, 3u);
    EXPECT_EQ(control<QLineEdit>(1052)->text(), "3");
    EXPECT_NE(control<QLineEdit>(1015)->text(), "0");  // Ia polled from the simulator

    control<QPushButton>(1095)->click();
    EXPECT_EQ(dialog->running, 0);
    EXPECT_FALSE(dialog->PollTimer.isActive());
    EXPECT_TRUE(control<QCheckBox>(1097)->isEnabled());
    EXPECT_FALSE(dialog->logFile);

    ASSERT_EQ(logFiles(), QStringList{"14_03__10_20_30.txt"});
    const QString header = QStringLiteral("Время        \tUa\tUb\tUc\tUo\tIa\tIb\tIc\tIo\tUab\tUbc\tUca\tPa\tPb\tPc\tP\t"
                                          "Qa\tQb\tQc\tQ\tSa\tSb\tSc\tQ'a\tQ'b\tQ'c\t\r\n");
    EXPECT_EQ(readLog(logFiles()[0]), QStringLiteral("14_03__10_20_30.txt\r\n\r\n") + header + rows.join(QString()));
}

TEST_F(PollCycle, PhysicalDisplayLogsWithCommasAndThreeWireLeavesOutThePhases)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    open();
    loadConfig(300, 0x95, NetworkMode::ThreeWire);  // RTU this time
    EXPECT_EQ(dialog->rtuMode, 1);
    control<QPushButton>(1114)->click();
    control<QCheckBox>(1097)->click();
    control<QPushButton>(1094)->click();
    tick();
    tick();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    const QString lastRow = expectedRow();
    EXPECT_TRUE(lastRow.contains(QLatin1Char(',')));
    dialog->stopPolling();

    ASSERT_EQ(logFiles().size(), 1);
    const QStringList lines = readLog(logFiles()[0]).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[2], QStringLiteral("Время        \tIa\tIb\tIc\tUab\tUbc\tUca\tP\tQ\tS\t"));
    EXPECT_EQ(lines[4] + QStringLiteral("\r\n"), lastRow);
}

TEST_F(PollCycle, ExceptionFromTheSimulatorStopsWithItsMessage)
{
    SimProcess sim({"--model", "300", "--fault", "exception=2"});
    mapComPort(1, sim.devicePath());
    open();
    loadConfig(300, 0x15);
    dialog->startPolling();
    tick();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Адрес данных указанный в запросе не доступен данному подчиненному");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(dialog->running, 0);
    EXPECT_FALSE(dialog->PollTimer.isActive());
}

// Every fault the simulator can inject stops the cycle at the first tick with its message.
struct FaultCase {
    const char* what;
    const char* fault;
    std::uint8_t settings;
    const char* message;
    unsigned long waitMs = 250;  // the split reply's second half follows 300 ms after the first
};

class SimulatorFault : public PollCycle, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimulatorFault, StopsTheCycleWithItsMessage)
{
    const FaultCase& c = GetParam();
    SimProcess sim({"--model", "300", "--settings", std::to_string(c.settings), "--fault", c.fault});
    mapComPort(1, sim.devicePath());
    open();
    loadConfig(300, c.settings);
    dialog->startPolling();
    tick(500, c.waitMs);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(dialog->running, 0);
    EXPECT_FALSE(dialog->PollTimer.isActive());
    EXPECT_EQ(dialog->replyCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimulatorFault,
    ::testing::Values(
        FaultCase{"silent", "silent", 0x15, "Буфер обмена пуст"},
        FaultCase{"bad_lrc", "bad-checksum", 0x15, "Ошибка контрольной суммы"},
        FaultCase{"bad_crc", "bad-checksum", 0x95, "Ошибка контрольной суммы"},
        FaultCase{"lower_case_digits", "lowercase", 0x15, "Ошибка контрольной суммы"},
        FaultCase{"split_ascii_reply", "split", 0x15, "Ошибка при приеме стопового байта", 150},
        FaultCase{"split_rtu_reply", "split", 0x95, "Ошибка контрольной суммы", 150},
        FaultCase{"stray_byte_before_colon", "stray-byte", 0x15, "Ошибка при приеме стартового байта"},
        FaultCase{"no_cr", "no-cr", 0x15, "Ошибка контрольной суммы"},
        FaultCase{"exception_1", "exception=1", 0x15, "Принятый код функции не может быть обработан на подчиненном"},
        FaultCase{"exception_3_rtu", "exception=3", 0x95,
                  "Величина содержащаяся в поле данных запроса является не допустимой величиной для подчиненного"},
        FaultCase{"exception_4", "exception=4", 0x15, "Подчиненный не отвечает"},
        FaultCase{"exception_5", "exception=5", 0x15, "Ошибка"}),
    [](const auto& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------- exact bytes with a scripted peer

class ScriptedPeer : public PollCycle {
protected:
    void SetUp() override
    {
        PollCycle::SetUp();
        mapComPort(1, peer.slavePath());
    }
    PtyPeer peer;
};

TEST_F(ScriptedPeer, MinimumPeriodDependsOnFramingAndARefusedStartStillSendsOneRequest)
{
    open();
    loadConfig(300, 0x95);
    EXPECT_EQ(dialog->minPollPeriod, 100u);
    loadConfig(300, 0x15);
    EXPECT_EQ(dialog->minPollPeriod, 200u);
    EXPECT_EQ(control<QLineEdit>(1091)->text(), "200");

    control<QLineEdit>(1090)->setText("150");
    control<QPushButton>(1094)->click();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Недопустимый период опроса");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(dialog->running, 0);
    EXPECT_FALSE(dialog->PollTimer.isActive());
    EXPECT_EQ(peer.receiveText(), ":01040000001AE1\r\n");

    // A loaded configuration that needs more time raises the period.
    control<QLineEdit>(1090)->setText("120");
    control<QPushButton>(1050)->click();
    EXPECT_EQ(dialog->pollPeriod, 120u);
    loadConfig(300, 0x12);  // 1200 baud ASCII
    EXPECT_EQ(dialog->minPollPeriod, 1250u);
    EXPECT_EQ(dialog->pollPeriod, 1250u);
}

TEST_F(ScriptedPeer, RtuRequestGoesOutInRtuFraming)
{
    open();
    loadConfig(300, 0x95);
    dialog->startPolling();
    EXPECT_EQ(peer.receive(), (Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x1A, 0x71, 0xC1}));
    dialog->stopPolling();
}

TEST_F(ScriptedPeer, SilenceStopsTheCycleWithOneMessage)
{
    open();
    loadConfig(300, 0x15);
    dialog->startPolling();
    (void)peer.receive();
    tick();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Буфер обмена пуст");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(dialog->running, 0);
    EXPECT_FALSE(dialog->PollTimer.isActive());
    tick();
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

TEST_F(ScriptedPeer, ExceptionTwoStopsWithItsMessage)
{
    open();
    loadConfig(300, 0x15);
    dialog->startPolling();
    EXPECT_EQ(peer.receiveText(), ":01040000001AE1\r\n");
    peer.send(":01840279\r\n");
    tick();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Адрес данных указанный в запросе не доступен данному подчиненному");
    EXPECT_EQ(dialog->running, 0);
}

TEST_F(ScriptedPeer, GoodRepliesAreCountedAndAnswerTheNextRequest)
{
    open();
    loadConfig(300, 0x15);
    dialog->startPolling();
    EXPECT_EQ(dialog->replyCount, 0u);
    EXPECT_EQ(dialog->requestCount, 0u);
    (void)peer.receive();
    // Ua = 5000, Ub = 10, the rest zero.
    Bytes body{0x01, 0x04, 52, 0x13, 0x88, 0x00, 0x0A};
    body.resize(3 + 52, 0);
    peer.send(FrameCodec::asciiFrame(body));
    // A late tick: the timer is not running when it is handled, and the tick must arm it again
    // from its own request so the next reply gets a whole period.
    dialog->PollTimer.stop();
    tick();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    EXPECT_TRUE(dialog->PollTimer.isActive());
    EXPECT_EQ(dialog->PollTimer.interval(), static_cast<int>(dialog->pollPeriod));
    EXPECT_EQ(dialog->PollTimer.timerType(), Qt::PreciseTimer);
    EXPECT_EQ(dialog->replyCount, 1u);
    EXPECT_EQ(dialog->requestCount, 1u);
    EXPECT_EQ(control<QLineEdit>(1005)->text(), "5000");
    EXPECT_EQ(control<QLineEdit>(1007)->text(), "10");
    EXPECT_EQ(peer.receiveText(), ":01040000001AE1\r\n");
    dialog->stopPolling();
}

TEST_F(ScriptedPeer, StartWithoutConfigurationIsRefused)
{
    open();
    dialog->startPolling();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Для правильной работы программы необходим файл конфигурации");
    EXPECT_EQ(prompter.boxes[0].caption, "Ой");
    EXPECT_EQ(dialog->running, 0);
    EXPECT_TRUE(peer.receive(50, 200).empty());
}

TEST_F(PollCycle, StartWithoutPortSendsNothingAndArmsNoTimer)
{
    open();
    ASSERT_EQ(dialog->portName, "НЕТ");
    loadConfig(300, 0x15);
    dialog->startPolling();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(dialog->running, 0);
    EXPECT_FALSE(dialog->PollTimer.isActive());
    dialog->onPollTick();
    EXPECT_TRUE(prompter.boxes.empty());
}

// ---------------------------------------------------------------- timed recordings

struct TimedCase {
    const char* what;
    QTime start;
    const char* recordTime;
    int lastRunningMs;  // a DurationTimer tick this long after the start still runs
    int stopMs;         // and this one ends the recording
    const char* remainingAtLastRunning;
};

class TimedRecording : public ScriptedPeer, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedRecording, EndsAtStartPlusDuration)
{
    const TimedCase& c = GetParam();
    clock.set(QDateTime(QDate(2026, 3, 14), c.start));
    open();
    loadConfig(300, 0x15);
    control<QCheckBox>(1118)->click();
    control<QLineEdit>(1092)->setText(QString::fromUtf8(c.recordTime));
    dialog->startPolling();
    ASSERT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(dialog->DurationTimer.isActive());
    EXPECT_EQ(dialog->DurationTimer.interval(), 500);
    EXPECT_EQ(control<QLineEdit>(1093)->text(), QString::fromUtf8(c.recordTime));

    clock.set(QDateTime(QDate(2026, 3, 14), c.start).addMSecs(c.lastRunningMs));
    dialog->onDurationTick();
    EXPECT_EQ(dialog->running, 1);
    EXPECT_EQ(control<QLineEdit>(1093)->text(), QString::fromUtf8(c.remainingAtLastRunning));

    clock.set(QDateTime(QDate(2026, 3, 14), c.start).addMSecs(c.stopMs));
    dialog->onDurationTick();
    EXPECT_EQ(dialog->running, 0);
    EXPECT_FALSE(dialog->PollTimer.isActive());
    EXPECT_FALSE(dialog->DurationTimer.isActive());
    EXPECT_EQ(control<QLineEdit>(1093)->text(), "00 : 00 : 00");
    EXPECT_FALSE(control<QLineEdit>(1092)->isReadOnly());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimedRecording,
    ::testing::Values(
        // The start's milliseconds do not count: the clock's second 30 + 15 ends it.
        TimedCase{"fifteen_seconds", QTime(10, 20, 30, 456), "00 : 00 : 15", 14500, 14544, "00 : 00 : 01"},
        TimedCase{"across_midnight", QTime(23, 59, 50, 0), "00 : 00 : 15", 14999, 15000, "00 : 00 : 01"},
        TimedCase{"sixty_minutes_accepted", QTime(10, 59, 30, 0), "00 : 60 : 45", 3644900, 3645000, "00 : 00 : 01"},
        TimedCase{"compact_form", QTime(8, 0, 0, 0), "1:2:3", 3723000 - 1000, 3723000, "00 : 00 : 01"},
        // A whole day no longer ends at once: it runs until the same time tomorrow.
        TimedCase{"whole_day", QTime(12, 0, 0, 0), "24 : 00 : 00", 1000, 86400000, "23 : 59 : 59"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ScriptedPeer, BadRecordTimeIsRefusedAndGivesTheControlsBack)
{
    open();
    loadConfig(300, 0x15);
    control<QCheckBox>(1118)->click();
    for (const char* text : {"00 : 00", "25 : 00 : 00"}) {
        prompter.boxes.clear();
        control<QLineEdit>(1092)->setText(QString::fromUtf8(text));
        dialog->startPolling();
        ASSERT_EQ(prompter.boxes.size(), 1u) << text;
        EXPECT_EQ(prompter.boxes[0].text, "Задан неверный формат времени");
        EXPECT_EQ(dialog->running, 0);
        EXPECT_FALSE(dialog->PollTimer.isActive());
        EXPECT_FALSE(dialog->DurationTimer.isActive());
        EXPECT_TRUE(control<QCheckBox>(1118)->isEnabled());
    }
    // Letters parse as zero: the first DurationTimer tick ends the recording.
    prompter.boxes.clear();
    control<QLineEdit>(1092)->setText("ab : cd : ef");
    dialog->startPolling();
    EXPECT_TRUE(prompter.boxes.empty());
    dialog->onDurationTick();
    EXPECT_EQ(dialog->running, 0);
}

// ---------------------------------------------------------------- configuration loading

TEST_F(PollCycle, TruncatedFileIsReportedAndNothingIsApplied)
{
    open();
    QByteArray bytes = encodeConfigFile(makeConfigFileContents(300, defaultRegisterMap(*findDeviceModel(300)), {7, 0xD5, 2, NetworkMode::ThreeWire}));
    bytes.chop(3);
    const QString path = home.path() + "/broken.dat";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const QString field = decodeConfigFile(bytes).incompleteField;
    ASSERT_FALSE(field.isEmpty());

    prompter.choose(path);
    dialog->loadConfigFile();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("Файл конфигурации неполон или поврежден:\nbroken.dat\n") + field);
    EXPECT_EQ(prompter.boxes[0].caption, "Ой");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    EXPECT_TRUE(dialog->configPath.isEmpty());
    EXPECT_TRUE(dialog->pollList.isEmpty());
    EXPECT_EQ(dialog->slaveAddress, 1);
    EXPECT_EQ(dialog->rtuMode, 0);
    EXPECT_EQ(dialog->linkTexts.settingsText(), "9600,НЕТ,7,2");
    EXPECT_EQ(dialog->fileDialogOpen, 0);
}

TEST_F(PollCycle, FileThatCannotBeOpenedKeepsThePollListButTakesTheName)
{
    open();
    prompter.choose(home.path() + "/missing.dat");
    dialog->loadConfigFile();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Не могу создать файл ");
    EXPECT_EQ(prompter.boxes[0].caption, "Ой");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    EXPECT_EQ(dialog->configPath, "missing.dat");
    EXPECT_TRUE(dialog->pollList.isEmpty());
}

TEST_F(PollCycle, FileGivesAddressLinkSettingsStartRegisterAndShownRows)
{
    open();
    RegisterMap map = defaultRegisterMap(*findDeviceModel(400));
    map.registerRows[0].address = "0x0010 ";
    map.rowHidden[1] = 1;  // Ub hidden: not polled
    const QString path = home.path() + "/edited.dat";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encodeConfigFile(makeConfigFileContents(400, map, {9, 0xD5, 2, NetworkMode::FourWire})));
    f.close();

    prompter.choose(path);
    dialog->loadConfigFile();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(dialog->startRegister, 0x0010);
    EXPECT_EQ(dialog->slaveAddress, 9);
    EXPECT_EQ(dialog->rtuMode, 1);
    EXPECT_EQ(dialog->linkTexts.settingsText(), "9600,ЧЕТ,8,2");
    EXPECT_EQ(dialog->pollList.size(), 2 * 26);
    EXPECT_FALSE(dialog->pollList.contains(map.registerRows[1].name));
    EXPECT_EQ(dialog->paramPresent[1], 0);
    EXPECT_EQ(dialog->paramPresent[kFrequencyIndex], 1);
    EXPECT_EQ(dialog->paramPresent[22], 0);  // S, four-wire
}

// The start register: the address of the first listed row whose address has been taken, read as
// hexadecimal up to the first other character and kept in 16 bits; 0xFFFF means none yet.
struct StartRegisterCase {
    const char* what;
    const char* firstAddress;
    std::uint8_t firstHidden;
    const char* secondAddress;
    std::uint16_t startRegister;
};

class StartRegister : public PollCycle, public ::testing::WithParamInterface<StartRegisterCase> {};

TEST_P(StartRegister, ComesFromTheFirstListedRow)
{
    const StartRegisterCase& c = GetParam();
    open();
    RegisterMap map = defaultRegisterMap(*findDeviceModel(400));
    map.registerRows[0].address = QString::fromUtf8(c.firstAddress);
    map.rowHidden[0] = c.firstHidden;
    map.registerRows[1].address = QString::fromUtf8(c.secondAddress);
    const QString path = home.path() + "/start.dat";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encodeConfigFile(makeConfigFileContents(400, map, {1, 0x15, 2, NetworkMode::FourWire})));
    f.close();
    prompter.choose(path);
    dialog->loadConfigFile();
    ASSERT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(dialog->startRegister, c.startRegister);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartRegister,
    ::testing::Values(
        StartRegisterCase{"first_listed_row_even_if_later_rows_are_lower", "0x0010", 0, "0x0002", 0x0010},
        StartRegisterCase{"trailing_blank_of_an_edited_address", "0x0010 ", 0, "0x0002", 0x0010},
        StartRegisterCase{"hidden_first_row_is_skipped", "0x0010", 1, "0x0004", 0x0004},
        StartRegisterCase{"low_sixteen_bits_kept", "0x12345", 0, "0x0002", 0x2345},
        StartRegisterCase{"reading_stops_at_a_non_digit", "0x00G1", 0, "0x0002", 0x0000},
        // 0xFFFF is the mark of "no start yet": the next listed row gives it.
        StartRegisterCase{"address_ffff_leaves_it_to_the_next_row", "0xFFFF", 0, "0x0020", 0x0020}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PollCycle, FileWithEveryRowHiddenGivesAnEmptyPollList)
{
    open();
    RegisterMap map = defaultRegisterMap(*findDeviceModel(100));
    for (auto& hidden : map.rowHidden)
        hidden = 1;
    const QString path = home.path() + "/hidden.dat";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encodeConfigFile(makeConfigFileContents(100, map, {1, 0x15, 2, NetworkMode::FourWire})));
    f.close();
    prompter.choose(path);
    dialog->loadConfigFile();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(dialog->pollList.isEmpty());
    EXPECT_EQ(dialog->startRegister, 0xFFFF);
    for (int j = 0; j < 32; ++j)
        EXPECT_EQ(dialog->paramPresent[j], 0) << j;
}

// ---------------------------------------------------------------- measurement log

TEST_F(PollCycle, SecondStartInTheSameSecondKeepsBothLogs)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    open();
    loadConfig(300, 0x15);
    control<QCheckBox>(1097)->click();

    dialog->startPolling();
    tick(0);
    dialog->stopPolling();
    // The answer to the request of that tick lands first; the next start discards it.
    QThread::msleep(250);
    dialog->startPolling();
    tick(0);
    tick(0);
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    dialog->stopPolling();

    const QStringList files = logFiles();
    ASSERT_EQ(files, (QStringList{"14_03__10_20_30.txt", "14_03__10_20_30_2.txt"}));
    EXPECT_EQ(readLog(files[0]).count(QStringLiteral("\r\n")), 4);  // title, empty, header, one row
    EXPECT_EQ(readLog(files[1]).count(QStringLiteral("\r\n")), 5);
    EXPECT_TRUE(readLog(files[1]).startsWith(QStringLiteral("14_03__10_20_30_2.txt\r\n\r\n")));
}

TEST_F(PollCycle, StartWhileALogIsOpenFinishesItFirst)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    open();
    loadConfig(300, 0x15);
    control<QCheckBox>(1097)->click();

    dialog->startPolling();
    tick(1000);
    tick(1000);
    // Rows reach the disk as they are written.
    EXPECT_EQ(readLog(logFiles()[0]).count(QStringLiteral("\r\n")), 5);
    QThread::msleep(250);  // the answer in flight lands and is discarded by the restart
    dialog->startPolling();
    EXPECT_FALSE(dialog->logFile);
    tick(1000);
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    dialog->stopPolling();
    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(readLog(files[0]).count(QStringLiteral("\r\n")), 5);
    EXPECT_EQ(readLog(files[1]).count(QStringLiteral("\r\n")), 4);
}

TEST_F(PollCycle, LogThatCannotBeCreatedIsReportedAndPollingGoesOn)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    open();
    loadConfig(300, 0x15);
    // The log folder is a file now: nothing can be created in it.
    QDir(home.path()).rmdir("PlorinTXT");
    QFile blocker(home.path() + "/PlorinTXT");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    control<QCheckBox>(1097)->click();
    dialog->startPolling();
    // The poll timer keeps firing while the box is shown: such a tick must not stop polling
    // for want of a reply to a request that has not been sent yet.
    int ticksInsideTheBox = 0;
    prompter.whileShown = [&] {
        ++ticksInsideTheBox;
        QThread::msleep(100);
        dialog->onPollTick();
    };
    tick();
    prompter.whileShown = nullptr;
    EXPECT_EQ(ticksInsideTheBox, 1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].text.startsWith(QStringLiteral("Не могу создать файл, ") + home.path()));
    EXPECT_EQ(prompter.boxes[0].caption, "Увы ошибка");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    EXPECT_EQ(dialog->running, 1);
    tick();
    EXPECT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(dialog->replyCount, 2u);
    dialog->stopPolling();
}

} // namespace
