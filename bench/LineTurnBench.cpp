// qzv-line-turns: what a turn of a line of several transducers costs against what its wire
// costs. For N = 1, 3 and 10 transducers (26 and 37 rows, ASCII and RTU, 9600 and 19200 baud) a
// paced qzv-sim plays the line and the monitor's poll session polls it at the line's minimum
// period; each turn is timed from its first request to its last reply judged, and set against the
// sum of the exchanges' wire times (request and reply) plus the silent interval between them.
// One transducer is judged at the next tick, so its turn is timed as the request on the wire
// plus the measured response time (the end of the request to the reply's last byte).
//
//   qzv-line-turns [--turns K] [--only N]
// Prints one row per case: the median turn, the wire's, their ratio and the replies lost.

#include "Clock.h"
#include "PollSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Case {
    int transducers;
    int model;  // 300: 26 rows, 401: 37
    bool rtu;
    int baud;
};

struct Figures {
    double turnMs = 0;
    double wireMs = 0;
    unsigned lost = 0;
    unsigned turns = 0;
};

int baudCode(int baud)
{
    return baud == 19200 ? 7 : 5;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

Figures runCase(const Case& c, unsigned turns)
{
    QTemporaryDir dir;
    const int settings = (c.rtu ? 0x80 : 0) | 0x10 | baudCode(c.baud);
    QStringList args{QStringLiteral("--pace"), QStringLiteral("--settings"), QString::number(settings),
                     QStringLiteral("--save-config"), dir.filePath(QStringLiteral("b.dat"))};
    for (int a = 1; a <= c.transducers; ++a)
        args << QStringLiteral("--transducer") << QStringLiteral("%1:%2").arg(a).arg(c.model);
    QProcess sim;
    sim.start(QStringLiteral(QZV_SIM_PATH), args);
    if (!sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "qzv-line-turns: qzv-sim did not start\n");
        return {};
    }
    const QString pty = QString::fromLocal8Bit(sim.readLine()).trimmed();

    SystemClock clock;
    PollSession session(clock);
    session.begin(pty);
    const auto fileOf = [&](int address) {
        return c.transducers == 1 ? dir.filePath(QStringLiteral("b.dat"))
                                  : dir.filePath(QStringLiteral("b-%1.dat").arg(address));
    };
    session.loadConfigFile(QStringLiteral("b.dat"), fileOf(1));
    session.settlePlan();
    for (int a = 2; a <= c.transducers; ++a)
        session.addTransducer(QStringLiteral("b.dat"), fileOf(a));
    session.setPollPeriod(session.minPollPeriod());
    session.setStopOnFailure(false);
    session.setPollLimit(turns);

    // Every transducer here polls the same plan, so one exchange's wire time stands for all.
    const bool rtu = session.line().rtuMode();
    const MonitorReadings& readings = session.transducer(0).readings();
    const std::size_t requestBytes = readings.pollRequest(1, rtu).size();
    const auto character = session.line().characterTime();
    const auto requestWire = character * requestBytes;
    const auto exchangeWire = character * (requestBytes + readings.replyLength(rtu));
    const auto silent = character * 7 / 2;
    Figures f;
    f.wireMs = ms(exchangeWire * c.transducers + silent * (c.transducers - 1));

    std::vector<double> turnTimes;
    std::optional<std::chrono::steady_clock::time_point> turnStart;
    QObject::connect(&session, &PollSession::frameRecorded, [&](const FrameRecord& frame) {
        if (frame.direction == FrameDirection::Sent && !turnStart)
            turnStart = clock.steadyNow();
    });
    QObject::connect(&session, &PollSession::turnEnded, [&] {
        if (turnStart)
            turnTimes.push_back(ms(clock.steadyNow() - *turnStart));
        turnStart.reset();
    });
    QObject::connect(&session, &PollSession::stateChanged, [&](PollSession::State state) {
        if (state == PollSession::State::Stopped)
            QCoreApplication::exit();
    });
    session.startPolling();
    QCoreApplication::exec();

    const LineStatistics& line = session.statistics();
    f.lost = line.failures();
    if (c.transducers == 1) {
        if (const auto times = line.responseTimes())
            f.turnMs = ms(requestWire) + static_cast<double>(times->median.count()) / 1000.0;
        f.turns = line.judged();
    } else {
        f.turnMs = median(turnTimes);
        f.turns = static_cast<unsigned>(turnTimes.size());
    }
    sim.terminate();
    sim.waitForFinished(3000);
    return f;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    unsigned turns = 10;
    int only = 0;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--turns"))
            turns = args[i + 1].toUInt();
        else if (args[i] == QStringLiteral("--only"))
            only = args[i + 1].toInt();
    }
    std::printf("transducers\trows\tframing\tbaud\tturn_ms\twire_ms\tratio\tlost\tturns\n");
    double worst = 0;
    for (const int n : {1, 3, 10}) {
        if (only != 0 && n != only)
            continue;
        for (const int model : {300, 401})
            for (const bool rtu : {false, true})
                for (const int baud : {9600, 19200}) {
                    const Figures f = runCase({n, model, rtu, baud}, turns);
                    const double ratio = f.wireMs > 0 ? f.turnMs / f.wireMs : 0;
                    worst = std::max(worst, ratio);
                    std::printf("%d\t%d\t%s\t%d\t%.1f\t%.1f\t%.3f\t%u\t%u\n", n, model == 300 ? 26 : 37,
                                rtu ? "RTU" : "ASCII", baud, f.turnMs, f.wireMs, ratio, f.lost, f.turns);
                    std::fflush(stdout);
                }
    }
    std::printf("worst ratio %.3f\n", worst);
    return 0;
}
