/*
 * Walks pairs of line setting and address, sends one Modbus read for each and records what comes
 * back. The event loop drives it: nextProbe() draws a pair from ScanOrder, sets the port, sends
 * and arms the deadline; onArrived() gathers bytes; onDeadline() closes the probe, judges it,
 * tells ScanOrder of an answer and calls nextProbe() again. current_ holds the probe in flight and
 * is empty once it is closed, so late events are ignored. Answers steer which pairs come next, so
 * a probe must be judged before another is drawn.
 */
#include "LineScan.h"

#include "Clock.h"
#include "DeviceSettings.h"
#include "LinePort.h"
#include "LineSettings.h"
#include "ModbusMaster.h"

#include <QSocketNotifier>

#include <algorithm>

namespace {

constexpr std::uint16_t kFirstMeasurementRegister = 0x0000;
constexpr std::size_t kOneRegisterData = 2;
// The shortest reply there is: an exception (address, function, code, checksum).
constexpr std::size_t kExceptionAscii = 11;
constexpr std::size_t kExceptionRtu = 5;
// Modbus exception codes a gateway sends in place of a unit behind it.
constexpr std::uint8_t kGatewayPathUnavailable = 0x0A;
constexpr std::uint8_t kGatewayTargetSilent = 0x0B;

bool rtuOf(std::uint8_t settings)
{
    return LinkSettings::isRtu(settings);
}

// Writes the byte out as "speed,parity,data bits,stop bits" and parses that text. RTU sends raw
// bytes and needs 8 data bits; ASCII sends hex characters and gets 7. Empty when the text does not
// parse.
std::optional<LineSettings> lineOf(std::uint8_t settings)
{
    const QString text = LinkSettings::baudText(settings & 0x0F) + u',' + LinkSettings::parityText(settings) + u','
        + (rtuOf(settings) ? u'8' : u'7') + u',' + LinkSettings::stopBitsText(settings);
    return parseSettingsText(text.toStdString());
}

std::chrono::microseconds characterTime(std::uint8_t settings)
{
    const auto line = lineOf(settings);
    // A byte that gives no line counts as zero wire time, which leaves only the allowance in
    // probeFloor().
    return std::chrono::microseconds(line ? characterTimeMicros(*line) : 0);
}

}  // namespace

// ---------------------------------------------------------------- the order

ScanOrder::ScanOrder(std::vector<std::uint8_t> settings, std::vector<std::uint8_t> addresses,
                     std::vector<std::uint8_t> likelyAddresses)
    : settings_(std::move(settings)), addresses_(std::move(addresses))
{
    // Keeps only likely addresses that the scan covers, each once: with addresses 1 to 10, a
    // likely list of 1, 17, 1 leaves just 1.
    for (const std::uint8_t a : likelyAddresses)
        if (std::ranges::find(addresses_, a) != addresses_.end() && std::ranges::find(likely_, a) == likely_.end())
            likely_.push_back(a);
    // With one setting there is nothing to be likely about: every address at it.
    if (settings_.size() <= 1)
        phase_ = 2;
}

// A found address is finished at every setting; one not found is finished only at the settings
// already tried.
bool ScanOrder::alreadyAsked(const ScanProbe& probe) const
{
    return found_.contains(probe.address) || asked_.contains({probe.settings, probe.address});
}

std::optional<ScanProbe> ScanOrder::next()
{
    for (;;) {
        // Phase 0: the likely addresses everywhere; 1: every address where something answered;
        // 2: every address everywhere.
        const std::vector<std::uint8_t>& settings = phase_ == 1 ? answeringSettings_ : settings_;
        const std::vector<std::uint8_t>& addresses = phase_ == 0 ? likely_ : addresses_;
        // answered() may append to answeringSettings_ between calls while phase 1 walks it.
        // Appending leaves settingIndex_ valid, and the new setting gets its turn in the same
        // phase.
        if (settingIndex_ >= settings.size()) {
            if (phase_ == 2)
                return std::nullopt;
            ++phase_;
            settingIndex_ = 0;
            addressIndex_ = 0;
            continue;
        }
        if (addressIndex_ >= addresses.size()) {
            ++settingIndex_;
            addressIndex_ = 0;
            continue;
        }
        const ScanProbe probe{settings[settingIndex_], addresses[addressIndex_++]};
        if (alreadyAsked(probe))
            continue;
        asked_.insert({probe.settings, probe.address});
        // Counted per address so that answered() can take all of an address's probes out of
        // askedOfUnfound_ once it is found.
        ++askedOf_[probe.address];
        ++askedOfUnfound_;
        return probe;
    }
}

void ScanOrder::answered(const ScanProbe& probe, bool found)
{
    if (std::ranges::find(answeringSettings_, probe.settings) == answeringSettings_.end())
        answeringSettings_.push_back(probe.settings);
    // insert() reports true only the first time, so an address's probes are subtracted once.
    if (found && found_.insert(probe.address).second)
        askedOfUnfound_ -= askedOf_[probe.address];
}

std::size_t ScanOrder::remaining() const
{
    // With 2 settings and 3 addresses, after 4 probes of which 2 went to an address since found,
    // this gives 2 * (3 - 1) - 2 = 2. It relies on lists without repeats, because next() skips a
    // repeated pair that the product still counts.
    return settings_.size() * (addresses_.size() - found_.size()) - askedOfUnfound_;
}

std::vector<std::uint8_t> allScanSettings()
{
    // Baud codes: 9600, 19200, then from the fast end down.
    constexpr std::uint8_t kSpeeds[] = {5, 7, 10, 9, 8, 6, 4, 3, 2};
    constexpr std::uint8_t kParities[] = {0x00, 0x40, 0x60};  // none, even, odd
    std::vector<std::uint8_t> all;
    // The innermost loop varies fastest: 12 settings for each speed, 108 in all, with ASCII before
    // RTU.
    for (const std::uint8_t speed : kSpeeds)
        for (const std::uint8_t framing : {std::uint8_t{0}, LinkSettings::kRtu})
            for (const std::uint8_t parity : kParities)
                for (const std::uint8_t stop : {LinkSettings::kTwoStopBits, std::uint8_t{0}})
                    all.push_back(static_cast<std::uint8_t>(framing | parity | stop | speed));
    return all;
}

// Keeps the order of first mention: "3,1-4" gives 3, 1, 2, 4. One bad part rejects the whole text,
// and so does an empty text or a reversed range.
std::optional<std::vector<std::uint8_t>> parseScanAddresses(const QString& text)
{
    const auto number = [](const QString& t) -> std::optional<unsigned> {
        bool ok = false;
        const unsigned n = t.trimmed().toUInt(&ok, 10);
        // toUInt() would take a leading plus sign, so that is ruled out separately.
        return ok && n >= 1 && n <= 247 && !t.trimmed().startsWith(u'+') ? std::optional(n) : std::nullopt;
    };
    std::vector<std::uint8_t> addresses;
    for (const QString& part : text.split(u',')) {
        // "-5" splits into an empty part and 5, and the empty part fails as a number.
        const QStringList ends = part.split(u'-');
        if (ends.size() > 2)
            return std::nullopt;
        const auto first = number(ends[0]);
        const auto last = ends.size() == 2 ? number(ends[1]) : first;
        if (!first || !last || *last < *first)
            return std::nullopt;
        for (unsigned a = *first; a <= *last; ++a)
            if (std::ranges::find(addresses, a) == addresses.end())
                addresses.push_back(static_cast<std::uint8_t>(a));
    }
    return addresses;
}

QString settingsByteText(std::uint8_t settings)
{
    // Upper-casing the digits also turns the prefix into "0X", so the x is put back.
    return QStringLiteral("0x%1").arg(settings, 2, 16, QLatin1Char('0')).toUpper().replace(u'X', u'x');
}

QString scanSettingsText(std::uint8_t settings)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(LinkSettings::baudText(settings & 0x0F), LinkSettings::parityText(settings),
             LinkSettings::stopBitsText(settings), rtuOf(settings) ? QStringLiteral("RTU") : QStringLiteral("ASCII"));
}

// ---------------------------------------------------------------- the scan

LineScan::LineScan(LinePort& port, Clock& clock, const Plan& plan, QObject* parent)
    : QObject(parent), port_(port), clock_(clock), plan_(plan),
      order_(plan.settings, plan.addresses, plan.likelyAddresses)
{
    connect(&deadline_, &DeadlineTimer::timeout, this, [this] { onDeadline(); });
}

LineScan::~LineScan() = default;

Bytes LineScan::probeRequest(const ScanProbe& probe)
{
    // One register, high byte first as Modbus sends it.
    const std::uint8_t quantity[2] = {0x00, 0x01};
    return rtuOf(probe.settings)
               ? buildRtuRequest(probe.address, kReadInputRegisters, kFirstMeasurementRegister, quantity)
               : buildAsciiRequest(probe.address, kReadInputRegisters, kFirstMeasurementRegister, quantity);
}

std::chrono::microseconds LineScan::probeFloor(std::uint8_t settings, std::chrono::milliseconds allowance)
{
    const bool rtu = rtuOf(settings);
    // The address does not change the length of the frame, so 1 serves for all. An RTU read
    // request is 8 bytes, which with the 5 of an exception makes 13 character times; in ASCII it
    // is 17 + 11 = 28.
    const std::size_t request = probeRequest(ScanProbe{settings, 1}).size();
    return characterTime(settings) * (request + (rtu ? kExceptionRtu : kExceptionAscii))
        + std::chrono::duration_cast<std::chrono::microseconds>(allowance);
}

std::optional<ScanFinding> LineScan::judge(const ScanProbe& probe, const Bytes& received)
{
    // No bytes at all is silence, which is not a finding.
    if (received.empty())
        return std::nullopt;
    Bytes data;
    ReplyDetail detail;
    const ReplyJudgement judgement = rtuOf(probe.settings) ? parseRtuReply(received, data, &detail)
                                                           : parseAsciiReply(received, data, &detail);
    ScanFinding finding;
    finding.probe = probe;
    // More bytes than a one-register reply can have count against the sender, so even a frame with
    // the right address then ends up garbled.
    const bool fromIt = detail.hasAddress && detail.address == probe.address
        && received.size() <= expectedReplyLength(kOneRegisterData, rtuOf(probe.settings));
    // A Modbus gateway answers these for a unit behind it that did not: silence on its line, or
    // a scan through a gateway would find every address.
    if (fromIt && judgement.status == ReplyStatus::Exception
        && (judgement.exceptionCode == kGatewayPathUnavailable || judgement.exceptionCode == kGatewayTargetSilent))
        return std::nullopt;
    if (fromIt && judgement.status == ReplyStatus::Ok) {
        finding.answer = ScanFinding::Answer::Data;
    } else if (fromIt && judgement.status == ReplyStatus::Exception) {
        finding.answer = ScanFinding::Answer::Exception;
        finding.exceptionCode = judgement.exceptionCode;
    } else {
        finding.answer = ScanFinding::Answer::Garbled;
    }
    return finding;
}

// The order, the findings and the counters are not rewound here: a second start() goes on from
// where the order stands.
void LineScan::start()
{
    running_ = true;
    started_ = clock_.steadyNow();
    finishedAt_.reset();
    port_.setReadThreshold(1);
    notifier_ = std::make_unique<QSocketNotifier>(port_.nativeHandle(), QSocketNotifier::Read);
    notifier_->setEnabled(false);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { onArrived(); });
    nextProbe();
}

void LineScan::cancel()
{
    // The check keeps finished() from being emitted again for a scan that has already ended.
    if (running_)
        finish();
}

std::chrono::steady_clock::duration LineScan::elapsed() const
{
    return finishedAt_.value_or(clock_.steadyNow()) - started_;
}

bool LineScan::setLine(std::uint8_t settings)
{
    // The usual case: the order goes through the addresses at one setting before it moves to the
    // next, so the port is seldom reconfigured.
    if (lineSettings_ == settings)
        return true;
    const auto line = lineOf(settings);
    if (!line || !port_.configure(*line))
        return false;
    lineSettings_ = settings;
    return true;
}

void LineScan::nextProbe()
{
    // A garbled answer does not end a scan that stops at the first transducer.
    const bool anyFound = std::ranges::any_of(
        findings_, [](const ScanFinding& f) { return f.answer != ScanFinding::Answer::Garbled; });
    if (plan_.stopAtFirst && anyFound) {
        finish();
        return;
    }
    for (;;) {
        current_ = order_.next();
        if (!current_) {
            finish();
            return;
        }
        if (setLine(current_->settings))
            break;
        // next() has already marked this pair as asked, so the loop moves on and must end. The set
        // counts a refused setting once, however many addresses are skipped at it.
        refused_.insert(current_->settings);
    }
    // What an earlier probe's late answer left is not this one's.
    (void)port_.readAvailable(kReceiveBufferSize);
    received_.clear();
    lastArrival_.reset();
    extended_ = false;
    emit probing(*current_);
    const Bytes request = probeRequest(*current_);
    const auto now = clock_.steadyNow();
    port_.write(request);
    // Worked out, not measured: at 9600 baud with 11-bit characters, an 8-byte RTU request ends
    // about 9.2 ms after now.
    requestEnd_ = now + characterTime(current_->settings) * request.size();
    const auto wait = probeFloor(current_->settings);
    floor_ += wait;
    deadline_.startAt(now + wait);
    notifier_->setEnabled(true);
}

void LineScan::onArrived()
{
    if (!current_)
        return;
    // The min() keeps the unsigned subtraction from wrapping, and the whole reply stays within
    // kReceiveBufferSize.
    const Bytes bytes = port_.readAvailable(kReceiveBufferSize - std::min(received_.size(), kReceiveBufferSize));
    if (bytes.empty()) {
        notifier_->setEnabled(false);  // a line that reports readiness with nothing to read
        return;
    }
    received_.insert(received_.end(), bytes.begin(), bytes.end());
    lastArrival_ = clock_.steadyNow();
    const bool rtu = rtuOf(current_->settings);
    // A whole reply closes the probe at once instead of waiting out the deadline.
    if (isWholeReply(received_, rtu, expectedReplyLength(kOneRegisterData, rtu)))
        onDeadline();
}

// Reached from the timer and from onArrived(), so it tests again whether the reply is whole.
void LineScan::onDeadline()
{
    if (!current_)
        return;
    const bool rtu = rtuOf(current_->settings);
    const std::size_t dataReply = expectedReplyLength(kOneRegisterData, rtu);
    const bool whole = isWholeReply(received_, rtu, dataReply);
    if (!received_.empty() && !whole && !extended_) {
        // A reply is coming: it gets its own time on the wire, once.
        extended_ = true;
        // An RTU reply with one register is 7 bytes: after 3 have come, the extension is 4
        // character times plus the allowance.
        const std::size_t missing = dataReply > received_.size() ? dataReply - received_.size() : 0;
        deadline_.startAt(clock_.steadyNow() + characterTime(current_->settings) * missing
                          + std::chrono::duration_cast<std::chrono::microseconds>(plan_.allowance));
        return;
    }
    deadline_.stop();
    notifier_->setEnabled(false);
    // current_ is emptied before any signal goes out, so events that arrive from here on find no
    // probe to act on.
    const ScanProbe probe = *std::exchange(current_, std::nullopt);
    ++probesDone_;
    if (std::optional<ScanFinding> finding = judge(probe, received_)) {
        // A pseudo-terminal passes the request at once, so a quick reply may seem to beat it.
        if (lastArrival_)
            finding->responseTime = std::max(
                std::chrono::microseconds(0),
                std::chrono::duration_cast<std::chrono::microseconds>(*lastArrival_ - requestEnd_));
        findings_.push_back(*finding);
        // A garbled answer still marks the setting as answering, so phase 1 tries every address
        // there, but its address stays open to probes at other settings.
        order_.answered(probe, finding->answer != ScanFinding::Answer::Garbled);
        emit found(*finding);
    }
    // A slot on found() may have called cancel(), and then no further probe may go out.
    if (running_)
        nextProbe();
}

void LineScan::finish()
{
    running_ = false;
    current_.reset();
    deadline_.stop();
    if (notifier_)
        notifier_->setEnabled(false);
    // Set before the signal, so that a slot on finished() sees elapsed() standing still.
    finishedAt_ = clock_.steadyNow();
    emit finished();
}
