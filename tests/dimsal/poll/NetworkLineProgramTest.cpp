#include "PollProgram.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// qzv-poll on lines behind the network: qzv-sim serving its line over TCP as a serial device
// server or as a Modbus TCP gateway, a socat bridge in front of a simulator on a pty, a server
// that goes away and comes back, and the independent mbpoll asking the simulator's gateway.

namespace {

// A loopback port nobody listens on now.
quint16 freeLoopbackPort()
{
    coreTestApp();
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// The rows of a run: a header, then `count` rows of the time and one number per name.
void expectRows(const PollRun& r, int count)
{
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList rows = r.rows();
    ASSERT_EQ(rows.size(), count + 1) << r.out.toStdString();
    const qsizetype columns = rows[0].split(u'\t').size();
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList fields = rows[i].split(u'\t');
        ASSERT_EQ(fields.size(), columns) << rows[i].toStdString();
        for (qsizetype f = 1; f < fields.size(); ++f) {
            bool number = false;
            fields[f].toInt(&number);
            EXPECT_TRUE(number) << rows[i].toStdString();
        }
    }
    EXPECT_EQ(r.counter(QStringLiteral("good replies")), count);
}

}  // namespace

// The same poll over a pty, a serial device server and a Modbus TCP gateway, in both framings:
// the same header, a row of numbers for every poll, every reply good.
TEST(QzvPollNetwork, RowsOverEveryKindOfLine)
{
    struct Case {
        const char* listen;  // none: a pty
        const char* settings;
        const char* scheme;
    };
    const Case cases[] = {
        {nullptr, "0x15", "/"},
        {"--tcp-listen", "0x15", "tcp://127.0.0.1:"},
        {"--tcp-listen", "0x97", "tcp://127.0.0.1:"},
        {"--modbus-tcp-listen", "0x15", "modbus-tcp://127.0.0.1:"},
        {"--modbus-tcp-listen", "0x97", "modbus-tcp://127.0.0.1:"},
    };
    QString ptyHeader;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.listen ? c.listen : "pty") + " " + c.settings);
        QTemporaryDir dir;
        std::vector<std::string> args{"--model", "401", "--settings", c.settings};
        if (c.listen) {
            args.push_back(c.listen);
            args.push_back("0");
        }
        Transducer t(dir, args);
        EXPECT_TRUE(t.port().startsWith(QString::fromLatin1(c.scheme))) << t.port().toStdString();
        const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--count"),
                                   QStringLiteral("4")});
        expectRows(r, 4);
        if (ptyHeader.isEmpty())
            ptyHeader = r.rows().value(0);
        EXPECT_EQ(r.rows().value(0), ptyHeader);
    }
}

// A spoilt reply crosses a serial device server as it is, and is judged so; a Modbus TCP gateway
// cannot read it and passes nothing on, so the poll hears no reply.
TEST(QzvPollNetwork, ASpoiltReplyThroughEachServer)
{
    struct Case {
        const char* listen;
        const char* counter;
    };
    const Case cases[] = {
        {"--tcp-listen", "checksum errors"},
        {"--modbus-tcp-listen", "no reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listen);
        QTemporaryDir dir;
        Transducer t(dir, {"--model", "300", "--settings", "0x97", "--fault", "bad-checksum", "--fault-every", "2",
                           c.listen, "0"});
        const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--count"),
                                   QStringLiteral("4"), QStringLiteral("--keep-going")});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(r.counter(QStringLiteral("good replies")), 2) << r.err.toStdString();
        EXPECT_EQ(r.counter(QString::fromLatin1(c.counter)), 2) << r.err.toStdString();
    }
}

// A line that cannot be reached is a port error with its reason, at once: nobody listening, a
// host name that does not resolve, a name that is no line.
TEST(QzvPollNetwork, UnreachableLinesArePortErrors)
{
    QTemporaryDir dir;
    Transducer t(dir, {"--model", "300"});
    const QString closed = QString::number(freeLoopbackPort());
    struct Case {
        QString port;
        QString reason;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("tcp://127.0.0.1:") + closed, QStringLiteral("Connection refused")},
        {QStringLiteral("modbus-tcp://127.0.0.1:") + closed, QStringLiteral("Connection refused")},
        {QStringLiteral("tcp://no-such-host.invalid:502"), QString()},
        {QStringLiteral("tcp://127.0.0.1"), QStringLiteral("not a network line")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), c.port, QStringLiteral("--count"),
                                   QStringLiteral("1")});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("qzv-poll: cannot open ") + c.port + QStringLiteral(": ")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// The server killed mid-run: the run says the line has gone, reconnects every second, and once a
// server listens again at the same port polling goes on; only the polls of the outage are lost.
TEST(QzvPollNetwork, KeepGoingReconnectsWhenTheServerIsBack)
{
    QTemporaryDir dir;
    std::optional<Transducer> t(std::in_place, dir, std::vector<std::string>{"--model", "300", "--tcp-listen", "0"});
    const QString line = t->port();
    const std::string at = line.mid(QStringLiteral("tcp://").size()).toStdString();

    LivePoll poll({t->configPath, QStringLiteral("--port"), line, QStringLiteral("--period"), QStringLiteral("250"),
                   QStringLiteral("--keep-going")});
    const QByteArray& out = poll.out;
    const QByteArray& err = poll.err;
    ASSERT_TRUE(poll.readUntil([&] { return out.count('\n') >= 5; }, 10000)) << err.toStdString();
    t.reset();
    ASSERT_TRUE(poll.readUntil([&] { return err.contains("has gone"); }, 10000)) << err.toStdString();
    const qsizetype rowsBefore = out.count('\n');
    t.emplace(dir, std::vector<std::string>{"--model", "300", "--tcp-listen", at}, QStringLiteral("again.dat"));
    EXPECT_EQ(t->port(), line);
    EXPECT_TRUE(poll.readUntil([&] { return out.count('\n') >= rowsBefore + 5; }, 10000)) << err.toStdString();

    const PollRun r = poll.stop();
    EXPECT_LE(r.counter(QStringLiteral("no reply")), 1);
    EXPECT_EQ(r.err.count(QStringLiteral("has gone")), 1) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("is back")), 1) << r.err.toStdString();
    EXPECT_EQ(r.counter(QStringLiteral("checksum errors")), 0);
    EXPECT_EQ(r.counter(QStringLiteral("malformed replies")), 0);
    EXPECT_EQ(r.counter(QStringLiteral("good replies")), r.rows().size() - 1);
}

// socat as the serial device server: TCP on one side, a pty on the other, where the simulator
// serves it as a serial device.
TEST(QzvPollNetwork, ASocatBridgeServesAsASerialDeviceServer)
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty())
        GTEST_SKIP() << "socat is not installed";
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("line"));
    const QString port = QString::number(freeLoopbackPort());
    QProcess bridge;
    // The pty first: socat opens its second address only once the first is ready, and the
    // simulator must have its device before any client connects.
    bridge.start(socat, {QStringLiteral("PTY,rawer,link=") + device,
                         QStringLiteral("TCP-LISTEN:") + port + QStringLiteral(",bind=127.0.0.1,reuseaddr")});
    ASSERT_TRUE(bridge.waitForStarted());
    const QDeadlineTimer deadline(5000);
    while (!QFile::exists(device) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(device));
    {
        Transducer t(dir, {"--model", "401", "--device", device.toStdString()});
        const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), QStringLiteral("tcp://127.0.0.1:") + port,
                                   QStringLiteral("--count"), QStringLiteral("4")});
        expectRows(r, 4);
    }
    bridge.terminate();
    bridge.waitForFinished(5000);
}

// mbpoll, a Modbus TCP master of its own, reads the simulator's gateway: the same registers as
// qzv-poll reads, and nothing from an address nobody has.
TEST(QzvPollNetwork, MbpollReadsTheSimulatorsGateway)
{
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (mbpoll.isEmpty())
        GTEST_SKIP() << "mbpoll is not installed";
    QTemporaryDir dir;
    Transducer t(dir, {"--model", "300", "--settings", "0x97", "--modbus-tcp-listen", "0"});
    const QString port = t.port().section(u':', -1);
    auto ask = [&](const QString& address) {
        QProcess p;
        p.start(mbpoll, {QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-a"), address,
                         QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-r"), QStringLiteral("1"),
                         QStringLiteral("-c"), QStringLiteral("4"), QStringLiteral("-1"), QStringLiteral("-o"),
                         QStringLiteral("1"), QStringLiteral("-p"), port, QStringLiteral("127.0.0.1")});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString answered = ask(QStringLiteral("1"));
    for (int r = 1; r <= 4; ++r)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\[%1\\]:\\s+\\d+").arg(r)).match(answered).hasMatch())
            << answered.toStdString();
    const QString silent = ask(QStringLiteral("5"));
    EXPECT_FALSE(silent.contains(QStringLiteral("[1]:"))) << silent.toStdString();
}
