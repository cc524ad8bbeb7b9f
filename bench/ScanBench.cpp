// qzv-scan-times: how long a scan takes beside its floor (every probe's wire time plus the
// turnaround allowance) against a paced qzv-sim: the whole address range at one setting, and a
// lone transducer found with "stop at the first" over every setting, at a few settings bytes.
//
//   qzv-scan-times [--quick]
// Prints one row per case: the scan's time, its floor, their ratio, the probes and what it found.

#include "Clock.h"
#include "DeviceSettings.h"
#include "LinePort.h"
#include "LineScan.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <vector>

namespace {

struct Case {
    const char* what;
    QStringList simArgs;
    std::vector<std::uint8_t> settings;
    bool first;
};

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void runCase(const Case& c)
{
    QProcess sim;
    sim.start(QStringLiteral(QZV_SIM_PATH), QStringList{"--pace"} + c.simArgs);
    if (!sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "qzv-scan-times: qzv-sim did not start\n");
        return;
    }
    const QString pty = QString::fromLocal8Bit(sim.readLine()).trimmed();
    LinePort port;
    if (!port.open(pty.toStdString())) {
        std::fprintf(stderr, "qzv-scan-times: cannot open %s\n", qPrintable(pty));
        return;
    }
    SystemClock clock;
    LineScan::Plan plan;
    plan.settings = c.settings;
    for (int a = 1; a <= 247; ++a)
        plan.addresses.push_back(static_cast<std::uint8_t>(a));
    plan.likelyAddresses = {1};
    plan.stopAtFirst = c.first;
    LineScan scan(port, clock, plan);
    QObject::connect(&scan, &LineScan::finished, [] { QCoreApplication::exit(); });
    scan.start();
    QCoreApplication::exec();
    QStringList found;
    for (const ScanFinding& f : scan.findings())
        found << QStringLiteral("%1@0x%2").arg(f.probe.address).arg(f.probe.settings, 2, 16, QLatin1Char('0'));
    const double elapsed = seconds(scan.elapsed());
    const double floor = seconds(scan.floor());
    std::printf("%s\t%.2f\t%.2f\t%.3f\t%zu\t%s\n", c.what, elapsed, floor, floor > 0 ? elapsed / floor : 0.0,
                scan.probesDone(), qPrintable(found.join(u' ')));
    std::fflush(stdout);
    sim.terminate();
    sim.waitForFinished(3000);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    std::printf("case\tseconds\tfloor_s\tratio\tprobes\tfound\n");
    std::vector<Case> cases = {
        {"range_9600_rtu", {"--transducer", "3", "--transducer", "17", "--settings", "0x95"}, {0x95}, false},
        {"first_0x97", {"--settings", "0x97"}, allScanSettings(), true},
        {"first_0x1a", {"--settings", "0x1A"}, allScanSettings(), true},
    };
    if (!quick)
        cases.push_back({"first_0x82_1200_rtu", {"--settings", "0x82"}, allScanSettings(), true});
    for (const Case& c : cases)
        runCase(c);
    return 0;
}
