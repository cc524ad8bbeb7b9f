// The poll session without a window: configuration loading, the poll cycle, reply judgement,
// counters, timed recordings and the measurement log, over a real pty against qzv-sim (or a
// scripted peer where exact bytes matter), with a fixed clock and the timer handlers fired
// directly. No widget is created.

#include "ComPorts.h"
#include "ConfigFile.h"
#include "CoreTestApp.h"
#include "DeviceModel.h"
#include "FixedClock.h"
#include "FrameCodec.h"
#include "MonitorReplies.h"
#include "PollSession.h"
#include "PollSessionSeam.h"
#include "ReplyWait.h"
#include "PtyPeer.h"
#include "RegisterMap.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Readable failures: gtest finds these beside QString and ReplyJudgement.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Found by argument-dependent lookup, so it has to stay in the global namespace beside the type
// rather than move into the unnamed one below. The casts make gtest show numbers: a byte-sized
// exception code streamed as it is would come out as a raw character.
inline void PrintTo(const ReplyJudgement& j, std::ostream* os)
{
    *os << "status " << static_cast<int>(j.status) << " exception " << static_cast<int>(j.exceptionCode);
}

using namespace std::chrono_literals;

namespace {

const QDateTime kStart(QDate(2026, 3, 14), QTime(10, 20, 30, 456));

// Shared fixture. A test maps its ports, calls begin(), loads a configuration, and then drives
// time by hand through tick() or tickNow(); what the session signals ends up in the vectors below,
// where the order of signals can be compared as plain text.
class Session : public ::testing::Test {
protected:
    // Runs before the session exists. HOME has to point into the temporary directory by then,
    // because the session creates and fills its log folder under it, and port mappings are reset
    // so that a port mapped by an earlier test is not opened by this one.
    void SetUp() override
    {
        coreTestApp();
        ASSERT_TRUE(home.isValid());
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        clearComPorts();
        clock.set(kStart);
    }

    // Builds the session and starts it as the monitor does, recording its signals.
    void begin()
    {
        // The session keeps looking at this same clock object, so moving the fixture's clock later
        // moves the session's time.
        session = std::make_unique<PollSession>(clock);
        PollSession* s = session.get();
        QObject::connect(s, &PollSession::tickStarting, [this] { events.push_back("tick"); });
        QObject::connect(s, &PollSession::valuesUpdated, [this] { events.push_back("values"); });
        QObject::connect(s, &PollSession::countersChanged, [this] { events.push_back("counters"); });
        QObject::connect(s, &PollSession::recordingEnded, [this] { events.push_back("ended"); });
        QObject::connect(s, &PollSession::minPollPeriodChanged, [this] { events.push_back("minPeriod"); });
        // The last branch takes whatever is neither Polling nor Stopped, so a further state added
        // to the enum would also be recorded as "waiting".
        QObject::connect(s, &PollSession::stateChanged, [this](PollSession::State state) {
            events.push_back(state == PollSession::State::Polling   ? "started"
                             : state == PollSession::State::Stopped ? "stopped"
                                                                    : "waiting");
        });
        // As with the states, the last text is the fallback: a new refusal reason would show up as
        // "refused:record-time" until it gets its own branch.
        QObject::connect(s, &PollSession::startRefused, [this](PollSession::StartRefusal why) {
            events.push_back(why == PollSession::StartRefusal::NoConfig             ? "refused:no-config"
                                 : why == PollSession::StartRefusal::PeriodTooShort ? "refused:period"
                                                                                    : "refused:record-time");
        });
        // Stored twice on purpose: the judgement for exact comparison, the text in the event list
        // to show where the failure falls among the other signals.
        QObject::connect(s, &PollSession::replyFailed, [this](const ReplyJudgement& j) {
            failures.push_back(j);
            events.push_back("failed:" + replyStatusMessage(j).toStdString());
        });
        // The hook runs inside the signal, while the session is still in the middle of its tick.
        // That stands in for a window that shows a modal box here and lets timers go on firing.
        QObject::connect(s, &PollSession::logFailed, [this](const QString& path) {
            logFailures << path;
            events.push_back("log-failed");
            if (whileLogFailureShown)
                whileLogFailureShown();
        });
        QObject::connect(&s->recording(), &TimedRecording::remainingTimeChanged,
                         [this](const QString& t) { events.push_back("remaining:" + t.toStdString()); });
        // Ports must already be mapped at this point, since begin() picks and opens one. The
        // signals it gives while starting up are dropped, so a test's event list starts empty.
        session->begin();
        events.clear();
    }

    // What a person types into the window, handed over as the window's save does.
    void type(const std::function<void(PollSession::Typed&)>& edit)
    {
        // Starts from the values now in effect and hands the whole set back, so an edit of one
        // field leaves the others as they were.
        PollSession::Typed typed = session->typed();
        edit(typed);
        session->takeTyped(typed);
    }

    // Writes a default configuration for a known model; an unknown number would dereference an
    // empty lookup result. The link byte carries framing and line settings together: in these
    // tests 0x15 gives ASCII at 9600 baud, 0x95 RTU at 9600, 0x12 ASCII at 1200.
    QString writeConfig(int model, std::uint8_t link, NetworkMode network = NetworkMode::FourWire)
    {
        const QString path = home.path() + QStringLiteral("/QZV_%1.dat").arg(model);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeConfigFile(makeConfigFileContents(
            static_cast<std::uint32_t>(model), defaultRegisterMap(*findDeviceModel(model)), {1, link, 2, network})));
        return path;
    }

    // For bytes a test has prepared itself, damaged ones included. The file is closed when f goes
    // out of scope, so the content is complete on disk before the path is returned.
    QString writeConfigFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // The file dialog's choice, then what follows every choice.
    MonitorReadings::ConfigLoadResult load(const QString& path)
    {
        // The plan is settled whatever the outcome, a failed load included, so tests of broken
        // files also see the state after that step. The result is taken first and returned
        // unchanged.
        const MonitorReadings::ConfigLoadResult r = session->loadConfigFile(QFileInfo(path).fileName(), path);
        session->settlePlan();
        return r;
    }

    // The ASSERT leaves just this helper, not the calling test: after a failed load the test is
    // marked as failed but runs on without the configuration.
    void loadConfig(int model, std::uint8_t link, NetworkMode network = NetworkMode::FourWire)
    {
        ASSERT_EQ(load(writeConfig(model, link, network)).outcome, MonitorReadings::ConfigLoad::Loaded);
    }

    // Once the transducer has answered the request in flight, the poll timer fires `clockStepMs`
    // after the last.
    void tick(qint64 clockStepMs = 500)
    {
        // A reply is judged from what has arrived by the time the tick is handled, so firing
        // without this wait would make the simulator's speed decide the result.
        waitForReply(*session);
        tickNow(clockStepMs);
    }
    // The same without waiting: for a line that stays silent.
    void tickNow(qint64 clockStepMs = 500)
    {
        // The clock moves first, so the handler already sees the new moment, for example when it
        // stamps a log row. The handler is called directly, with no wait for real time to pass.
        clock.advanceMs(clockStepMs);
        seam().fireTick();
    }
    // A fresh wrapper around the current session on each call, so it needs begin() to have run.
    PollSessionSeam seam() { return PollSessionSeam(*session); }

    // Sorted by name, which puts "…30.txt" before "…30_2.txt", because '.' sorts below '_'. Tests
    // rely on this to take the first log as index 0.
    QStringList logFiles() const
    {
        return QDir(home.path() + "/PlorinTXT").entryList({"*.txt"}, QDir::Files, QDir::Name);
    }

    // Opened without text translation so the CR LF pairs stay in the result; tests count and split
    // on them.
    QString readLog(const QString& name) const
    {
        QFile f(home.path() + "/PlorinTXT/" + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return fromCp1251(f.readAll());
    }

    // Declared before the session and so destroyed after it: the directory is removed once the
    // session, with its log, is gone. The clock the session refers to outlives it for the same
    // reason.
    QTemporaryDir home;
    FixedClock clock;
    // The common record of signals in the order they came, as short texts. Tests clear it just
    // before the step they look at.
    std::vector<std::string> events;
    std::vector<ReplyJudgement> failures;
    QStringList logFailures;
    // Empty unless a test sets it; the log failure handler checks for that before calling.
    std::function<void()> whileLogFailureShown;
    // Last, so it goes first: its signals never reach a recorder that is gone.
    std::unique_ptr<PollSession> session;
};

// ---------------------------------------------------------------- start-up and the line

TEST_F(Session, BeginOpensTheFirstPortThatOpensWithTheOpeningState)
{
    // COM1 is left unmapped, so the search has to get past a port that fails to open. Its tooltip
    // then gives the ENOENT reason, while COM2's names the pty behind it.
    PtyPeer com2;
    mapComPort(2, com2.slavePath());
    begin();
    EXPECT_EQ(session->line().chosenPort(), "COM2");
    EXPECT_EQ(session->line().openPort(), "COM2");
    EXPECT_TRUE(session->line().isOpen());
    EXPECT_TRUE(session->line().portToolTip("COM2").contains(QString::fromStdString(com2.slavePath())));
    EXPECT_TRUE(session->line().portToolTip("COM1").contains(QString::fromStdString(ComPorts::openFailureReason(ENOENT))));
    EXPECT_EQ(session->line().linkTexts().settingsText(), "9600,НЕТ,7,2");
    EXPECT_FALSE(session->line().rtuMode());
    EXPECT_EQ(session->slaveAddress(), 1);
    EXPECT_EQ(session->pollPeriod(), 500u);
    // No configuration is loaded yet, so there is no request length to work a minimum out from and
    // the default of 500 ms stands unrestricted.
    EXPECT_EQ(session->readings().minPollPeriod(), 0u);
    EXPECT_EQ(session->typed().recordTime, "00 : 00 : 15");
    EXPECT_EQ(session->recording().remainingTime(), "00 : 00 : 00");
    EXPECT_EQ(session->readings().values().valueTexts[0], "0");
    EXPECT_EQ(session->readings().values().valueTexts[kFrequencyIndex], "0");
    EXPECT_FALSE(session->readings().physicalUnits());
    EXPECT_FALSE(session->isRunning());
    EXPECT_TRUE(QDir(home.path() + "/PlorinTXT").exists());
    for (int j = 0; j < kParameterCount; ++j)
        EXPECT_EQ(session->readings().paramPresent()[j], 1) << j;
}

// "НЕТ" means "none" and is an ordinary value of the port choice; it stands both for nothing
// chosen and for nothing open.
TEST_F(Session, BeginWithoutAnyPortShowsNone)
{
    begin();
    EXPECT_EQ(session->line().chosenPort(), "НЕТ");
    EXPECT_EQ(session->line().openPort(), "НЕТ");
    EXPECT_FALSE(session->line().isOpen());
}

// A link byte of 0x10 yields no baud text. The minimum period must still come out of a usable
// rate, and the 1250 ms expected here equals what ASCII at 1200 baud gives elsewhere in these
// tests.
TEST_F(Session, AnEmptyBaudTextDoesNotBreakTheMinimumPeriod)
{
    begin();
    loadConfig(300, 0x15);
    session->line().applyLinkSettings(0x10);
    session->settlePlan();
    EXPECT_EQ(session->readings().minPollPeriod(), 1250u);  // as at the slowest rate
}

TEST_F(Session, LineChangesNeedAChosenPortAndTheBaudMovesThePeriod)
{
    PtyPeer com1;
    mapComPort(1, com1.slavePath());
    begin();
    loadConfig(300, 0x95);
    // RTU at 9600 baud. Dropping to 1200 takes the minimum from 100 to 650 ms, and as the current
    // 500 ms no longer fits, the poll period is lifted to 650 with it.
    EXPECT_EQ(session->readings().minPollPeriod(), 100u);
    session->line().changeLineSetting(PollLine::LineSetting::Baud, "1200");
    EXPECT_EQ(session->line().linkTexts().baud, "1200");
    EXPECT_EQ(session->readings().minPollPeriod(), 650u);
    EXPECT_EQ(session->pollPeriod(), 650u);
    session->line().changeLineSetting(PollLine::LineSetting::Parity, "НЕЧЕТ");
    session->line().changeLineSetting(PollLine::LineSetting::StopBits, "1");
    EXPECT_EQ(session->line().linkTexts().settingsText(), "1200,НЕЧЕТ,8,1");

    // Choosing "НЕТ" closes the line. From here a parity change is ignored: the text stays at
    // "НЕЧЕТ" (odd) although "ЧЕТ" (even) is asked for.
    session->line().switchPort("НЕТ");
    EXPECT_FALSE(session->line().isOpen());
    session->line().changeLineSetting(PollLine::LineSetting::Parity, "ЧЕТ");
    EXPECT_EQ(session->line().linkTexts().parity, "НЕЧЕТ");
    // Without a port the baud text stays, but the minimum period is worked out again.
    events.clear();
    session->line().changeLineSetting(PollLine::LineSetting::Baud, "9600");
    EXPECT_EQ(session->line().linkTexts().baud, "1200");
    EXPECT_EQ(events, std::vector<std::string>{"minPeriod"});
}

// The framing decides the data bits, 7 for ASCII and 8 for RTU, and the same request needs half
// the minimum period in RTU: 100 ms against 200 ms at 9600 baud.
TEST_F(Session, ModeSetsDataBitsAndTheMinimumPeriod)
{
    PtyPeer com1;
    mapComPort(1, com1.slavePath());
    begin();
    loadConfig(300, 0x15);
    EXPECT_EQ(session->readings().minPollPeriod(), 200u);
    session->line().setRtuMode(true);
    EXPECT_TRUE(session->line().rtuMode());
    EXPECT_EQ(session->line().linkTexts().settingsText(), "9600,НЕТ,8,2");
    EXPECT_EQ(session->readings().minPollPeriod(), 100u);
    // 247 is the highest slave address Modbus allows. It is set while in RTU and has to survive
    // the switch back to ASCII, which the first request then shows.
    session->setSlaveAddress(247);
    session->line().setRtuMode(false);
    EXPECT_EQ(session->line().linkTexts().dataBits, "7");
    session->startPolling();
    // The frame reads address F7, function 04, start register 0000, count 001A (26 registers),
    // then the LRC. The bytes add up to 0x115; the low byte 0x15 negated gives EB.
    EXPECT_EQ(com1.receiveText(), ":F7040000001AEB\r\n");  // ASCII, to address 247
    session->stopPolling();
}

// Not stopping on failures, polling over an adapter that is then pulled out: the tick after it
// finds the port gone.
class PulledAdapter : public Session {
protected:
    // Leaves the test with one request sent, its reply lost and the port gone. The session is told
    // not to stop on failures, since otherwise the missing reply would end polling before the lost
    // port mattered.
    void SetUp() override
    {
        Session::SetUp();
        first = std::make_unique<PtyPeer>();
        mapComPort(1, first->slavePath());
        begin();
        loadConfig(300, 0x15);
        session->setStopOnFailure(false);
        QObject::connect(&session->line(), &PollLine::portLost, [this](const QString& port) { lost << port; });
        QObject::connect(&session->line(), &PollLine::portRestored, [this] { ++restored; });
        session->startPolling();
        // Read before the peer is destroyed, as proof that the first request really went out over
        // the old pty.
        EXPECT_EQ(first->receiveText(), ":01040000001AE1\r\n");
        // Destroying the peer is the pulling of the adapter: the pty goes with it, while COM1
        // stays mapped to the path that is now dead.
        first.reset();
        events.clear();
        // Without waiting, because no reply can come any more.
        tickNow();
    }

    // Held by pointer so that SetUp can destroy it in mid-session.
    std::unique_ptr<PtyPeer> first;
    QStringList lost;
    int restored = 0;
};

// The port is waited for: the session says so, tries every second, and polls on from a new
// request once the port is back.
TEST_F(PulledAdapter, ThePortIsWaitedForAndPollingGoesOnWhenItIsBack)
{
    // The unanswered request is judged first, as an empty buffer, and then the port is found
    // missing. There is no "stopped" in between: the session goes straight from polling to waiting
    // and still counts as running.
    EXPECT_EQ(events, (std::vector<std::string>{"tick", "failed:Буфер обмена пуст", "waiting"}));
    EXPECT_EQ(session->state(), PollSession::State::WaitingForPort);
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(lost, QStringList{"COM1"});
    EXPECT_TRUE(session->line().isReopening());
    // No ticks while the port is away; the reopen attempts take their place.
    EXPECT_FALSE(seam().pollTimer().isActive());
    seam().fireReopen();  // not back yet
    EXPECT_EQ(restored, 0);

    PtyPeer second;
    // The returned adapter has a new pty path, so the mapping has to change before the next reopen
    // attempt can succeed.
    mapComPort(1, second.slavePath());
    events.clear();
    seam().fireReopen();
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(session->state(), PollSession::State::Polling);
    EXPECT_EQ(events, (std::vector<std::string>{"started", "counters"}));
    EXPECT_FALSE(session->line().isReopening());
    EXPECT_TRUE(seam().pollTimer().isActive());
    EXPECT_EQ(second.receiveText(), ":01040000001AE1\r\n");
    // The counters run on through the gap instead of starting again: one request before the loss,
    // which stays counted as unanswered, and one after the return.
    EXPECT_EQ(session->statistics().requests(), 2u);
    EXPECT_EQ(session->statistics().noReply(), 1u);
    session->stopPolling();
}

// A stop during the wait has to end the reopening as well, or the port would be opened again, and
// polling resumed, after the user had stopped it.
TEST_F(PulledAdapter, StoppingEndsTheWait)
{
    ASSERT_EQ(session->state(), PollSession::State::WaitingForPort);
    session->stopPolling();
    EXPECT_EQ(session->state(), PollSession::State::Stopped);
    EXPECT_FALSE(session->line().isReopening());
}

// ---------------------------------------------------------------- configuration loading

TEST_F(Session, TruncatedFileIsReportedAndNothingIsApplied)
{
    begin();
    // Address 7 and link byte 0xD5 (RTU, even parity) differ from the opening state, so a value
    // applied from the damaged file would show in the checks at the end.
    QByteArray bytes = encodeConfigFile(
        makeConfigFileContents(300, defaultRegisterMap(*findDeviceModel(300)), {7, 0xD5, 2, NetworkMode::ThreeWire}));
    bytes.chop(3);
    // The expected field comes from the decoder itself, so the test holds whichever field the
    // three missing bytes cut into. The check that it is not empty makes sure the file really
    // counts as incomplete.
    const QString field = decodeConfigFile(bytes).incompleteField;
    ASSERT_FALSE(field.isEmpty());

    const MonitorReadings::ConfigLoadResult r = load(writeConfigFile("broken.dat", bytes));
    EXPECT_EQ(r.outcome, MonitorReadings::ConfigLoad::Incomplete);
    EXPECT_EQ(r.incompleteField, field);
    // An incomplete file leaves even the name untouched, unlike a file that cannot be opened,
    // whose name is taken.
    EXPECT_TRUE(session->readings().configName().isEmpty());
    EXPECT_TRUE(session->readings().plan().pollList.isEmpty());
    EXPECT_EQ(session->slaveAddress(), 1);
    EXPECT_FALSE(session->line().rtuMode());
    EXPECT_EQ(session->line().linkTexts().settingsText(), "9600,НЕТ,7,2");
}

// The name is shown as soon as the file is chosen, although nothing could be read from it, and the
// plan stays as it was, here still empty.
TEST_F(Session, FileThatCannotBeOpenedKeepsThePlanButTakesTheName)
{
    begin();
    const MonitorReadings::ConfigLoadResult r = load(home.path() + "/missing.dat");
    EXPECT_EQ(r.outcome, MonitorReadings::ConfigLoad::CannotOpen);
    EXPECT_EQ(session->readings().configName(), "missing.dat");
    EXPECT_TRUE(session->readings().plan().pollList.isEmpty());
}

TEST_F(Session, FileGivesAddressLinkSettingsStartRegisterAndShownRows)
{
    begin();
    RegisterMap map = defaultRegisterMap(*findDeviceModel(400));
    // The trailing space is part of the case: the address text has to parse to 0x0010 in spite of
    // it.
    map.registerRows[0].address = "0x0010 ";
    map.rowHidden[1] = 1;  // Ub hidden: not polled
    const QString path = writeConfigFile(
        "edited.dat", encodeConfigFile(makeConfigFileContents(400, map, {9, 0xD5, 2, NetworkMode::FourWire})));
    EXPECT_EQ(load(path).outcome, MonitorReadings::ConfigLoad::Loaded);
    EXPECT_EQ(session->readings().configName(), "edited.dat");
    EXPECT_EQ(session->readings().plan().startRegister, 0x0010);
    EXPECT_EQ(session->slaveAddress(), 9);
    EXPECT_TRUE(session->line().rtuMode());
    EXPECT_EQ(session->line().linkTexts().settingsText(), "9600,ЧЕТ,8,2");
    // Two entries per polled row, one for each byte of its 16-bit register, so the list is as long
    // as the data of the reply.
    EXPECT_EQ(session->readings().plan().pollList.size(), 2 * 26);
    EXPECT_FALSE(session->readings().plan().pollList.contains(map.registerRows[1].name));
    EXPECT_EQ(session->readings().paramPresent()[1], 0);
    EXPECT_EQ(session->readings().paramPresent()[kFrequencyIndex], 1);
    EXPECT_EQ(session->readings().paramPresent()[22], 0);  // S, four-wire
}

// At start-up the parameters count as present; settling an empty plan turns them off. A file with
// its rows all hidden ends in the same state, though it does count as loaded.
TEST_F(Session, EveryRowHiddenOrNoFileAtAllLeavesNoParameterShown)
{
    begin();
    // A cancelled dialog before any file: the empty plan in effect shows nothing.
    session->settlePlan();
    for (int j = 0; j < kParameterCount; ++j)
        EXPECT_EQ(session->readings().paramPresent()[j], 0) << j;

    RegisterMap map = defaultRegisterMap(*findDeviceModel(100));
    for (auto& hidden : map.rowHidden)
        hidden = 1;
    const QString path = writeConfigFile(
        "hidden.dat", encodeConfigFile(makeConfigFileContents(100, map, {1, 0x15, 2, NetworkMode::FourWire})));
    EXPECT_EQ(load(path).outcome, MonitorReadings::ConfigLoad::Loaded);
    EXPECT_TRUE(session->readings().plan().pollList.isEmpty());
    // The start register of an empty plan: 0xFFFF rather than 0, since 0 is a real start address,
    // as model 300 shows.
    EXPECT_EQ(session->readings().plan().startRegister, 0xFFFF);
    for (int j = 0; j < kParameterCount; ++j)
        EXPECT_EQ(session->readings().paramPresent()[j], 0) << j;
}

// ---------------------------------------------------------------- end to end with qzv-sim

TEST_F(Session, Model300PollsAndLogsWhatItShows)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    begin();
    loadConfig(300, 0x15);
    EXPECT_EQ(session->readings().configName(), "QZV_300.dat");
    // 26 registers of two bytes each, matching the count 001A in the request and the 52 data bytes
    // of the reply.
    EXPECT_EQ(session->readings().plan().pollList.size(), 52);
    EXPECT_EQ(session->readings().plan().startRegister, 0x0000);
    EXPECT_EQ(session->readings().minPollPeriod(), 200u);

    type([](PollSession::Typed& f) { f.saveLog = true; });
    events.clear();
    session->startPolling();
    EXPECT_TRUE(session->isRunning());
    EXPECT_TRUE(seam().pollTimer().isActive());
    // The timer and the schedule each hold a deadline; they have to agree after every arming,
    // otherwise ticks would drift off the grid.
    EXPECT_EQ(seam().pollTimer().deadline(), seam().tickDeadline());
    EXPECT_EQ(seam().schedule().period(), 500ms);
    EXPECT_EQ(events, (std::vector<std::string>{"started", "counters"}));

    // A copy of the shown values after each tick, kept to compare with the log rows later: the log
    // has to hold what the window showed at that moment.
    std::vector<std::array<QString, kValueBoxCount>> shown;
    for (int i = 0; i < 3; ++i) {
        tick();
        ASSERT_TRUE(failures.empty()) << replyStatusMessage(failures[0]).toStdString();
        shown.push_back(session->readings().values().valueTexts);
    }
    EXPECT_EQ(session->replyCount(), 3u);
    // Starting sends a request and each tick sends another, so four have gone out by now. The
    // count takes in a request once its reply is due, which leaves out the fourth, still in
    // flight.
    EXPECT_EQ(session->requestCount(), 3u);
    EXPECT_NE(session->readings().values().valueTexts[4], "0");  // Ia polled from the simulator

    session->stopPolling();
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(seam().pollTimer().isActive());
    EXPECT_FALSE(session->log().isOpen());

    ASSERT_EQ(logFiles(), QStringList{"14_03__10_20_30.txt"});
    // Splitting at each CR LF gives one piece more than there are lines, so six terminated lines
    // make seven pieces, the last one empty.
    const QStringList lines = readLog(logFiles()[0]).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7);  // title, empty, header, three rows, and after the last CR LF nothing
    EXPECT_EQ(lines[0], "14_03__10_20_30.txt");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2],
              "Время        \tUa\tUb\tUc\tUo\tIa\tIb\tIc\tIo\tUab\tUbc\tUca\tPa\tPb\tPc\tP\t"
              "Qa\tQb\tQc\tQ\tSa\tSb\tSc\tQ'a\tQ'b\tQ'c\t");
    EXPECT_EQ(lines[6], "");
    // Local hour and minute, UTC second and tenth of each tick's moment; then what was shown,
    // column by column of the header.
    const char* stamps[] = {"10:20:30,9", "10:20:31,4", "10:20:31,9"};
    // Header position to value index. Index 22 (S) is skipped because a four-wire network has no
    // such column, so Q'a, Q'b and Q'c sit at 23 to 25.
    const int columns[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25};
    for (int r = 0; r < 3; ++r) {
        const QStringList fields = lines[3 + r].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 27) << r;  // stamp, 25 values, the empty end after the last TAB
        EXPECT_EQ(fields[0], QString::fromUtf8(stamps[r])) << r;
        for (int c = 0; c < 25; ++c)
            EXPECT_EQ(fields[1 + c], shown[r][columns[c]]) << r << ' ' << c;
        EXPECT_EQ(fields[26], "");
    }
}

// The clock stands still throughout, so both logs would get the same name from it. The second
// takes the suffix "_2", and its title line carries the suffixed name too.
TEST_F(Session, SecondStartInTheSameSecondKeepsBothLogs)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    begin();
    loadConfig(300, 0x15);
    type([](PollSession::Typed& f) { f.saveLog = true; });

    session->startPolling();
    // A log is created during a tick, not at the start, so one tick is needed for the first file
    // to exist.
    tick(0);
    session->stopPolling();
    // The answer to the request of that tick lands first; the next start discards it.
    waitForReply(*session);
    session->startPolling();
    tick(0);
    tick(0);
    ASSERT_TRUE(failures.empty()) << replyStatusMessage(failures[0]).toStdString();
    session->stopPolling();

    const QStringList files = logFiles();
    ASSERT_EQ(files, (QStringList{"14_03__10_20_30.txt", "14_03__10_20_30_2.txt"}));
    EXPECT_EQ(readLog(files[0]).count(QStringLiteral("\r\n")), 4);  // title, empty, header, one row
    EXPECT_EQ(readLog(files[1]).count(QStringLiteral("\r\n")), 5);
    EXPECT_TRUE(readLog(files[1]).startsWith(QStringLiteral("14_03__10_20_30_2.txt\r\n\r\n")));
}

// Starting again without a stop has to close the running log. The new one appears with the next
// tick, which is why no log is open right after the restart.
TEST_F(Session, StartWhileALogIsOpenFinishesItFirst)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    begin();
    loadConfig(300, 0x15);
    type([](PollSession::Typed& f) { f.saveLog = true; });

    session->startPolling();
    tick(1000);
    tick(1000);
    // Rows reach the disk as they are written.
    EXPECT_EQ(readLog(logFiles()[0]).count(QStringLiteral("\r\n")), 5);
    waitForReply(*session);  // the answer in flight lands and is discarded by the restart
    session->startPolling();
    EXPECT_FALSE(session->log().isOpen());
    tick(1000);
    ASSERT_TRUE(failures.empty()) << replyStatusMessage(failures[0]).toStdString();
    session->stopPolling();
    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 2);
    // Title, empty line, header and two rows make five line ends. The second file has one row and
    // four, so no row of the new run went into the old file.
    EXPECT_EQ(readLog(files[0]).count(QStringLiteral("\r\n")), 5);
    EXPECT_EQ(readLog(files[1]).count(QStringLiteral("\r\n")), 4);
}

TEST_F(Session, LogThatCannotBeCreatedIsReportedAndPollingGoesOn)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    begin();
    loadConfig(300, 0x15);
    // The log folder is a file now: nothing can be created in it.
    QDir(home.path()).rmdir("PlorinTXT");
    // begin() has created the folder; rmdir removes it because it is still empty, and a plain file
    // then takes its name.
    QFile blocker(home.path() + "/PlorinTXT");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    type([](PollSession::Typed& f) { f.saveLog = true; });
    session->startPolling();
    // The poll timer keeps firing while the window's box is shown: such a tick must not stop
    // polling for want of a reply to a request that has not been sent yet.
    int ticksInsideTheBox = 0;
    // Set just before the tick that tries to create the log, so the nested tick runs while the
    // outer one is still being handled.
    whileLogFailureShown = [&] {
        ++ticksInsideTheBox;
        seam().fireTick();
    };
    tick();
    whileLogFailureShown = nullptr;
    // Exactly one: the nested tick neither reports the log failure again nor judges a reply, and
    // so does not call this hook a second time.
    EXPECT_EQ(ticksInsideTheBox, 1);
    ASSERT_EQ(logFailures.size(), 1);
    EXPECT_EQ(logFailures[0], home.path() + "/PlorinTXT/14_03__10_20_30.txt");
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(session->isRunning());
    tick();
    // The failure is reported once per run. The second tick polls as usual and does not bring the
    // box up again.
    EXPECT_EQ(logFailures.size(), 1);
    EXPECT_EQ(session->replyCount(), 2u);
    session->stopPolling();
}

// The code is 0 for anything but an exception reply, so the expected values in the table have a
// defined code to compare.
constexpr ReplyJudgement failed(ReplyStatus status)
{
    return ReplyJudgement{status, 0};
}

constexpr ReplyJudgement exception(std::uint8_t code)
{
    return ReplyJudgement{ReplyStatus::Exception, code};
}

// Every fault the simulator can inject stops the cycle at the first tick: polling stops first,
// then the failure is reported with its message.
struct FaultCase {
    // Also becomes the test's name through the generator at the end of the table, so it may hold
    // just letters, digits and underscores.
    const char* what;
    const char* fault;
    // Given both to the simulator and to the configuration file, so the two ends agree on the line
    // and the injected fault is the only thing wrong.
    std::uint8_t settings;
    ReplyJudgement judgement;
    const char* message;
};

// Without it gtest would print a failing parameter as a dump of the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.what;
}

// Session is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class SimulatorFault : public Session, public ::testing::WithParamInterface<FaultCase> { };

TEST_P(SimulatorFault, StopsTheCycleWithItsMessage)
{
    const FaultCase& c = GetParam();
    SimProcess sim({"--model", "300", "--settings", std::to_string(c.settings), "--fault", c.fault});
    mapComPort(1, sim.devicePath());
    begin();
    loadConfig(300, c.settings);
    session->startPolling();
    events.clear();
    // A silent line is judged at once; a split reply once its first half has come (the second
    // follows 300 ms later).
    if (c.judgement == failed(ReplyStatus::Empty))
        tickNow();
    else
        tick();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], c.judgement);
    EXPECT_EQ(replyStatusMessage(failures[0]), QString::fromUtf8(c.message));
    // By the time the failure is reported the state is already Stopped, so a handler that shows a
    // message box does so with the poll timer off.
    EXPECT_EQ(events, (std::vector<std::string>{"tick", "stopped", "failed:" + std::string(c.message)}));
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(seam().pollTimer().isActive());
    EXPECT_EQ(session->replyCount(), 0u);
}

// Framing explains the differing results of the split fault. ASCII has an end mark, so half a
// reply lacks its stop byte; RTU has none, so the half is taken as a whole frame and fails its
// checksum. Exception codes 1 to 4 have their own texts, while 5 gets the general one.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulatorFault,
    ::testing::Values(
        FaultCase{"silent", "silent", 0x15, failed(ReplyStatus::Empty), "Буфер обмена пуст"},
        FaultCase{"bad_lrc", "bad-checksum", 0x15, failed(ReplyStatus::BadChecksum), "Ошибка контрольной суммы"},
        FaultCase{"bad_crc", "bad-checksum", 0x95, failed(ReplyStatus::BadChecksum), "Ошибка контрольной суммы"},
        FaultCase{"lower_case_digits", "lowercase", 0x15, failed(ReplyStatus::BadChecksum), "Ошибка контрольной суммы"},
        FaultCase{"split_ascii_reply", "split", 0x15, failed(ReplyStatus::NoStopByte),
                  "Ошибка при приеме стопового байта"},
        FaultCase{"split_rtu_reply", "split", 0x95, failed(ReplyStatus::BadChecksum), "Ошибка контрольной суммы"},
        FaultCase{"stray_byte_before_colon", "stray-byte", 0x15, failed(ReplyStatus::NoStartByte),
                  "Ошибка при приеме стартового байта"},
        FaultCase{"no_cr", "no-cr", 0x15, failed(ReplyStatus::BadChecksum), "Ошибка контрольной суммы"},
        FaultCase{"exception_1", "exception=1", 0x15, exception(1),
                  "Принятый код функции не может быть обработан на подчиненном"},
        FaultCase{"exception_2", "exception=2", 0x15, exception(2),
                  "Адрес данных указанный в запросе не доступен данному подчиненному"},
        FaultCase{"exception_3_rtu", "exception=3", 0x95, exception(3),
                  "Величина содержащаяся в поле данных запроса является не допустимой величиной для подчиненного"},
        FaultCase{"exception_4", "exception=4", 0x15, exception(4), "Подчиненный не отвечает"},
        FaultCase{"exception_5", "exception=5", 0x15, exception(5), "Ошибка"}),
    [](const auto& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------- exact bytes with a scripted peer

class ScriptedPeer : public Session {
protected:
    // The base goes first because it clears the port mappings; mapped earlier, COM1 would be lost
    // again.
    void SetUp() override
    {
        Session::SetUp();
        mapComPort(1, peer.slavePath());
    }
    // The far end of COM1, with no behaviour of its own: it answers when a test calls send(), so
    // without that the line is silent.
    PtyPeer peer;
};

TEST_F(ScriptedPeer, MinimumPeriodDependsOnFramingAndARefusedStartStillSendsOneRequest)
{
    begin();
    loadConfig(300, 0x95);
    EXPECT_EQ(session->readings().minPollPeriod(), 100u);
    loadConfig(300, 0x15);
    EXPECT_EQ(session->readings().minPollPeriod(), 200u);

    // 150 ms would do for RTU (minimum 100) but not for the ASCII configuration now loaded
    // (minimum 200), so the start is refused. One request still goes out, without a state change
    // or an armed timer.
    type([](PollSession::Typed& f) { f.pollPeriod = 150; });
    events.clear();
    session->startPolling();
    EXPECT_EQ(events, (std::vector<std::string>{"refused:period", "counters"}));
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(seam().pollTimer().isActive());
    EXPECT_EQ(peer.receiveText(), ":01040000001AE1\r\n");

    // A loaded configuration that needs more time raises the period.
    type([](PollSession::Typed& f) { f.pollPeriod = 120; });
    // A typed period below the minimum is kept as typed; it is checked at the start. Loading a
    // configuration does raise it, here from 120 to 1250 ms.
    EXPECT_EQ(session->pollPeriod(), 120u);
    events.clear();
    loadConfig(300, 0x12);  // 1200 baud ASCII
    EXPECT_EQ(session->readings().minPollPeriod(), 1250u);
    EXPECT_EQ(session->pollPeriod(), 1250u);
    EXPECT_EQ(events, std::vector<std::string>{"minPeriod"});
}

TEST_F(ScriptedPeer, RtuRequestGoesOutInRtuFraming)
{
    begin();
    loadConfig(300, 0x95);
    session->startPolling();
    // The same request as in ASCII, sent as raw bytes with a two-byte CRC at the end in place of
    // the colon, LRC and CR LF.
    EXPECT_EQ(peer.receive(), (Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x1A, 0x71, 0xC1}));
    session->stopPolling();
}

TEST_F(ScriptedPeer, SilenceStopsTheCycleOnce)
{
    begin();
    loadConfig(300, 0x15);
    session->startPolling();
    (void)peer.receive();
    events.clear();
    tick();
    EXPECT_EQ(events, (std::vector<std::string>{"tick", "stopped", "failed:Буфер обмена пуст"}));
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(seam().pollTimer().isActive());
    // A tick that still arrives after the stop must do nothing; otherwise the same silence would
    // be reported twice.
    tick();
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(ScriptedPeer, ExceptionTwoStopsWithItsCode)
{
    begin();
    loadConfig(300, 0x15);
    session->startPolling();
    EXPECT_EQ(peer.receiveText(), ":01040000001AE1\r\n");
    // An exception reply: function 04 with its high bit set gives 84, followed by code 02. The LRC
    // is right, 01 + 84 + 02 = 87 and negated 79, so the code is what gets judged and not the
    // checksum.
    peer.send(":01840279\r\n");
    tick();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], exception(2));
    EXPECT_FALSE(session->isRunning());
}

TEST_F(ScriptedPeer, GoodRepliesAreCountedAndAnswerTheNextRequest)
{
    begin();
    loadConfig(300, 0x15);
    session->startPolling();
    EXPECT_EQ(session->replyCount(), 0u);
    EXPECT_EQ(session->requestCount(), 0u);
    (void)peer.receive();
    // Ua = 5000, Ub = 10, the rest zero.
    Bytes body{0x01, 0x04, 52, 0x13, 0x88, 0x00, 0x0A};
    // Three header bytes (address, function, byte count) and 52 data bytes. The first two
    // registers are 0x1388 = 5000 and 0x000A = 10; resize fills the rest with zeros.
    body.resize(3 + 52, 0);
    peer.send(FrameCodec::asciiFrame(body));
    // A tick handled before its time (the timer stopped and fired by hand): the timer is armed
    // again for the next slot of the schedule, a whole period after this tick's slot.
    seam().pollTimer().stop();
    // Read before the tick, because handling the tick moves the deadline on.
    const PollSchedule::Time slot = seam().tickDeadline();
    events.clear();
    tick();
    ASSERT_TRUE(failures.empty()) << replyStatusMessage(failures[0]).toStdString();
    // The values are updated before the counters, and both within the tick that judges the reply.
    EXPECT_EQ(events, (std::vector<std::string>{"tick", "values", "counters"}));
    EXPECT_TRUE(seam().pollTimer().isActive());
    EXPECT_EQ(seam().tickDeadline(), slot + 500ms);
    EXPECT_EQ(seam().pollTimer().deadline(), seam().tickDeadline());
    EXPECT_EQ(session->replyCount(), 1u);
    EXPECT_EQ(session->requestCount(), 1u);
    EXPECT_EQ(session->readings().values().valueTexts[0], "5000");
    EXPECT_EQ(session->readings().values().valueTexts[1], "10");
    // The same tick that took the reply has sent the next request, so one exchange is under way at
    // a time.
    EXPECT_EQ(peer.receiveText(), ":01040000001AE1\r\n");
    session->stopPolling();
}

TEST_F(ScriptedPeer, PhysicalRtuThreeWireLogRowIsExact)
{
    begin();
    loadConfig(300, 0x95, NetworkMode::ThreeWire);
    EXPECT_TRUE(session->line().rtuMode());
    type([](PollSession::Typed& f) {
        f.physicalUnits = true;
        f.saveLog = true;
    });
    session->startPolling();
    (void)peer.receive();
    // Ia, Ib, Ic, Uab, Ubc, Uca, P, Q and S at their nominal code; the phases' voltages too, but
    // three-wire leaves them out of the log.
    std::map<int, std::uint32_t> codes;
    // Indices into the value table: 0 to 2 the phase voltages, 4 to 6 the currents, 8 to 10 the
    // line voltages, then P (14), Q (18) and S (22).
    for (int j : {0, 1, 2, 4, 5, 6, 8, 9, 10, 14, 18, 22})
        codes[j] = 5000;
    // Built from the session's own poll list, so the order and length of the data fit the request;
    // parameters missing from codes are not part of this check. The frame is RTU, as configured.
    peer.send(replyFrame(replyData(session->readings().plan().pollList, codes), true));
    tick();
    ASSERT_TRUE(failures.empty()) << replyStatusMessage(failures[0]).toStdString();
    session->stopPolling();

    ASSERT_EQ(logFiles(), QStringList{"14_03__10_20_30.txt"});
    // Code 5000 reads as 5 A and 100 V here, and the powers follow as √3 · 100 · 5 = 866.025.
    // Decimals are written with a comma.
    EXPECT_EQ(readLog(logFiles()[0]),
              "14_03__10_20_30.txt\r\n\r\n"
              "Время        \tIa\tIb\tIc\tUab\tUbc\tUca\tP\tQ\tS\t\r\n"
              "10:20:30,9\t5,000\t5,000\t5,000\t100,000\t100,000\t100,000\t866,025\t866,025\t866,025\t\r\n");
}

// Without a plan there is nothing to ask for, so unlike a period that is too short, this refusal
// sends no request and leaves the counters alone.
TEST_F(ScriptedPeer, StartWithoutConfigurationIsRefused)
{
    begin();
    session->startPolling();
    EXPECT_EQ(events, std::vector<std::string>{"refused:no-config"});
    EXPECT_FALSE(session->isRunning());
    EXPECT_TRUE(peer.receive(50, 200).empty());
}

// No port is not a refusal: no reason is signalled, just the counters. The tick fired by hand
// afterwards leaves no trace, not even "tick", so a stray one is harmless in the stopped state.
TEST_F(Session, StartWithoutPortSendsNothingAndArmsNoTimer)
{
    begin();
    ASSERT_EQ(session->line().chosenPort(), "НЕТ");
    loadConfig(300, 0x15);
    events.clear();
    session->startPolling();
    EXPECT_EQ(events, std::vector<std::string>{"counters"});
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(seam().pollTimer().isActive());
    seam().fireTick();
    EXPECT_EQ(events, std::vector<std::string>{"counters"});
}

// ---------------------------------------------------------------- timed recordings

struct TimedCase {
    const char* what;
    QTime start;
    const char* recordTime;
    int lastRunningMs;  // a duration tick this long after the start still runs
    int stopMs;         // and this one ends the recording
    const char* remainingAtLastRunning;
};

void PrintTo(const TimedCase& c, std::ostream* os)
{
    *os << c.what;
}

// From here on the plain name TimedRecording in this namespace means this fixture.
// Session::begin() uses it for the type behind recording(), so the fixture has to stay below it.
class TimedRecording : public ScriptedPeer, public ::testing::WithParamInterface<TimedCase> { };

TEST_P(TimedRecording, EndsAtStartPlusDuration)
{
    const TimedCase& c = GetParam();
    clock.set(QDateTime(QDate(2026, 3, 14), c.start));
    begin();
    loadConfig(300, 0x15);
    type([&](PollSession::Typed& f) {
        f.recordTimed = true;
        f.recordTime = QString::fromUtf8(c.recordTime);
    });
    session->startPolling();
    ASSERT_TRUE(failures.empty());
    EXPECT_TRUE(seam().countdownActive());
    EXPECT_EQ(seam().countdown().interval(), 500);
    // At the start the text is shown as it was typed, "1:2:3" or "00 : 60 : 45" included; the
    // countdown's first tick puts it into the normal form.
    EXPECT_EQ(session->recording().remainingTime(), QString::fromUtf8(c.recordTime));

    // Set from the start time and not advanced step by step, so both moments are exact offsets;
    // addMSecs carries the date over midnight.
    clock.set(QDateTime(QDate(2026, 3, 14), c.start).addMSecs(c.lastRunningMs));
    events.clear();
    seam().fireCountdown();
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(session->recording().remainingTime(), QString::fromUtf8(c.remainingAtLastRunning));
    EXPECT_EQ(events, std::vector<std::string>{"remaining:" + std::string(c.remainingAtLastRunning)});

    clock.set(QDateTime(QDate(2026, 3, 14), c.start).addMSecs(c.stopMs));
    events.clear();
    seam().fireCountdown();
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(seam().pollTimer().isActive());
    EXPECT_FALSE(seam().countdownActive());
    EXPECT_EQ(session->recording().remainingTime(), "00 : 00 : 00");
    // Polling stops before the end is announced, and the remaining time goes to zero without a
    // signal of its own, so a listener to "ended" finds both already in place.
    EXPECT_EQ(events, (std::vector<std::string>{"stopped", "ended"}));
}

// Whole seconds are compared. From 30.456 a 15 s recording ends when the clock reads 45.000, after
// 14544 ms; at 44.956 one second is still shown. "00 : 60 : 45" is 3645 s, as sixty minutes are
// carried into the hour, and "1:2:3" is 3600 + 120 + 3 = 3723 s.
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

// The state never changes for a refused start: no "started" then "stopped" for the window to follow.
TEST_F(ScriptedPeer, BadRecordTimeIsRefusedWithoutEverPolling)
{
    begin();
    loadConfig(300, 0x15);
    type([](PollSession::Typed& f) { f.recordTimed = true; });
    // Too few parts, and more than a day. 24 hours are still accepted, as the whole-day case above
    // shows.
    for (const char* text : {"00 : 00", "25 : 00 : 00"}) {
        type([&](PollSession::Typed& f) { f.recordTime = QString::fromUtf8(text); });
        events.clear();
        session->startPolling();
        EXPECT_EQ(events, (std::vector<std::string>{"refused:record-time", "counters"})) << text;
        EXPECT_FALSE(session->isRunning());
        EXPECT_FALSE(seam().pollTimer().isActive());
        EXPECT_FALSE(seam().countdownActive());
    }
    // Letters parse as zero: the first duration tick ends the recording.
    type([](PollSession::Typed& f) { f.recordTime = "ab : cd : ef"; });
    events.clear();
    // A duration of zero is a valid one, so the start goes through and polling begins; the clock
    // need not move for the first countdown tick to end it.
    session->startPolling();
    EXPECT_EQ(events, (std::vector<std::string>{"started", "counters"}));
    seam().fireCountdown();
    EXPECT_FALSE(session->isRunning());
}

} // namespace
