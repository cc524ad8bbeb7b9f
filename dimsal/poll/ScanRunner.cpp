/*
 * Drives one scan of the port's line for the command line: opens the port, builds a plan from the
 * options, hands both to a LineScan and turns that scan's signals into text. prepare() has to
 * succeed before start(), interrupt() or exitStatus(), since it creates the scan they use.
 * Findings go to the output stream as they come, errors and the closing summary to the error
 * stream, so redirected output holds nothing but the table.
 */
#include "ScanRunner.h"

#include "Clock.h"
#include "ComPorts.h"
#include "DeviceSettings.h"
#include "PollReport.h"

#include <cerrno>
#include <cstring>

namespace {

QString seconds(std::chrono::steady_clock::duration d)
{
    return QString::number(std::chrono::duration<double>(d).count(), 'f', 1);
}

// Garbled leaves the switch for the text at the end, so there is a return on every path.
QString answerText(const ScanFinding& finding)
{
    switch (finding.answer) {
    case ScanFinding::Answer::Data:
        return QStringLiteral("data");
    case ScanFinding::Answer::Exception:
        return QStringLiteral("exception %1").arg(finding.exceptionCode);
    case ScanFinding::Answer::Garbled:
        break;
    }
    return QStringLiteral("something answered, garbled");
}

}  // namespace

// The eight names stand in the order of `fields` in scanFindingLine(); a column added or moved in
// one has to change in the other.
QString scanHeaderLine()
{
    return QStringLiteral("address\tsettings\tspeed\tparity\tstop bits\tframing\tresponse ms\tanswer\n");
}

QString scanFindingLine(const ScanFinding& finding, bool tsv)
{
    // The speed takes the low four bits of the settings byte, so 0x13 passes 3. The response time
    // is counted in microseconds and shown in milliseconds: 12345 gives "12.3".
    const std::uint8_t s = finding.probe.settings;
    const QStringList fields{QString::number(finding.probe.address),
                             settingsByteText(s),
                             LinkSettings::baudText(s & 0x0F),
                             LinkSettings::parityText(s),
                             LinkSettings::stopBitsText(s),
                             LinkSettings::isRtu(s) ? QStringLiteral("RTU") : QStringLiteral("ASCII"),
                             QString::number(static_cast<double>(finding.responseTime.count()) / 1000.0, 'f', 1),
                             answerText(finding)};
    if (tsv)
        return fields.join(u'\t') + u'\n';
    // The answer (%8) is printed ahead of the time (%7). One arg() call with eight strings fills
    // the places in a single pass, so a % inside a field is not taken for a place.
    return QStringLiteral("address %1 at %2 (%3 %4 %5 %6): %8, %7 ms\n")
        .arg(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]);
}

ScanRunner::ScanRunner(const PollOptions& options, Clock& clock, std::FILE* out, std::FILE* err, bool liveTerminal)
    : options_(options), clock_(clock), out_(out), err_(err), liveTerminal_(liveTerminal)
{
}

ScanRunner::~ScanRunner() = default;

bool ScanRunner::prepare()
{
    port_.setConnectTimeout(std::chrono::milliseconds(options_.connectTimeoutMs));
    if (!port_.open(options_.port.toStdString())) {
        print(err_, QStringLiteral("qzv-poll: cannot open %1: %2\n")
                        .arg(options_.port, QString::fromStdString(ComPorts::openErrorText(port_.lastOpenError()))));
        return false;
    }
    LineScan::Plan plan;
    plan.settings = options_.scanSettings;
    plan.addresses = options_.scanAddresses;
    // Transducers leave the factory at address 1.
    plan.likelyAddresses = {1};
    plan.stopAtFirst = options_.scanFirst;
    plan.allowance = std::chrono::milliseconds(options_.scanAllowanceMs);
    // port_ is declared ahead of scan_ in the class and so outlives the scan that was given it.
    // Connecting here, before start(), means no signal of the scan is missed.
    scan_ = std::make_unique<LineScan>(port_, clock_, plan);
    connect(scan_.get(), &LineScan::found, this, [this](const ScanFinding& f) { onFound(f); });
    connect(scan_.get(), &LineScan::probing, this, [this](const ScanProbe& p) { onProbing(p); });
    connect(scan_.get(), &LineScan::finished, this, [this] { onFinished(); });
    return true;
}

void ScanRunner::start()
{
    if (!liveTerminal_)
        print(out_, scanHeaderLine());
    scan_->start();
}

void ScanRunner::interrupt()
{
    scan_->cancel();
}

// Garbled answers are printed but do not count as a transducer: a scan with just those ends with
// 1.
int ScanRunner::exitStatus() const
{
    for (const ScanFinding& f : scan_->findings())
        if (f.answer != ScanFinding::Answer::Garbled)
            return 0;
    return 1;
}

void ScanRunner::onFound(const ScanFinding& finding)
{
    clearProgress();
    print(out_, scanFindingLine(finding, !liveTerminal_));
}

void ScanRunner::onProbing(const ScanProbe& probe)
{
    if (!liveTerminal_)
        return;
    // A few times a second is all a person reads.
    const qint64 nowMs = clock_.steadyNow().time_since_epoch() / std::chrono::milliseconds(1);
    // -1 means nothing was shown yet, so the first probe is shown at once.
    if (lastProgressMs_ >= 0 && nowMs - lastProgressMs_ < 200)
        return;
    lastProgressMs_ = nowMs;
    // An estimate: the least time of one probe at the present settings times the probes left, so
    // 40 ms and 250 probes give "10.0".
    const auto left = scan_->probeFloor(probe.settings) * static_cast<long>(scan_->probesLeft());
    clearProgress();
    print(out_, QStringLiteral("scanning %1, address %2: %3 found, about %4 s left")
                    .arg(scanSettingsText(probe.settings))
                    .arg(probe.address)
                    .arg(scan_->findings().size())
                    .arg(seconds(left)));
    progressShown_ = true;
}

// The progress text has no line break, so a carriage return and the erase-to-end-of-line sequence
// remove it. The flag keeps that sequence out of output without progress text, such as a file.
void ScanRunner::clearProgress()
{
    if (progressShown_)
        print(out_, QStringLiteral("\r\x1b[K"));
    progressShown_ = false;
}

void ScanRunner::onFinished()
{
    clearProgress();
    const auto elapsed = scan_->elapsed();
    const auto floor = scan_->floor();
    // 12 s over a floor of 10 s prints 1.20; a floor of zero gives 0 instead of a division by
    // zero.
    const double ratio = floor.count() > 0 ? std::chrono::duration<double>(elapsed).count()
            / std::chrono::duration<double>(floor).count()
                                           : 0.0;
    QString summary = QStringLiteral("scan: %1 probes in %2 s, floor %3 s (%4 of the floor)\n")
                          .arg(scan_->probesDone())
                          .arg(seconds(elapsed))
                          .arg(seconds(floor))
                          .arg(ratio, 0, 'f', 2);
    if (scan_->settingsRefused() > 0)
        summary += QStringLiteral("scan: the port would not take %1 of the settings; they were not scanned\n")
                       .arg(scan_->settingsRefused());
    if (exitStatus() != 0)
        summary += QStringLiteral("scan: no transducer found\n");
    print(err_, summary);
    emit finished();
}

void ScanRunner::print(std::FILE* stream, const QString& text)
{
    printText(stream, text);
}
