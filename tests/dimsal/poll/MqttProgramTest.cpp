// qzv-poll feeding a real MQTT broker: a mosquitto the test starts on a loopback port of its
// own, a mosquitto_sub that records what arrives, the program against qzv-sim on a real pty.

#include "CoreTestApp.h"
#include "PtyPeer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromUtf8(name), {"/usr/sbin", "/usr/bin", "/usr/local/sbin"});
}

// Runs the event loop until `done` holds, at most `ms`.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// A mosquitto broker on 127.0.0.1, its state kept on disk so that a restart keeps a subscriber's
// session and the messages queued for it.
class Broker {
public:
    explicit Broker(const QString& passwordFile = QString())
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        QFile conf(dir_.filePath("mosquitto.conf"));
        EXPECT_TRUE(conf.open(QIODevice::WriteOnly));
        // Started by root, mosquitto would become the user "mosquitto", who may not read this folder.
        const passwd* self = ::getpwuid(::getuid());
        conf.write(QStringLiteral("listener %1 127.0.0.1\npersistence true\npersistence_location %2/\nuser %3\n")
                       .arg(port_)
                       .arg(dir_.path())
                       .arg(QString::fromLocal8Bit(self ? self->pw_name : "root"))
                       .toUtf8());
        conf.write(passwordFile.isEmpty() ? QByteArray("allow_anonymous true\n")
                                          : ("allow_anonymous false\npassword_file " + passwordFile.toUtf8() + "\n"));
        conf.close();
        start();
    }
    ~Broker() { stop(); }

    void start()
    {
        process_.start(tool("mosquitto"), {"-c", dir_.filePath("mosquitto.conf")});
        EXPECT_TRUE(waitFor([this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port_);
            return socket.waitForConnected(100);
        })) << "mosquitto did not start";
    }
    // SIGTERM: the broker saves its state as a broker that is shut down does.
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(5000);
    }
    QString url(const char* prefix) const { return QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(port_).arg(prefix); }
    quint16 port() const { return port_; }

private:
    QTemporaryDir dir_;
    quint16 port_ = 0;
    QProcess process_;
};

struct Received {
    bool retained = false;
    QString topic;
    QByteArray payload;
};

// mosquitto_sub on `filter`, its lines read as they come; a persistent session at QoS 1, so a
// broker's restart loses nothing queued for it.
class Subscriber {
public:
    Subscriber(const Broker& broker, const QString& filter, const QString& id)
    {
        process_.start(tool("mosquitto_sub"), {"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-t", filter,
                                               "-q", "1", "-c", "-i", id, "-F", "%r %t %p"});
        process_.waitForStarted();
        // Subscribed once a message of its own comes back.
        const QString probe = filter.chopped(1) + QStringLiteral("probe");
        EXPECT_TRUE(waitFor([&] {
            QProcess::execute(tool("mosquitto_pub"),
                              {"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-t", probe, "-m", "x"});
            return !take([&](const Received& r) { return r.topic == probe; }).empty();
        })) << "the subscriber did not subscribe";
        // Retained messages came before the probe and are kept.
        std::erase_if(messages_, [&](const Received& r) { return r.topic == probe; });
    }
    ~Subscriber()
    {
        process_.kill();
        process_.waitForFinished(3000);
    }

    // Everything received so far that `which` accepts.
    std::vector<Received> take(const std::function<bool(const Received&)>& which)
    {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().chopped(1);
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() >= 3)
                messages_.push_back(
                    Received{parts[0] == "1", QString::fromUtf8(parts[1]), line.mid(parts[0].size() + parts[1].size() + 2)});
        }
        std::vector<Received> chosen;
        for (const Received& r : messages_)
            if (which(r))
                chosen.push_back(r);
        return chosen;
    }
    std::vector<Received> onTopic(const QString& topic)
    {
        return take([&](const Received& r) { return r.topic == topic; });
    }

private:
    QProcess process_;
    std::vector<Received> messages_;
};

QString pollProgram()
{
    return QString::fromLocal8Bit(qgetenv("QZV_POLL"));
}

class Mqtt : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreTestApp();
        if (tool("mosquitto").isEmpty() || tool("mosquitto_sub").isEmpty())
            GTEST_FAIL() << "mosquitto and mosquitto_sub are needed (scripts/deps installs them)";
    }

    // A line of two transducers, 1 (37 rows) and 2 (26 rows), and their files.
    void startLine()
    {
        sim.emplace(std::vector<std::string>{"--transducer", "1:401", "--transducer", "2:300", "--save-config",
                                             dir.filePath("l.dat").toStdString()});
        files = {dir.filePath("l-1.dat"), dir.filePath("l-2.dat")};
    }
    QString port() const { return QString::fromStdString(sim->devicePath()); }
    QString topicLine() const { return QString::fromStdString(sim->devicePath()).mid(5).replace(u'/', u'_'); }

    QTemporaryDir dir;
    std::optional<SimProcess> sim;
    QStringList files;
};

double valueOf(const QByteArray& payload, const QString& name)
{
    return QJsonDocument::fromJson(payload).object().value("values").toObject().value(name).toDouble(-1);
}

}  // namespace

// Every good reply of each transducer is one message with the numbers of its row, the status is
// retained "online" while polling and "offline" after the end.
TEST_F(Mqtt, EveryReplyIsPublishedWithTheNumbersOfItsRow)
{
    Broker broker;
    Subscriber sub(broker, "plant/#", "sub-values");
    startLine();
    QProcess poll;
    poll.start(pollProgram(), files + QStringList{"--port", port(), "--count", "20", "--mqtt", broker.url("plant")});
    ASSERT_TRUE(poll.waitForFinished(60000));
    EXPECT_EQ(poll.exitCode(), 0) << poll.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(poll.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList header = rows.value(0).split(u'\t');

    for (const int address : {1, 2}) {
        SCOPED_TRACE(address);
        const QString base = QStringLiteral("plant/%1/%2/").arg(topicLine()).arg(address);
        ASSERT_TRUE(waitFor([&] { return sub.onTopic(base + "status").size() >= 2; }));
        const auto statuses = sub.onTopic(base + "status");
        EXPECT_EQ(statuses.front().payload, "online");
        EXPECT_EQ(statuses.back().payload, "offline");
        const auto values = sub.onTopic(base + "values");
        ASSERT_EQ(values.size(), 20u);
        QStringList rowsOfAddress;
        for (const QString& row : rows.mid(1))
            if (row.section(u'\t', 1, 1) == QString::number(address))
                rowsOfAddress << row;
        ASSERT_EQ(rowsOfAddress.size(), 20);
        for (int k = 0; k < 20; ++k) {
            const QJsonObject message = QJsonDocument::fromJson(values[static_cast<std::size_t>(k)].payload).object();
            EXPECT_EQ(message.value("address").toInt(), address);
            EXPECT_EQ(message.value("units").toString(), "codes");
            const QStringList fields = rowsOfAddress[k].split(u'\t');
            for (qsizetype c = 2; c < header.size(); ++c) {
                if (!fields[c].isEmpty()) {
                    EXPECT_EQ(valueOf(values[static_cast<std::size_t>(k)].payload, header[c]), fields[c].toDouble())
                        << header[c].toStdString();
                }
            }
        }
    }
    // A dashboard that looks later still sees the end.
    Subscriber late(broker, "plant/#", "sub-late");
    ASSERT_TRUE(waitFor([&] { return !late.onTopic(QStringLiteral("plant/%1/1/status").arg(topicLine())).empty(); }));
    const auto retained = late.onTopic(QStringLiteral("plant/%1/1/status").arg(topicLine()));
    EXPECT_TRUE(retained.front().retained);
    EXPECT_EQ(retained.front().payload, "offline");
}

// A poller killed outright says nothing, and its will says "offline" for it.
TEST_F(Mqtt, AKilledPollersWillSaysOffline)
{
    Broker broker;
    Subscriber sub(broker, "plant/#", "sub-will");
    startLine();
    QProcess poll;
    poll.start(pollProgram(), files + QStringList{"--port", port(), "--mqtt", broker.url("plant")});
    const QString status = QStringLiteral("plant/%1/2/status").arg(topicLine());
    ASSERT_TRUE(waitFor([&] { return sub.onTopic(QStringLiteral("plant/%1/2/values").arg(topicLine())).size() >= 2; }));
    Subscriber late(broker, "plant/#", "sub-will-late");
    ASSERT_TRUE(waitFor([&] { return !late.onTopic(status).empty(); }));
    EXPECT_TRUE(late.onTopic(status).front().retained);
    EXPECT_EQ(late.onTopic(status).front().payload, "online");
    ::kill(static_cast<pid_t>(poll.processId()), SIGKILL);
    poll.waitForFinished(5000);
    ASSERT_TRUE(waitFor([&] { return sub.onTopic(status).back().payload == "offline"; }));
}

// The broker away for a while mid-run: polling goes on, and once it is back every message of the
// run arrives, in order (QoS 1 may bring one twice, never lose one).
TEST_F(Mqtt, ABrokerAwayLosesNoMessage)
{
    Broker broker;
    Subscriber sub(broker, "plant/#", "sub-restart");
    sim.emplace(std::vector<std::string>{"--model", "300", "--settings", "0x97", "--save-config",
                                         dir.filePath("r.dat").toStdString()});
    constexpr int kPolls = 80;  // 16 s at 200 ms: the broker is away for 10 of them
    QProcess poll;
    poll.start(pollProgram(), {dir.filePath("r.dat"), "--port", port(), "--period", "200", "--count",
                               QString::number(kPolls), "--mqtt", broker.url("plant"), "--mqtt-line", "bench"});
    const QString values = QStringLiteral("plant/bench/1/values");
    ASSERT_TRUE(waitFor([&] { return sub.onTopic(values).size() >= 5; }));
    broker.stop();
    QThread::msleep(10000);
    broker.start();
    ASSERT_TRUE(poll.waitForFinished(60000));
    const QString err = QString::fromUtf8(poll.readAllStandardError());
    EXPECT_EQ(poll.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("good replies: %1\n").arg(kPolls))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("mqtt messages dropped: 0"))) << err.toStdString();
    ASSERT_TRUE(waitFor([&] {
        std::set<QString> times;
        for (const Received& r : sub.onTopic(values))
            times.insert(QJsonDocument::fromJson(r.payload).object().value("time").toString());
        return times.size() >= kPolls;
    }, 20000));
    std::vector<QString> firstSeen;
    for (const Received& r : sub.onTopic(values)) {
        const QString time = QJsonDocument::fromJson(r.payload).object().value("time").toString();
        if (std::find(firstSeen.begin(), firstSeen.end(), time) == firstSeen.end())
            firstSeen.push_back(time);
    }
    EXPECT_EQ(firstSeen.size(), std::size_t(kPolls));
    EXPECT_TRUE(std::is_sorted(firstSeen.begin(), firstSeen.end()));
}

// A password is read from a file only its owner may read; a wrong one gets the broker's reason.
TEST_F(Mqtt, APasswordFromAPrivateFileOnly)
{
    const QString brokerPasswords = dir.filePath("passwd");
    ASSERT_EQ(QProcess::execute(tool("mosquitto_passwd"), {"-c", "-b", brokerPasswords, "poller", "right"}), 0);
    Broker broker(brokerPasswords);
    sim.emplace(std::vector<std::string>{"--save-config", dir.filePath("p.dat").toStdString()});
    const auto run = [&](const QString& password, QFile::Permissions permissions) {
        const QString file = dir.filePath("pw");
        QFile::remove(file);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(password.toUtf8() + "\n");
        f.close();
        f.setPermissions(permissions);
        QProcess poll;
        poll.start(pollProgram(), {dir.filePath("p.dat"), "--port", port(), "--count", "2", "--mqtt",
                                   broker.url("plant"), "--mqtt-user", "poller", "--mqtt-password-file", file});
        EXPECT_TRUE(poll.waitForFinished(30000));
        return std::pair(poll.exitCode(), QString::fromUtf8(poll.readAllStandardError()));
    };
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    const auto [openCode, openErr] = run("right", owner | QFile::ReadOther);
    EXPECT_EQ(openCode, 2);
    EXPECT_TRUE(openErr.contains("may be read by others")) << openErr.toStdString();
    EXPECT_FALSE(openErr.contains("right"));
    const auto [wrongCode, wrongErr] = run("wrong", owner);
    EXPECT_EQ(wrongCode, 2);
    EXPECT_TRUE(wrongErr.contains("refused the connection")) << wrongErr.toStdString();
    EXPECT_FALSE(wrongErr.contains("wrong"));
    const auto [rightCode, rightErr] = run("right", owner);
    EXPECT_EQ(rightCode, 0) << rightErr.toStdString();
}
