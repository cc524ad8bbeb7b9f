// qzv-poll-harness: the real monitor window polling a paced qzv-sim at the minimum period.
//
//   qzv-poll-harness --mode ascii|rtu --rows 26|37 --baud 9600|19200 --seconds N
//                    [--units code|physical] [--log on|off] [--trend on|off] [--period MS] [--sim PATH]
//                    [--progress SECONDS] [--probe on|off] [--traffic on|off] [--engine thread|window]
//
// The configuration file is made with the configuration tool's own core (the default map of
// model 300 for 26 rows or 401 for 37, the link settings byte, encodeConfigFile); qzv-sim runs as
// a child on its own pty with the same model and settings, pacing its replies at the line's
// character time; COM1 is that pty and COM2..COM8 name nothing. The window is driven as a user
// drives it: the file is chosen in the (scripted) file dialog, the period typed, "Старт" pressed.
// Each poll timer tick goes through a wrapper that times it, on the poll engine's thread (the
// program's own placement; `--engine window` keeps the engine on the window's thread, as it was,
// for comparison); everything else is the window's own.
// A failed reply stops the cycle (the window shows its message); the harness counts it as lost,
// lets the line go quiet for two periods and presses "Старт" again, as a user would.
//
// With --probe on, a stall probe (StallProbe.h) wakes every millisecond on a thread of its own, and
// each tick later than 2 ms is put down to the machine (the probe was late as well) or to the
// process (the probe was on time). The probe's wake-ups count in the process's CPU figures.
// The CPU figures per tick are of steady polling, from the third good reply on; what the start of
// polling took before that (the log file made, the first values laid out and drawn) is start_cpu_ms.
//
// Prints one line of key=value figures on standard output.
#include "BenchData.h"
#include "ProcStats.h"
#include "StallProbe.h"

#include "Clock.h"
#include "ControlIds.h"
#include "MonitorDialog.h"
#include "PollSessionSeam.h"
#include "PollTiming.h"
#include "Prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sched.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Answers every box with Ok (recording its text) and every file dialog with the queued file.
class HarnessPrompter : public Prompter {
public:
    PromptAnswer message(QWidget*, const QString& text, const QString&, PromptButtons, PromptIcon) override
    {
        messages.push_back(text);
        return PromptAnswer::Ok;
    }
    std::optional<ChosenFile> chooseFile(QWidget*, const FileDialogRequest&) override
    {
        std::optional<ChosenFile> chosen = nextFile;
        nextFile.reset();
        return chosen;
    }
    std::vector<QString> messages;
    std::optional<ChosenFile> nextFile;
};

struct Options {
    bool rtu = false;
    int rows = 37;
    long baud = 9600;
    int seconds = 20;
    bool physical = true;
    bool log = true;
    bool trend = false;   // the trend window open all along: its points are reported
    bool traffic = false;  // "Обмен по линии" open all along
    unsigned period = 0;  // 0: the window's minimum
    QString sim = QStringLiteral(QZV_SIM_PATH);
    int progressSeconds = 0;
    // Fault injection: every stallEvery-th tick is held back stallMs before the handler runs, as
    // when the desktop stalls the process (swapping, a busy compositor, a loaded machine).
    int stallEvery = 0;
    int stallMs = 0;
    bool probe = false;
    bool engineThread = true;  // the poll engine on a thread of its own, as the program runs it
};

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr,
                 "qzv-poll-harness: %s\nusage: qzv-poll-harness --mode ascii|rtu --rows 26|37 --baud 9600|19200 "
                 "--seconds N [--units code|physical] [--log on|off] [--trend on|off] [--period MS] [--sim PATH] "
                 "[--progress S]\n"
                 "       [--stall MS/EVERY] [--probe on|off] [--traffic on|off] [--engine thread|window]\n",
                 why);
    std::exit(2);
}

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            usage("an option lacks its value");
        const std::string value = argv[++i];
        if (name == "--mode" && (value == "ascii" || value == "rtu"))
            o.rtu = value == "rtu";
        else if (name == "--rows" && (value == "26" || value == "37"))
            o.rows = std::stoi(value);
        else if (name == "--baud" && (value == "9600" || value == "19200"))
            o.baud = std::stol(value);
        else if (name == "--seconds" && std::atoi(value.c_str()) > 0)
            o.seconds = std::atoi(value.c_str());
        else if (name == "--units" && (value == "code" || value == "physical"))
            o.physical = value == "physical";
        else if (name == "--log" && (value == "on" || value == "off"))
            o.log = value == "on";
        else if (name == "--trend" && (value == "on" || value == "off"))
            o.trend = value == "on";
        else if (name == "--period" && std::atoi(value.c_str()) > 0)
            o.period = static_cast<unsigned>(std::atoi(value.c_str()));
        else if (name == "--traffic" && (value == "on" || value == "off"))
            o.traffic = value == "on";
        else if (name == "--probe" && (value == "on" || value == "off"))
            o.probe = value == "on";
        else if (name == "--engine" && (value == "thread" || value == "window"))
            o.engineThread = value == "thread";
        else if (name == "--sim")
            o.sim = QString::fromStdString(value);
        else if (name == "--progress" && std::atoi(value.c_str()) >= 0)
            o.progressSeconds = std::atoi(value.c_str());
        else if (name == "--stall" && std::sscanf(value.c_str(), "%d/%d", &o.stallMs, &o.stallEvery) == 2
                 && o.stallMs > 0 && o.stallEvery > 0)
            ;  // MS/EVERY
        else
            usage(("bad option " + name + " " + value).c_str());
    }
    return o;
}

// Line settings byte: ASCII 7N2 or RTU 8N2 at 9600 (code 5) or 19200 (code 7).
std::uint8_t settingsByte(const Options& o)
{
    const std::uint8_t code = o.baud == 19200 ? 7 : 5;
    return static_cast<std::uint8_t>((o.rtu ? 0x80 : 0x00) | 0x10 | code);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

double mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

// Data rows of every log in `folder`: each file is a title line, an empty line and the header
// line, then one row per good reply, every line ending in CR LF.
long countLogRows(const QString& folder, int& files)
{
    long rows = 0;
    files = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++files;
        rows += f.readAll().count("\r\n") - 3;
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options opt = parseOptions(argc, argv);
    const std::uint8_t settings = settingsByte(opt);
    const int modelId = opt.rows == 26 ? 300 : 401;

    // Everything the run writes stays in a folder of its own: the log folder is $HOME/PlorinTXT.
    QTemporaryDir work;
    if (!work.isValid())
        usage("cannot make a temporary folder");
    const QString home = work.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const QString configPath = work.path() + QStringLiteral("/QZV_bench.dat");
    {
        QFile f(configPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(bench::configFileBytes(modelId, settings)) < 0)
            usage("cannot write the configuration file");
    }

    QApplication app(argc, argv);

    QProcess sim;
    sim.setProgram(opt.sim);
    sim.setArguments({QStringLiteral("--pace"), QStringLiteral("--model"), QString::number(modelId),
                      QStringLiteral("--settings"), QStringLiteral("0x%1").arg(settings, 2, 16, QLatin1Char('0')),
                      QStringLiteral("--seed"), QStringLiteral("1")});
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start();
    if (!sim.waitForStarted(5000))
        usage("cannot start qzv-sim");
    // The paced simulator at real-time priority where the user may have it: the figures are then
    // the monitor's, not the simulator's scheduling.
    const sched_param realtime{50};
    const bool simRealtime = sched_setscheduler(static_cast<pid_t>(sim.processId()), SCHED_FIFO, &realtime) == 0;
    QByteArray firstLine;
    while (!firstLine.contains('\n') && sim.waitForReadyRead(5000))
        firstLine += sim.readAllStandardOutput();
    const QByteArray ptyPath = firstLine.left(firstLine.indexOf('\n')).trimmed();
    if (ptyPath.isEmpty())
        usage("qzv-sim printed no pty path");
    setenv("QZV_COM1", ptyPath.constData(), 1);
    const QByteArray nowhere = (work.path() + QStringLiteral("/no-such-port")).toLocal8Bit();
    for (int n = 2; n <= 8; ++n)
        setenv(("QZV_COM" + std::to_string(n)).c_str(), nowhere.constData(), 1);

    HarnessPrompter prompter;
    SystemClock clock;
    MonitorDialog dialog(prompter, clock,
                         opt.engineThread ? PollEngine::Placement::OwnThread : PollEngine::Placement::CallerThread);
    dialog.show();
    QApplication::processEvents();
    PollEngine& engine = dialog.engine();
    // Touched directly only on the engine's thread: in the tick's wrapper and its signals.
    PollSession& session = engine.session();
    if (engine.call([](PollSession& s) { return s.line().chosenPort(); }) != QStringLiteral("COM1"))
        usage("the window did not open COM1");

    // The file panel's "open" command: the scripted file dialog answers with our file.
    prompter.nextFile = ChosenFile{QStringLiteral("QZV_bench.dat"), configPath};
    dialog.loadConfigFile();
    struct Taken {
        QString configName;
        unsigned rows;
        unsigned minPeriod;
    };
    const Taken taken = engine.call([](PollSession& s) {
        return Taken{s.readings().configName(), s.readings().plan().rowCount(), s.readings().minPollPeriod()};
    });
    const unsigned expectedMin = computeMinPollPeriod(taken.rows, opt.baud, opt.rtu);
    if (taken.configName.isEmpty() || taken.rows != static_cast<unsigned>(opt.rows) || taken.minPeriod != expectedMin)
        usage("the window did not take the configuration as expected");
    const unsigned period = opt.period ? opt.period : taken.minPeriod;

    auto button = [&](int id) {
        auto* b = findControlAs<QAbstractButton>(&dialog, id);
        if (!b)
            usage("a control is missing");
        return b;
    };
    if (opt.physical)
        button(1114)->click();  // "Код" -> "Физ. ед"
    if (opt.log)
        button(1097)->click();  // "Сохранить"
    auto* periodEdit = findControlAs<QLineEdit>(&dialog, 1090);
    if (!periodEdit)
        usage("the period edit is missing");
    periodEdit->setText(QString::number(period));

    // Figures of the run, taken on the engine's thread; the counts are also read by the progress line.
    std::atomic<long> ticks = 0, good = 0, lost = 0;
    long starts = 0;
    std::map<QString, int> lostReasons;
    std::vector<double> lateMs, intervalMs, replyWindowMs, cpuUs;
    std::vector<long long> dueNanos;  // each tick's deadline, beside its lateness
    long long cycleStart = 0;
    long long lastTick = 0;
    long long lastRequest = 0;
    long tickInCycle = 0;
    long rssStart = -1, rssMax = 0, heapStart = -1;
    std::atomic<bool> restartPending = false;
    // The CPU figures per tick are of steady polling: counted from the tick that judged the
    // kSteadyAfterGood-th good reply, so that the start's one-off work (the log file made, the
    // first values laid out and drawn) is its own figure instead of being spread over the ticks.
    constexpr long kSteadyAfterGood = 3;
    struct CpuMark {
        long long cpu = 0;
        bench::ProcessTimes times;
        long long probeCpu = 0;
        long ticks = 0;
    };
    CpuMark steadyFrom;
    std::atomic<bool> steadyMarked = false;  // steadyFrom is taken on the engine's thread
    std::optional<bench::StallProbe> probe;  // started just before the run, when asked for
    const auto cpuMark = [&probe](long atTicks) {
        return CpuMark{bench::processCpuNanos(), bench::processTimes(), probe ? probe->cpuNanos() : 0, atTicks};
    };
    // Why the last reply failed, as the window's box says it.
    QString lastFailure;
    QObject::connect(&session, &PollSession::replyFailed, &session,
                     [&](const ReplyJudgement& j) { lastFailure = replyStatusMessage(j); });

    auto pressStart = [&] {
        restartPending = false;
        const std::size_t boxesBefore = prompter.messages.size();
        button(1094)->click();  // "Старт"
        cycleStart = bench::monotonicNanos();
        lastRequest = cycleStart;
        tickInCycle = 0;
        ++starts;
        if (!engine.call([](PollSession& s) { return s.isRunning(); }) || prompter.messages.size() != boxesBefore) {
            std::fprintf(stderr, "qzv-poll-harness: the cycle did not start: %s\n",
                         prompter.messages.empty() ? "" : prompter.messages.back().toUtf8().constData());
            std::exit(1);
        }
    };

    // The session's own poll timer connection is replaced by one that times the same handler.
    PollSessionSeam seam(session);
    DeadlineTimer& pollTimer = seam.pollTimer();
    QObject::disconnect(&pollTimer, &DeadlineTimer::timeout, nullptr, nullptr);
    QObject::connect(&pollTimer, &DeadlineTimer::timeout, &session, [&] {
        if (opt.stallEvery > 0 && (ticks + 1) % opt.stallEvery == 0) {
            const long long until = bench::monotonicNanos() + opt.stallMs * 1000000LL;
            while (bench::monotonicNanos() < until) { }
        }
        const long long now = bench::monotonicNanos();
        ++tickInCycle;
        // The schedule: the session's own deadline for this tick (steady time, the monotonic clock).
        const double deadline = static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(seam.tickDeadline().time_since_epoch()).count());
        lateMs.push_back((static_cast<double>(now) - deadline) / 1e6);
        dueNanos.push_back(static_cast<long long>(deadline));
        if (tickInCycle > 1) {
            intervalMs.push_back(static_cast<double>(now - lastTick) / 1e6);
            // The time the transducer had for the reply judged now: since the previous request.
            replyWindowMs.push_back(static_cast<double>(now - lastRequest) / 1e6);
        }
        lastTick = now;
        if (std::getenv("QZV_HARNESS_TRACE"))
            std::fprintf(stderr, "tick %ld at %.2f ms late %.2f\n", tickInCycle, (now - cycleStart) / 1e6,
                         lateMs.back());
        const bool wasRunning = session.isRunning();
        const unsigned repliesBefore = session.replyCount();
        const long long cpu0 = bench::threadCpuNanos();
        seam.fireTick();
        const long long cpu1 = bench::threadCpuNanos();
        ++ticks;
        lastRequest = bench::monotonicNanos();  // the next request has just been sent
        if (session.replyCount() != repliesBefore) {
            if (++good == kSteadyAfterGood) {
                steadyFrom = cpuMark(ticks.load());
                steadyMarked.store(true, std::memory_order_release);
            }
            cpuUs.push_back(static_cast<double>(cpu1 - cpu0) / 1e3);
            if (rssStart < 0) {
                rssStart = bench::residentKiB();
                heapStart = bench::heapInUseKiB();
            }
        } else if (wasRunning && !session.isRunning()) {
            ++lost;
            ++lostReasons[lastFailure.isEmpty() ? QStringLiteral("?") : lastFailure];
            // Whatever is still arriving belongs to the failed exchange: let it end first.
            restartPending = true;
            QMetaObject::invokeMethod(&dialog, [&] {
                QTimer::singleShot(static_cast<int>(2 * period), &dialog, [&] {
                    if (restartPending)
                        pressStart();
                });
            });
        }
    });

    // The samples' storage is taken and touched before the run, so that the resident memory
    // measured over a long run is the window's and not the harness's own growing vectors.
    const std::size_t expectedTicks = static_cast<std::size_t>(opt.seconds) * 1000 / period + 64;
    for (std::vector<double>* v : {&lateMs, &intervalMs, &replyWindowMs, &cpuUs}) {
        v->assign(expectedTicks, 0.0);
        v->clear();
    }
    dueNanos.assign(expectedTicks, 0);
    dueNanos.clear();
    constexpr long long kProbePeriodNanos = 1000000;
    if (opt.probe)
        probe.emplace(kProbePeriodNanos, static_cast<std::size_t>(opt.seconds + 5) * 1000);

    TrendView* trend = opt.trend ? dialog.openTrendWindow() : nullptr;
    if (opt.trend && !trend)
        usage("the trend module did not load");
    if (opt.traffic)
        dialog.openTrafficWindow();

    QElapsedTimer elapsed;
    elapsed.start();
    const CpuMark beforeStart = cpuMark(0);
    pressStart();

    QTimer progress;
    if (opt.progressSeconds > 0) {
        QObject::connect(&progress, &QTimer::timeout, [&] {
            const long rss = bench::residentKiB();
            rssMax = std::max(rssMax, rss);
            std::fprintf(stderr, "[%6.0f s] ticks=%ld good=%ld lost=%ld rss_kib=%ld heap_kib=%ld\n",
                         elapsed.elapsed() / 1000.0, ticks.load(), good.load(), lost.load(), rss,
                         bench::heapInUseKiB());
        });
        progress.start(opt.progressSeconds * 1000);
    }
    // Read while the run's windows are sure to stand: the desktop may close them once the loop ends.
    long trendPoints = -1;
    QTimer::singleShot(opt.seconds * 1000, &app, [&] {
        restartPending = false;
        button(1095)->click();  // "Стоп"
        if (trend)
            trendPoints = static_cast<long>(trend->pointCount());
        QCoreApplication::quit();
    });
    app.exec();
    if (probe)
        probe->stop();
    const CpuMark end = cpuMark(ticks.load());
    const long rssEnd = bench::residentKiB();
    const long heapEnd = bench::heapInUseKiB();
    rssMax = std::max({rssMax, rssEnd, rssStart});

    sim.terminate();
    if (!sim.waitForFinished(3000))
        sim.kill();

    int logFiles = 0;
    const long logRows = countLogRows(RunLog::logFolder(), logFiles);
    const int dataBytes = bench::replyDataBytes(bench::modelMap(modelId));
    const double wireMs = (bench::requestCharacters(opt.rtu) + bench::replyCharacters(opt.rtu, dataBytes))
        * bench::characterMicros(settings) / 1000.0;
    std::vector<double> early;
    for (double l : lateMs)
        early.push_back(-l);

    // Whose were the late ticks: a probe moment due while the tick waited and woken late as well
    // (by half the tick's lateness or more) puts it down to the machine.
    constexpr double kLateMs = 2.0;
    long lateTicks = 0, lateMachine = 0;
    double probeLateMaxMs = -1;
    if (probe) {
        const std::vector<bench::StallProbe::Sample> samples = probe->samples();
        probeLateMaxMs = 0;
        for (const auto& s : samples)
            probeLateMaxMs = std::max(probeLateMaxMs, static_cast<double>(s.lateNanos) / 1e6);
        for (std::size_t i = 0; i < lateMs.size(); ++i) {
            if (lateMs[i] <= kLateMs)
                continue;
            ++lateTicks;
            const long long lateNanos = static_cast<long long>(lateMs[i] * 1e6);
            const long long worst = bench::StallProbe::worstLateness(samples, dueNanos[i], dueNanos[i] + lateNanos);
            if (worst * 2 >= lateNanos)
                ++lateMachine;
        }
    }

    // Steady polling from the mark on; the whole run when it never came (too few good replies).
    const bool steady = steadyMarked.load(std::memory_order_acquire);
    const CpuMark& from = steady ? steadyFrom : beforeStart;
    const long steadyTicks = end.ticks - from.ticks;
    const double perTick = steadyTicks > 0 ? 1.0 / static_cast<double>(steadyTicks) : 0.0;
    const double startCpuMs =
        steady ? static_cast<double>(from.cpu - beforeStart.cpu - (from.probeCpu - beforeStart.probeCpu)) / 1e6 : -1;
    const double intervalMedian = percentile(intervalMs, 0.5);
    std::printf(
        "mode=%s rows=%d baud=%ld settings=0x%02X period_ms=%u min_period_ms=%u seconds=%d units=%s log=%s "
        "ticks=%ld good=%ld lost=%ld starts=%ld "
        "late_med_ms=%.2f late_p99_ms=%.2f late_max_ms=%.2f early_max_ms=%.2f "
        "interval_min_ms=%.3f interval_med_ms=%.3f interval_max_ms=%.3f interval_ratio=%.5f reply_window_min_ms=%.2f "
        "cpu_tick_med_us=%.0f cpu_tick_p99_us=%.0f cpu_tick_max_us=%.0f cpu_tick_mean_us=%.0f "
        "proc_cpu_per_tick_us=%.0f proc_user_per_tick_us=%.0f proc_sys_per_tick_us=%.0f wakeups_per_tick=%.1f "
        "wire_ms=%.1f wire_ratio=%.2f log_files=%d log_rows=%ld "
        "rss_start_kib=%ld rss_end_kib=%ld rss_max_kib=%ld heap_start_kib=%ld heap_end_kib=%ld trend_points=%ld "
        "late_ticks=%ld late_machine=%ld late_process=%ld probe_late_max_ms=%.2f sim_realtime=%d engine=%s "
        "proc_cpu_less_probe_per_tick_us=%.0f steady_from_tick=%ld start_cpu_ms=%.1f\n",
        opt.rtu ? "rtu" : "ascii", opt.rows, opt.baud, settings, period, taken.minPeriod, opt.seconds,
        opt.physical ? "physical" : "code", opt.log ? "on" : "off", ticks.load(), good.load(), lost.load(), starts,
        percentile(lateMs, 0.5), percentile(lateMs, 0.99), percentile(lateMs, 1.0),
        std::max(0.0, percentile(early, 1.0)), percentile(intervalMs, 0.0), intervalMedian, percentile(intervalMs, 1.0),
        intervalMedian / period, percentile(replyWindowMs, 0.0), percentile(cpuUs, 0.5), percentile(cpuUs, 0.99),
        percentile(cpuUs, 1.0), mean(cpuUs), static_cast<double>(end.cpu - from.cpu) / 1e3 * perTick,
        static_cast<double>(end.times.userNanos - from.times.userNanos) / 1e3 * perTick,
        static_cast<double>(end.times.systemNanos - from.times.systemNanos) / 1e3 * perTick,
        static_cast<double>(end.times.wakeups - from.times.wakeups) * perTick, wireMs, wireMs / period, logFiles,
        logRows, rssStart, rssEnd, rssMax, heapStart, heapEnd, trendPoints, probe ? lateTicks : -1L,
        probe ? lateMachine : -1L, probe ? lateTicks - lateMachine : -1L, probeLateMaxMs, simRealtime ? 1 : 0,
        opt.engineThread ? "thread" : "window",
        static_cast<double>(end.cpu - from.cpu - (end.probeCpu - from.probeCpu)) / 1e3 * perTick, from.ticks,
        startCpuMs);
    for (const auto& [reason, count] : lostReasons)
        std::printf("lost_reason count=%d text=\"%s\"\n", count, reason.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}
