#include "PollProgram.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// qzv-poll as a person runs it: the program against qzv-sim on a real pty, its rows, its
// messages, its summary and its exit status.

namespace {

// The names of the values a model 300 gives, as the monitor's log header has them; model 401 adds F.
const QString kNames300 = QStringLiteral(
    "Ua\tUb\tUc\tUo\tIa\tIb\tIc\tIo\tUab\tUbc\tUca\tPa\tPb\tPc\tP\tQa\tQb\tQc\tQ\tSa\tSb\tSc\tQ'a\tQ'b\tQ'c");
const QString kNames401 = kNames300 + QStringLiteral("\tF");

}  // namespace

// ASCII and RTU, 26 and 37 rows: one row on standard output per good reply, a header first, and
// the run ends after --count polls.
TEST(QzvPoll, OneRowPerGoodReplyAndCountEndsTheRun)
{
    struct Case {
        const char* model;
        const char* settings;
        QString names;
    };
    const Case cases[] = {
        {"300", "0x15", kNames300},
        {"300", "0x95", kNames300},
        {"401", "0x15", kNames401},
        {"401", "0x95", kNames401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("model ") + c.model + " settings " + c.settings);
        QTemporaryDir dir;
        Transducer t(dir, {"--model", c.model, "--settings", c.settings});
        const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--count"),
                                   QStringLiteral("6")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList rows = r.rows();
        ASSERT_EQ(rows.size(), 7) << r.out.toStdString();
        EXPECT_EQ(rows[0], QStringLiteral("time\t") + c.names);
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QStringList fields = rows[i].split(u'\t');
            EXPECT_EQ(fields.size(), rows[0].split(u'\t').size()) << rows[i].toStdString();
            EXPECT_TRUE(QDateTime::fromString(fields[0], Qt::ISODateWithMs).isValid()) << fields[0].toStdString();
        }
        EXPECT_EQ(r.counter(QStringLiteral("requests")), 6);
        EXPECT_EQ(r.counter(QStringLiteral("good replies")), 6);
        EXPECT_EQ(r.responseTimes().size(), 4u);
    }
}

// --log writes the monitor's own log: its folder and name, the title and header lines as the
// monitor writes them, Windows-1251, CR LF, and per good reply the same values as the row on
// standard output (with the monitor's decimal comma).
TEST(QzvPoll, LogIsTheMonitorsLog)
{
    QTemporaryDir dir;
    Transducer t(dir, {"--model", "401"});
    const QString folder = QDir::homePath() + QStringLiteral("/PlorinTXT");
    QDir(folder).removeRecursively();
    const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--count"),
                               QStringLiteral("4"), QStringLiteral("--units"), QStringLiteral("physical"),
                               QStringLiteral("--log")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList logs = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d\\.txt$")).match(logs[0]).hasMatch());

    QFile file(folder + u'/' + logs[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file's name, an empty line, then the header: "Время" in Windows-1251 and the names.
    const QByteArray head = logs[0].toLatin1() + "\r\n\r\n" + "\xC2\xF0\xE5\xEC\xFF        \t"
        + kNames401.toLatin1() + "\r\n";
    ASSERT_TRUE(bytes.startsWith(head)) << bytes.left(head.size() + 20).toStdString();
    // The rows are digits, commas, colons and tabs: the same in every code page.
    const QString rowsText = QString::fromLatin1(bytes.mid(head.size()));
    const QStringList logRows = rowsText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList outRows = r.rows().mid(1);
    ASSERT_EQ(logRows.size(), 4);
    ASSERT_EQ(outRows.size(), 4);
    for (qsizetype i = 0; i < logRows.size(); ++i) {
        QStringList logged = logRows[i].split(u'\t');
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d,\\d$")).match(logged[0]).hasMatch());
        logged.removeFirst();
        QStringList printed = outRows[i].split(u'\t');
        printed.removeFirst();
        EXPECT_EQ(logged.join(u'\t'), printed.join(u'\t').replace(u'.', u',')) << i;
    }
}

TEST(QzvPoll, LogToAChosenFileNeverReplacesOne)
{
    QTemporaryDir dir;
    Transducer t(dir, {"--model", "300"});
    const QString path = dir.filePath(QStringLiteral("bench.txt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older recording");
    old.close();
    const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--count"),
                               QStringLiteral("2"), QStringLiteral("--log=") + path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("older recording"));
    QFile fresh(dir.filePath(QStringLiteral("bench_2.txt")));
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fresh.readAll().startsWith("bench_2.txt\r\n\r\n"));
}

namespace {

struct FaultCase {
    const char* fault;
    const char* settings;
    const char* message;  // the window's message for the spoiled reply
    const char* counter;  // where --keep-going counts it
    int countedIn9;       // failures of 9 polls with --fault-every 3
};

// The window's messages that several faults draw.
const char* const kEmpty = "Буфер обмена пуст";
const char* const kBadChecksum = "Ошибка контрольной суммы";
const char* const kNoStart = "Ошибка при приеме стартового байта";
const char* const kNoStop = "Ошибка при приеме стопового байта";

// Each fault kind of the simulator. Polled every 200 ms: the minimum of the configuration in
// ASCII, twice it in RTU.
const std::vector<FaultCase> kFaults = {
    {"silent", "0x15", kEmpty, "no reply", 3},
    {"bad-checksum", "0x15", kBadChecksum, "checksum errors", 3},
    {"bad-checksum", "0x95", kBadChecksum, "checksum errors", 3},
    // The monitor compares the LRC as the characters it expects.
    {"lowercase", "0x15", kBadChecksum, "checksum errors", 3},
    // A reply is counted as it is judged and told: where the window says its checksum is wrong,
    // the summary counts a checksum error, whatever the reply's length.
    {"stray-byte", "0x15", kNoStart, "malformed replies", 3},
    {"stray-byte", "0x95", kBadChecksum, "checksum errors", 3},
    // Without CR the LRC digits are not where the monitor reads them.
    {"no-cr", "0x15", kBadChecksum, "checksum errors", 3},
    {"exception=2", "0x15", "Адрес данных указанный в запросе не доступен данному подчиненному", "exception replies", 3},
    {"exception=4", "0x95", "Подчиненный не отвечает", "exception replies", 3},
    // The second half of a split reply (300 ms later) arrives in the next poll of 200 ms and
    // spoils it too.
    {"split", "0x15", kNoStop, "malformed replies", 5},
    {"split", "0x95", kBadChecksum, "checksum errors", 5},
};

std::string faultName(const FaultCase& c)
{
    return std::string(c.fault) + (std::string(c.settings) == "0x95" ? " RTU" : " ASCII");
}

}  // namespace

// Without --keep-going the first spoiled reply ends the run with the window's message.
TEST(QzvPoll, EachFaultEndsTheRunWithTheWindowsMessage)
{
    for (const FaultCase& c : kFaults) {
        for (const char* every : {"1", "2"}) {
            SCOPED_TRACE(faultName(c) + " every " + every);
            QTemporaryDir dir;
            Transducer t(dir, {"--model", "300", "--settings", c.settings, "--fault", c.fault, "--fault-every", every});
            const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--count"),
                                       QStringLiteral("5"), QStringLiteral("--period"), QStringLiteral("200")});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("qzv-poll: ") + QString::fromUtf8(c.message) + u'\n'))
                << r.err.toStdString();
            const int good = std::string(every) == "1" ? 0 : 1;
            EXPECT_EQ(r.counter(QStringLiteral("good replies")), good);
            EXPECT_EQ(r.rows().size(), good == 0 ? 0 : 1 + good);
            EXPECT_EQ(r.counter(QString::fromUtf8(c.counter)), 1);
            EXPECT_EQ(r.counter(QStringLiteral("requests")), good + 1);
        }
    }
}

// With --keep-going every spoiled reply lands in its own counter and polling goes on.
TEST(QzvPoll, KeepGoingCountsEachFaultWhereItBelongs)
{
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(faultName(c));
        QTemporaryDir dir;
        Transducer t(dir, {"--model", "300", "--settings", c.settings, "--fault", c.fault, "--fault-every", "3"});
        const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--count"),
                                   QStringLiteral("9"), QStringLiteral("--keep-going"), QStringLiteral("--period"),
                                   QStringLiteral("200")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.counter(QStringLiteral("requests")), 9);
        EXPECT_EQ(r.counter(QString::fromUtf8(c.counter)), c.countedIn9) << r.err.toStdString();
        EXPECT_EQ(r.counter(QStringLiteral("good replies")), 9 - c.countedIn9);
        EXPECT_EQ(r.rows().size(), 1 + 9 - c.countedIn9);
        int failures = 0;
        for (const char* name : {"no reply", "checksum errors", "exception replies", "malformed replies"})
            failures += r.counter(QString::fromUtf8(name));
        EXPECT_EQ(failures, c.countedIn9);
    }
}

// A known delay shows as that delay plus the reply's own time on the wire, within one character.
TEST(QzvPoll, ResponseTimeIsTheDelayPlusTheReplysWireTime)
{
    QTemporaryDir dir;
    // RTU at 2400 baud, 8 data bits, two stop bits: 11 bits, 4.583 ms a character.
    Transducer t(dir, {"--model", "300", "--settings", "0x93", "--delay", "40", "--pace"});
    const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--count"),
                               QStringLiteral("8"), QStringLiteral("--period"), QStringLiteral("600"),
                               QStringLiteral("--quiet")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    const double character = 11 * 1000.0 / 2400;
    // Address, function, byte count, 26 registers of two bytes, CRC: 57 characters.
    const double replyWire = 57 * character;
    const std::vector<double> times = r.responseTimes();
    ASSERT_EQ(times.size(), 4u) << r.err.toStdString();
    EXPECT_NEAR(times[1], 40 + replyWire, character) << r.err.toStdString();
    EXPECT_LE(times[0], times[1]);
    EXPECT_LE(times[1], times[2]);
    EXPECT_LE(times[2], times[3]);
}

// The simulator killed and started again on the same path: the run says so once, waits, and goes
// on; only the polls of the outage are missing.
TEST(QzvPoll, KeepGoingReopensAPortWhoseDeviceCameBack)
{
    QTemporaryDir dir;
    const std::string link = dir.filePath(QStringLiteral("line")).toStdString();
    std::optional<Transducer> t(std::in_place, dir, std::vector<std::string>{"--model", "300", "--link", link});
    const QString configPath = t->configPath;

    LivePoll poll({configPath, QStringLiteral("--port"), QString::fromStdString(link), QStringLiteral("--period"),
                   QStringLiteral("250"), QStringLiteral("--keep-going")});
    const QByteArray& out = poll.out;
    const QByteArray& err = poll.err;
    ASSERT_TRUE(poll.readUntil([&] { return out.count('\n') >= 5; }, 10000)) << out.toStdString();
    t.reset();  // SIGTERM: the simulator closes its pty and removes the link
    // The simulator comes back only once the poller has seen it go.
    ASSERT_TRUE(poll.readUntil([&] { return err.contains("has gone"); }, 10000)) << err.toStdString();
    const qsizetype rowsBefore = out.count('\n');
    t.emplace(dir, std::vector<std::string>{"--model", "300", "--link", link}, QStringLiteral("again.dat"));
    EXPECT_TRUE(poll.readUntil([&] { return out.count('\n') >= rowsBefore + 5; }, 10000)) << err.toStdString();

    const PollRun r = poll.stop();
    // The simulator may go between a reply and the next request, or swallow one request.
    EXPECT_LE(r.counter(QStringLiteral("no reply")), 1);
    EXPECT_EQ(r.exitCode, r.counter(QStringLiteral("no reply")) == 1 ? 1 : 0);
    EXPECT_EQ(r.err.count(QStringLiteral("has gone")), 1) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("is back")), 1) << r.err.toStdString();
    EXPECT_EQ(r.counter(QStringLiteral("checksum errors")), 0);
    EXPECT_EQ(r.counter(QStringLiteral("malformed replies")), 0);
    EXPECT_EQ(r.counter(QStringLiteral("good replies")), r.rows().size() - 1);
    // Every request but the one in flight at the end was answered or counted.
    const int judged = r.counter(QStringLiteral("good replies")) + r.counter(QStringLiteral("no reply"));
    EXPECT_GE(r.counter(QStringLiteral("requests")), judged);
    EXPECT_LE(r.counter(QStringLiteral("requests")), judged + 1);
}

TEST(QzvPoll, DurationEndsTheRun)
{
    QTemporaryDir dir;
    Transducer t(dir, {"--model", "300"});
    const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--duration"),
                               QStringLiteral("00:00:02"), QStringLiteral("--period"), QStringLiteral("400")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_GE(r.rows().size(), 1 + 2);
    EXPECT_LE(r.rows().size(), 1 + 8);
}

// A period below the minimum is raised to it, with a note.
TEST(QzvPoll, PeriodBelowTheMinimumIsRaised)
{
    QTemporaryDir dir;
    Transducer t(dir, {"--model", "300"});
    const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--count"),
                               QStringLiteral("2"), QStringLiteral("--period"), QStringLiteral("10")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("a period of 10 ms is below this configuration's minimum"))) << r.err.toStdString();
    EXPECT_EQ(r.counter(QStringLiteral("good replies")), 2);
}

// Usage, file and port errors: status 2, and the message names what was wrong.
TEST(QzvPoll, UsageFileAndPortErrors)
{
    QTemporaryDir dir;
    Transducer t(dir, {"--model", "300"});
    QFile whole(t.configPath);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.dat"));
    QFile half(cut);
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write(bytes.left(bytes.size() / 2));
    half.close();

    struct Case {
        QStringList args;
        QString message;
    };
    const std::vector<Case> cases = {
        {{}, QStringLiteral("no configuration file given")},
        {{t.configPath, QStringLiteral("--period"), QStringLiteral("soon")}, QStringLiteral("--period")},
        {{dir.filePath(QStringLiteral("none.dat"))}, QStringLiteral("Не могу открыть файл ") + dir.filePath(QStringLiteral("none.dat"))},
        {{cut, QStringLiteral("--port"), t.port()}, QStringLiteral("Файл конфигурации неполон или поврежден: ") + cut + QStringLiteral(": ")},
        {{t.configPath, QStringLiteral("--port"), dir.filePath(QStringLiteral("no-such-tty"))}, QStringLiteral("cannot open ")},
    };
    for (const Case& c : cases) {
        const PollRun r = runPoll(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// Several files are several transducers on one line: rows for each address in turn with one
// header over the union of their parameters, --count counts turns, a file for an address nobody
// has is counted as no reply every turn while the others go on, a summary per transducer and for
// the line, and a log per transducer named by its address.
TEST(QzvPoll, SeveralTransducersOnOneLine)
{
    QTemporaryDir dir;
    // Each transducer's file is written as line-ADDRESS.dat.
    SimProcess line({"--transducer", "1:401", "--transducer", "2:300", "--transducer", "7:100", "--save-config",
                     dir.filePath("line.dat").toStdString()});
    // A file for address 9, which nobody on the line answers to.
    { Transducer far(dir, {"--address", "9"}, QStringLiteral("far.dat")); }
    const QString logFile = dir.filePath(QStringLiteral("run.txt"));
    const PollRun r = runPoll({dir.filePath("line-1.dat"), dir.filePath("line-2.dat"), dir.filePath("line-7.dat"),
                               dir.filePath("far.dat"), QStringLiteral("--port"), QString::fromStdString(line.devicePath()),
                               QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--log=") + logFile});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QStringList rows = r.rows();
    ASSERT_EQ(rows.size(), 1 + 3 * 3) << r.out.toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("time\taddress\t") + kNames401);
    const int columns = static_cast<int>(rows[0].split(u'\t').size());
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList fields = rows[i].split(u'\t');
        EXPECT_EQ(fields.size(), columns) << rows[i].toStdString();
        EXPECT_EQ(fields[1], QString::number(std::array{1, 2, 7}[static_cast<std::size_t>((i - 1) % 3)]));
    }
    // Model 100 has no powers, model 300 no frequency: their fields are empty.
    EXPECT_TRUE(rows[2].endsWith(u'\t'));
    EXPECT_TRUE(rows[3].split(u'\t').last().isEmpty());
    EXPECT_FALSE(rows[1].split(u'\t').last().isEmpty());

    const auto section = [&](const QString& title) {
        const qsizetype from = r.err.indexOf(title);
        const qsizetype to = r.err.indexOf(QStringLiteral("== "), from + 3);
        return PollRun{0, {}, from < 0 ? QString() : r.err.mid(from, to < 0 ? -1 : to - from)};
    };
    for (const char* address : {"1", "2", "7"}) {
        const PollRun summary = section(QStringLiteral("== address %1 ").arg(QLatin1StringView(address)));
        EXPECT_EQ(summary.counter(QStringLiteral("requests")), 3) << address;
        EXPECT_EQ(summary.counter(QStringLiteral("good replies")), 3) << address;
        QFile log(dir.filePath(QStringLiteral("run-%1.txt").arg(QLatin1StringView(address))));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << address;
        // Title, empty line, header, then a row per good reply.
        EXPECT_EQ(log.readAll().count("\r\n"), 3 + 3) << address;
    }
    const PollRun far = section(QStringLiteral("== address 9 "));
    EXPECT_EQ(far.counter(QStringLiteral("no reply")), 3);
    EXPECT_EQ(far.counter(QStringLiteral("good replies")), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("run-9.txt"))));
    EXPECT_TRUE(r.err.contains(QStringLiteral("address 9 is not answering")));
    const PollRun whole = section(QStringLiteral("== line"));
    EXPECT_EQ(whole.counter(QStringLiteral("requests")), 12);
    EXPECT_EQ(whole.counter(QStringLiteral("good replies")), 9);
    EXPECT_EQ(whole.counter(QStringLiteral("no reply")), 3);
}

// A file that names other line settings, another framing or an address already on the line
// cannot share it: the message names what differs, and nothing is polled.
TEST(QzvPoll, FilesThatCannotShareTheLineAreRefused)
{
    QTemporaryDir dir;
    Transducer first(dir, {"--address", "1"}, QStringLiteral("first.dat"));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--address", "2", "--settings", "0x17"}, "speed 19200 in the file, 9600 on the line"},
        {{"--address", "2", "--settings", "0x55"}, "parity ЧЕТ in the file, НЕТ on the line"},
        {{"--address", "2", "--settings", "0x05"}, "stop bits 1 in the file, 2 on the line"},
        {{"--address", "2", "--settings", "0x95"}, "framing RTU in the file, ASCII on the line"},
        {{"--address", "1"}, "address 1 is already polled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        { Transducer other(dir, c.args, QStringLiteral("other.dat")); }
        const PollRun r = runPoll({first.configPath, dir.filePath("other.dat"), QStringLiteral("--port"), first.port(),
                                   QStringLiteral("--count"), QStringLiteral("1")});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        QFile::remove(dir.filePath("other.dat"));
    }
}

// Line protocol: one point per good reply, whether or not the output is a terminal's.
TEST(QzvPoll, InfluxLinesOnePerGoodReply)
{
    QTemporaryDir dir;
    Transducer t(dir, {"--model", "401"});
    const PollRun r = runPoll({t.configPath, QStringLiteral("--port"), t.port(), QStringLiteral("--count"),
                               QStringLiteral("3"), QStringLiteral("--format"), QStringLiteral("influx")});
    const QString line = t.port().mid(5).replace(u'/', u'_');  // /dev/pts/N
    const QStringList rows = r.rows();
    ASSERT_EQ(rows.size(), 3) << r.out.toStdString() << r.err.toStdString();
    for (const QString& row : rows)
        EXPECT_TRUE(row.startsWith(QStringLiteral("qzv,line=%1,address=1,model=401 Ua=").arg(line))) << row.toStdString();
}

// --scan finds the transducers on a line with the settings they answer at, and nothing else.
TEST(QzvPollScan, FindsEveryTransducerAtItsSettings)
{
    SimProcess sim({"--transducer", "3", "--transducer", "17", "--settings", "0x97"});
    const QString port = QString::fromStdString(sim.devicePath());
    const PollRun r = runPoll({"--scan", "--port", port, "--settings", "all", "--addresses", "3-4,17",
                               "--allowance", "10"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList rows = r.rows();
    ASSERT_EQ(rows.size(), 3) << r.out.toStdString();
    EXPECT_EQ(rows[0], "address\tsettings\tspeed\tparity\tstop bits\tframing\tresponse ms\tanswer");
    EXPECT_TRUE(rows[1].startsWith("3\t0x97\t19200\tНЕТ\t2\tRTU\t")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith("17\t0x97\t19200\tНЕТ\t2\tRTU\t")) << rows[2].toStdString();
    EXPECT_TRUE(rows[1].endsWith("\tdata"));
    EXPECT_TRUE(r.err.contains(QRegularExpression("scan: \\d+ probes in [\\d.]+ s, floor [\\d.]+ s")))
        << r.err.toStdString();
}

// A lone transducer is found with --first at its speed, stop bits and framing, whatever they are
// (its parity a pseudo-terminal does not carry); nothing and something garbled are told apart.
TEST(QzvPollScan, ALoneTransducerAtAnySettingsAndWhatIsNotOne)
{
    for (const char* settings : {"0x12", "0x8A", "0xD7"}) {
        SCOPED_TRACE(settings);
        SimProcess sim({"--settings", settings});
        const PollRun r = runPoll({"--scan", "--port", QString::fromStdString(sim.devicePath()), "--settings", "all",
                                   "--first", "--allowance", "10"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        ASSERT_EQ(r.rows().size(), 2) << r.out.toStdString();
        const int found = r.rows()[1].section(u'\t', 1, 1).toInt(nullptr, 16);
        const int wanted = QString::fromUtf8(settings).toInt(nullptr, 16);
        constexpr int kParityBits = 0x60;
        EXPECT_EQ(found & ~kParityBits, wanted & ~kParityBits) << r.rows()[1].toStdString();
        EXPECT_TRUE(r.rows()[1].startsWith("1\t"));
    }
    {
        SimProcess garbled({"--fault", "bad-checksum"});
        const PollRun r =
            runPoll({"--scan", "--port", QString::fromStdString(garbled.devicePath()), "--addresses", "1-2"});
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_EQ(r.rows().size(), 2) << r.out.toStdString();
        EXPECT_TRUE(r.rows()[1].endsWith("\tsomething answered, garbled")) << r.rows()[1].toStdString();
    }
    {
        SimProcess elsewhere({"--address", "5"});
        const PollRun r =
            runPoll({"--scan", "--port", QString::fromStdString(elsewhere.devicePath()), "--addresses", "1-3"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.rows().size(), 1);
        EXPECT_TRUE(r.err.contains("no transducer found"));
    }
}
