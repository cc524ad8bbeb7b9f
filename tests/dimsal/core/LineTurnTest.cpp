// Several transducers on the monitor's line: the rule of who may share it, and the turns that
// poll them, over a real pty against a scripted peer, with a fixed clock and the timers fired
// directly (so a test decides when an exchange's deadline or the silent interval is over).

#include "ComPorts.h"
#include "ConfigFile.h"
#include "CoreTestApp.h"
#include "DeviceModel.h"
#include "FixedClock.h"
#include "MonitorReplies.h"
#include "PollSession.h"
#include "PollSessionSeam.h"
#include "PtyPeer.h"
#include "RegisterMap.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(LineConflict, NamesTheFirstSettingThatDiffers)
{
    using Setting = LineConflict::Setting;
    struct Case {
        std::uint8_t fileSettings;
        std::uint8_t fileAddress;
        Setting setting;
        const char* lineText;
        const char* fileText;
    };
    // The line: 9600, no parity, two stop bits, ASCII; addresses 1 and 2 polled.
    const Case cases[] = {
        {0x15, 3, Setting::None, "", ""},
        {0x17, 3, Setting::Baud, "9600", "19200"},
        {0x57, 3, Setting::Baud, "9600", "19200"},  // the first difference is named
        {0x55, 3, Setting::Parity, "НЕТ", "ЧЕТ"},
        {0x05, 3, Setting::StopBits, "2", "1"},
        {0x95, 3, Setting::Framing, "ASCII", "RTU"},
        {0x15, 2, Setting::Address, "2", "2"},
    };
    for (const Case& c : cases) {
        const LineConflict conflict = lineConflict(QStringLiteral("9600"), QStringLiteral("НЕТ"), QStringLiteral("2"),
                                                   false, c.fileSettings, c.fileAddress, {1, 2});
        EXPECT_EQ(conflict.setting, c.setting) << int(c.fileSettings);
        EXPECT_EQ(conflict.lineText, QString::fromUtf8(c.lineText));
        EXPECT_EQ(conflict.fileText, QString::fromUtf8(c.fileText));
    }
}

class LineTurns : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreTestApp();
        ASSERT_TRUE(home.isValid());
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        clearComPorts();
        mapComPort(1, peer.slavePath());
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30)));
        session = std::make_unique<PollSession>(clock);
        QObject::connect(session.get(), &PollSession::transducerFailed,
                         [this](std::size_t index, const ReplyJudgement&) { failedIndexes.push_back(index); });
        QObject::connect(session.get(), &PollSession::replyFailed, [this] { ++lineFailures; });
        QObject::connect(session.get(), &PollSession::turnEnded, [this] { ++turnsEnded; });
        session->begin();
        const QString first = writeConfig(1, 0x15);
        ASSERT_EQ(session->loadConfigFile(QStringLiteral("t1.dat"), first).outcome, MonitorReadings::ConfigLoad::Loaded);
        session->settlePlan();
    }

    QString writeConfig(std::uint8_t address, std::uint8_t link)
    {
        const QString path = home.path() + QStringLiteral("/t%1.dat").arg(address);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeConfigFile(
            makeConfigFileContents(300, defaultRegisterMap(*findDeviceModel(300)), {address, link, 2, NetworkMode::FourWire})));
        return path;
    }

    void addTransducer(std::uint8_t address)
    {
        const PollSession::AddResult r =
            session->addTransducer(QStringLiteral("t%1.dat").arg(address), writeConfig(address, 0x15));
        ASSERT_EQ(r.outcome, PollSession::AddOutcome::Added);
    }

    // The request the peer sees next: one frame, to `address`.
    void expectRequestTo(std::uint8_t address)
    {
        const std::string frame = peer.receiveText();
        EXPECT_EQ(frame.substr(0, 3), QStringLiteral(":%1").arg(address, 2, 16, QLatin1Char('0')).toUpper().toStdString());
        EXPECT_EQ(std::count(frame.begin(), frame.end(), ':'), 1) << frame;
    }

    // The transducer at `address` answers, and the watch takes the reply as the port's notifier would.
    void answer(std::uint8_t address)
    {
        const LineTransducer& t = session->transducer(address == 1 ? 0 : 1);
        peer.send(replyFrame(replyData(t.readings().plan().pollList, {{0, 1000u + address}}, address), false));
        PollSessionSeam seam(*session);
        const std::size_t whole = t.readings().replyLength(false);
        QElapsedTimer waited;
        waited.start();
        while (seam.bytesWaiting() < whole && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        seam.bytesArrived();
    }

    QTemporaryDir home;
    PtyPeer peer;
    FixedClock clock;
    std::vector<std::size_t> failedIndexes;
    int lineFailures = 0;
    int turnsEnded = 0;
    std::unique_ptr<PollSession> session;
};

// The line's minimum period is the sum of its transducers', and the period follows it up.
TEST_F(LineTurns, TheLinesMinimumIsTheSumOfItsTransducers)
{
    const unsigned one = session->minPollPeriod();
    session->setPollPeriod(one);
    addTransducer(2);
    EXPECT_EQ(session->minPollPeriod(), 2 * one);
    EXPECT_EQ(session->pollPeriod(), 2 * one);
    session->removeTransducer(1);
    EXPECT_EQ(session->minPollPeriod(), one);
}

// One request on the wire at a time: the next transducer is asked only once the reply before is
// whole (or its deadline has passed) and the silent interval is over. A transducer that stays
// silent is counted against itself, never stops the line, and after three turns in a row is not
// answering; the others go on.
TEST_F(LineTurns, EachExchangeIsJudgedBeforeTheNextRequest)
{
    addTransducer(2);
    session->startPolling();
    ASSERT_EQ(session->state(), PollSession::State::Polling);
    PollSessionSeam seam(*session);
    for (int turn = 1; turn <= 3; ++turn) {
        SCOPED_TRACE(turn);
        if (turn > 1) {
            clock.advanceMs(session->pollPeriod());
            seam.fireTick();
        }
        expectRequestTo(1);
        answer(1);
        EXPECT_EQ(session->transducer(0).statistics().good(), unsigned(turn));
        EXPECT_EQ(session->readings().values().rawCodes[0], 1001);
        // The silent interval before the next request is still running: nothing more on the wire.
        EXPECT_TRUE(peer.receiveText(50, 200).empty());
        seam.fireExchangeTimer();
        expectRequestTo(2);
        // No reply: its deadline judges it.
        seam.fireExchangeTimer();
        EXPECT_EQ(turnsEnded, turn);
    }
    EXPECT_EQ(failedIndexes, (std::vector<std::size_t>{1, 1, 1}));
    EXPECT_EQ(lineFailures, 0);
    EXPECT_EQ(session->state(), PollSession::State::Polling);
    EXPECT_TRUE(session->transducer(1).notAnswering(session->silentTurns()));
    EXPECT_FALSE(session->transducer(0).notAnswering(session->silentTurns()));
    EXPECT_EQ(session->transducer(1).statistics().noReply(), 3u);
    EXPECT_EQ(session->statistics().requests(), 6u);
    EXPECT_EQ(session->statistics().good(), 3u);
}

// A transducer removed during a turn still finishes it; from the next turn on the one left is
// polled as a single transducer is, its reply judged at the next tick.
TEST_F(LineTurns, ARemovalTakesEffectAtTheNextTurn)
{
    addTransducer(2);
    session->startPolling();
    PollSessionSeam seam(*session);
    expectRequestTo(1);
    session->removeTransducer(1);
    answer(1);
    seam.fireExchangeTimer();
    expectRequestTo(2);
    seam.fireExchangeTimer();
    EXPECT_EQ(turnsEnded, 1);

    clock.advanceMs(session->pollPeriod());
    seam.fireTick();
    expectRequestTo(1);
    answer(1);
    EXPECT_EQ(session->transducer(0).statistics().good(), 1u);  // not yet judged: at the next tick
    clock.advanceMs(session->pollPeriod());
    seam.fireTick();
    EXPECT_EQ(session->transducer(0).statistics().good(), 2u);
    expectRequestTo(1);
    EXPECT_EQ(turnsEnded, 1);
}

// Each transducer writes its own log, named by its address; the one that never answered has none.
TEST_F(LineTurns, ALogPerTransducerNamedByItsAddress)
{
    addTransducer(2);
    PollSession::Typed typed = session->typed();
    typed.saveLog = true;
    session->takeTyped(typed);
    session->startPolling();
    PollSessionSeam seam(*session);
    expectRequestTo(1);
    answer(1);
    seam.fireExchangeTimer();
    expectRequestTo(2);
    answer(2);
    session->stopPolling();
    const QStringList logs = QDir(home.path() + "/PlorinTXT").entryList({"*.txt"}, QDir::Files, QDir::Name);
    ASSERT_EQ(logs.size(), 2) << logs.join(' ').toStdString();
    EXPECT_TRUE(logs[0].endsWith(QStringLiteral("-1.txt"))) << logs[0].toStdString();
    EXPECT_TRUE(logs[1].endsWith(QStringLiteral("-2.txt"))) << logs[1].toStdString();
}

// Files that cannot share the line are refused and the line stays as it was.
TEST_F(LineTurns, AFileThatCannotShareTheLineIsRefused)
{
    const PollSession::AddResult faster =
        session->addTransducer(QStringLiteral("t2.dat"), writeConfig(2, 0x17));
    EXPECT_EQ(faster.outcome, PollSession::AddOutcome::Conflict);
    EXPECT_EQ(faster.conflict.setting, LineConflict::Setting::Baud);
    const PollSession::AddResult same = session->addTransducer(QStringLiteral("t1.dat"), writeConfig(1, 0x15));
    EXPECT_EQ(same.conflict.setting, LineConflict::Setting::Address);
    EXPECT_EQ(session->addTransducer(QStringLiteral("none.dat"), home.path() + "/none.dat").outcome,
              PollSession::AddOutcome::CannotOpen);
    EXPECT_EQ(session->transducerCount(), 1u);
}

}  // namespace
