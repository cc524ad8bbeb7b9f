// Benchmarks of the monitor window's share of a poll tick, on the real MonitorDialog (offscreen):
// the value work of a good reply, the two exchanges with the controls, and the log row. Run hot,
// they show what the tick costs when the caches are warm; the poll harness shows it in context.
// Also the trend window's redraw over a full series, which the poll cycle pays a few times a second.
#include "BenchData.h"

#include "Clock.h"
#include "ControlIds.h"
#include "FrameCodec.h"
#include "FunctionCodes.h"
#include "LineStatistics.h"
#include "MonitorDialog.h"
#include "Prompter.h"
#include "ReplyVerdict.h"
#include "TrafficWindow.h"
#include "TrendWindow.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

class FilePrompter : public Prompter {
public:
    PromptAnswer message(QWidget*, const QString&, const QString&, PromptButtons, PromptIcon) override
    {
        return PromptAnswer::Ok;
    }
    std::optional<ChosenFile> chooseFile(QWidget*, const FileDialogRequest&) override { return file; }
    std::optional<ChosenFile> file;
};

struct Window {
    QTemporaryDir work;
    FilePrompter prompter;
    SystemClock clock;
    std::unique_ptr<MonitorDialog> dialog;

    explicit Window(bool physical)
    {
        const QString path = work.path() + QStringLiteral("/QZV_bench.dat");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bench::configFileBytes(401, 0x15));
        f.close();
        // The log folder is $HOME/PlorinTXT, made when the window opens.
        qputenv("HOME", work.path().toLocal8Bit());
        dialog = std::make_unique<MonitorDialog>(prompter, clock);
        dialog->show();
        QApplication::processEvents();
        prompter.file = ChosenFile{QStringLiteral("QZV_bench.dat"), path};
        dialog->loadConfigFile();
        if (physical)
            findControlAs<QAbstractButton>(dialog.get(), 1114)->click();  // "Код" -> "Физ. ед"
        QApplication::processEvents();
    }
};

// Reply data whose codes change every call, as live values do.
Bytes replyData(int dataBytes, int step)
{
    Bytes data{0x01, 0x04};
    for (int i = 0; i < dataBytes; ++i)
        data.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? 0x13 : (0x88 + 7 * i + step) & 0xFF));
    return data;
}

// decodeValues + computeDerived + refreshDisplay + the load exchange, as steps 8 and 10 of a tick.
// Argument: 0 code display, 1 physical display.
void BM_TickDisplay(benchmark::State& state)
{
    Window w(state.range(0) != 0);
    MonitorDialog& d = *w.dialog;
    PollSession& session = d.session();
    const int bytes = bench::replyDataBytes(bench::modelMap(401));
    const Bytes replies[2] = {replyData(bytes, 0), replyData(bytes, 1)};
    int step = 0;
    for (auto _ : state) {
        session.readings().takeReply(replies[step++ & 1]);
        d.loadForm();
    }
    state.SetLabel(state.range(0) ? "physical" : "code");
}
BENCHMARK(BM_TickDisplay)->Arg(0)->Arg(1);

// The save exchange a tick starts with (every bound control read back).
void BM_TickSave(benchmark::State& state)
{
    Window w(true);
    for (auto _ : state)
        w.dialog->saveForm();
}
BENCHMARK(BM_TickSave);

// One log row written and flushed (physical display).
void BM_TickLogRow(benchmark::State& state)
{
    Window w(true);
    PollSession& session = w.dialog->session();
    RunLog& log = session.log();
    const MonitorReadings& readings = session.readings();
    if (!log.open(readings.paramPresent()))
        state.SkipWithError("the log could not be created");
    for (auto _ : state)
        log.writeRow(readings.paramPresent(), readings.values(), readings.physicalUnits());
    log.close();
}
BENCHMARK(BM_TickLogRow);

// What recording the line adds to a tick: the reply judged with its details, as every tick now
// does; with "Обмен по линии" open, also the request's and the reply's records, listed in the
// window (bounded at its 10 000 frames, so the steady state drops old frames as new ones come)
// and the window repainted, as often as it does at the shortest period. Argument: 0 view closed,
// 1 view open.
void BM_TickRecording(benchmark::State& state)
{
    Window w(false);
    PollSession& session = w.dialog->session();
    const bool open = state.range(0) != 0;
    TrafficWindow* window = open ? w.dialog->openTrafficWindow() : nullptr;
    const int bytes = bench::replyDataBytes(bench::modelMap(401));
    Bytes body = replyData(bytes, 0);
    body.insert(body.begin() + 2, static_cast<std::uint8_t>(bytes));
    const Bytes reply = FrameCodec::asciiFrame(body);
    const std::uint8_t requestData[2] = {0x00, 26};
    const Bytes request = buildAsciiRequest(1, kReadInputRegisters, 0, requestData);
    const std::size_t expected = expectedReplyLength(static_cast<std::size_t>(bytes), false);
    std::int64_t time = 0;
    for (auto _ : state) {
        const JudgedReply judged = judgeReply(reply, false, 1, expected);
        benchmark::DoNotOptimize(judged);
        if (open) {
            emit session.frameRecorded(requestRecord(request, false, time));
            emit session.frameRecorded(replyRecord(reply, judged.verdict, false, time + 50));
            time += 100;
            // The window lists what came every 200 ms: every second tick at the shortest period.
            if (time % 200 == 0)
                window->flush();
        }
        QApplication::processEvents();
    }
    state.SetLabel(open ? "view open" : "view closed");
}
BENCHMARK(BM_TickRecording)->Arg(0)->Arg(1);

// How many of something a pass of the benchmark made, for its label: the CSV report takes labels
// of any benchmark, but a counter only where every benchmark carries it.
std::string perPass(std::int64_t count, const benchmark::State& state)
{
    const double passes = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    return QString::number(static_cast<double>(count) / passes, 'f', 1).toStdString();
}

// Counts the paints of the chart, so the figure is known to include drawing the curves.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    std::int64_t paints = 0;
};

// A tick as the window shows it: the value work and the load exchange of BM_TickDisplay, then the
// repaint of the boxes whose texts changed (offscreen, as the window paints on a screen). Physical
// display; its label says how many boxes painted per tick.
void BM_TickShow(benchmark::State& state)
{
    Window w(true);
    MonitorDialog& d = *w.dialog;
    PollSession& session = d.session();
    const int bytes = bench::replyDataBytes(bench::modelMap(401));
    const Bytes replies[2] = {replyData(bytes, 0), replyData(bytes, 1)};
    PaintCounter counter;
    for (QLineEdit* box : d.findChildren<QLineEdit*>())
        box->installEventFilter(&counter);
    int step = 0;
    for (auto _ : state) {
        session.readings().takeReply(replies[step++ & 1]);
        d.loadForm();
        QApplication::processEvents();
    }
    state.SetLabel(perPass(counter.paints, state) + " box paints a tick");
}
BENCHMARK(BM_TickShow)->Unit(benchmark::kMicrosecond);

// One live reply into "График" and the redraw that follows, over a 60-minute window holding the
// argument's number of points on each of Ua, Ub and Uc (20 000: a full series; 500: fewer than the
// plot's columns, drawn as they are): the series is made larger than its usual bound so thinning
// never shrinks the window, and each new point pushes the oldest one out of it. Each pass lets the
// chart lay out and paint (offscreen, 900x500 as it opens).
void BM_TrendRedraw(benchmark::State& state)
{
    FilePrompter prompter;
    const auto windowPoints = state.range(0);
    const std::int64_t spacingMs = 3600 * 1000 / windowPoints;
    TrendWindow trend(prompter, nullptr, std::size_t{1} << 20);
    ParamPresent present{};
    present[0] = present[1] = present[2] = 1;
    trend.setParameters(present);
    trend.setWindowMinutes(60);
    trend.show();
    QApplication::processEvents();
    std::array<QString, kValueBoxCount> texts;
    std::int64_t i = 0;
    // A slow wave with a spike now and then: what min/max per column has to keep.
    const auto add = [&] {
        const double v = 220.0 + 10.0 * std::sin(static_cast<double>(i) * 0.001) + (i % 997 == 0 ? 40.0 : 0.0);
        texts.fill(QString::number(v, 'f', 2));
        trend.addValues(i * spacingMs, texts, true);
        ++i;
    };
    while (i < windowPoints)
        add();
    trend.redraw();
    QApplication::processEvents();
    PaintCounter counter;
    trend.chartView()->viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        add();
        trend.redraw();
        QApplication::processEvents();
    }
    trend.chartView()->viewport()->removeEventFilter(&counter);
    state.SetLabel(perPass(counter.paints, state) + " paints a pass, " + std::to_string(trend.curve(0)->count())
                   + " points drawn");
}
BENCHMARK(BM_TrendRedraw)->Arg(20000)->Arg(500)->Unit(benchmark::kMicrosecond);

// "Обмен по линии" on its own at each tick of a 100 ms period, as the monitor feeds it: an RTU
// request and its reply (26 rows, values changing from tick to tick), the line's figures, the
// frames listed at every second tick (its 200 ms timer) and the window repainted. Argument: frames
// listed before (0: the list fills; its 10 000: full, each new frame dropping the oldest). "list
// paints" is how many paints of the list per tick.
void BM_TrafficViewTick(benchmark::State& state)
{
    FilePrompter prompter;
    TrafficWindow window(prompter);
    window.show();
    const int bytes = bench::replyDataBytes(bench::modelMap(300));
    Bytes reply = bench::rtuReply(bytes);
    const std::uint8_t requestData[2] = {0x00, 26};
    const Bytes request = buildRtuRequest(1, kReadInputRegisters, 0, requestData);
    ReplyVerdict good;
    good.kind = FrameVerdict::Good;
    LineStatistics statistics;
    std::int64_t time = 1773483630000;
    const auto tick = [&] {
        reply[4] = static_cast<std::uint8_t>(time / 100);
        reply[6] = static_cast<std::uint8_t>(time / 300);
        window.addFrame(requestRecord(request, true, time));
        window.addFrame(replyRecord(reply, good, true, time + 75));
        statistics.countRequest();
        statistics.countReply(good);
        statistics.addResponseTime(std::chrono::microseconds(2000 + time % 700));
        window.showStatistics(statistics.figures());
        time += 100;
        if (time % 200 == 0)
            window.flush();
    };
    while (window.model().rowCount() < state.range(0))
        tick();
    QApplication::processEvents();
    PaintCounter counter;
    window.table()->viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        tick();
        QApplication::processEvents();
    }
    window.table()->viewport()->removeEventFilter(&counter);
    state.SetLabel(perPass(counter.paints, state) + " list paints a tick");
}
BENCHMARK(BM_TrafficViewTick)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No port: the window's exchanges and log are measured, not the line.
    for (int n = 1; n <= 8; ++n)
        setenv(("QZV_COM" + std::to_string(n)).c_str(), "/nonexistent/qzv-bench", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
