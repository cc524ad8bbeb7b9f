#include "PollSession.h"

#include "Clock.h"
#include "ConfigFile.h"
#include "FunctionCodes.h"
#include "PollTiming.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QScopedValueRollback>
#include <QSocketNotifier>

#include <algorithm>

namespace {

// A device that went away is looked for again this often.
constexpr int kReopenIntervalMs = 1000;

// Whole seconds of the local clock: timed recordings count in the clock's seconds.
QDateTime wholeSeconds(const QDateTime& t)
{
    return t.addMSecs(-t.time().msec());
}

}  // namespace

PollSession::PollSession(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), ports_(port_, [this] { configurePort(); })
{
    // Each reply is judged at the next tick, so a tick must never come early.
    connect(&pollTimer_, &DeadlineTimer::timeout, this, [this] { onPollTick(); });
    connect(&durationTimer_, &QTimer::timeout, this, [this] { onDurationTick(); });
    reopenTimer_.setInterval(kReopenIntervalMs);
    connect(&reopenTimer_, &QTimer::timeout, this, [this] { onReopenTick(); });
    connect(&arrivalWatchDelay_, &DeadlineTimer::timeout, this, [this] { onQuietOver(); });
}

PollSession::~PollSession()
{
    pollTimer_.stop();
    durationTimer_.stop();
    reopenTimer_.stop();
    forgetArrivals();
    closeLog();
}

void PollSession::begin(const QString& portName)
{
    QDir().mkpath(logFolder());  // a failure shows up when a log is due
    closeLog();
    running_ = false;
    pollPeriod_ = 500;
    physicalUnits_ = false;
    recordTime_ = QStringLiteral("00 : 00 : 15");
    remainingTime_ = QStringLiteral("00 : 00 : 00");
    factors_ = ConversionFactors{};
    saveLog_ = false;
    values_.resetValues();
    refreshDisplay();
    firstReplyPending_ = true;
    paramPresent_ = allParamsPresent();

    forgetArrivals();
    if (portName.isEmpty())
        ports_.openFirstWorking();
    else
        ports_.switchTo(portName.toStdString());
    port_.configure(LineSettings{9600, Parity::None, 7, StopBits::Two});
    rtuMode_ = false;
    applyLinkSettings(0x15);
    slaveAddress_ = 1;
}

// ---------------------------------------------------------------- port and line

QString PollSession::chosenPort() const
{
    return QString::fromStdString(ports_.chosenName());
}

QString PollSession::openPort() const
{
    return QString::fromStdString(ports_.openName());
}

QString PollSession::portToolTip(const QString& portName) const
{
    return QString::fromStdString(ports_.toolTip(portName.toStdString()));
}

void PollSession::switchPort(const QString& portName)
{
    // The watch must never outlive the descriptor it watches.
    forgetArrivals();
    ports_.switchTo(portName.toStdString());
}

void PollSession::setLinkTexts(const LinkTexts& texts)
{
    linkTexts_ = texts;
    lineSettings_ = parseSettingsText(linkTexts_.settingsText().toStdString());
}

void PollSession::configurePort()
{
    if (lineSettings_)
        port_.configure(*lineSettings_);
}

void PollSession::changeLineSetting(LineSetting which, const QString& text)
{
    if (chosenPort() != kNoPort) {
        LinkTexts texts = linkTexts_;
        switch (which) {
        case LineSetting::Parity:
            texts.parity = text;
            break;
        case LineSetting::StopBits:
            texts.stopBits = text;
            break;
        case LineSetting::Baud:
            texts.baud = text;
            break;
        }
        setLinkTexts(texts);
        configurePort();
    }
    if (which == LineSetting::Baud)
        updateMinPollPeriod();
}

void PollSession::applyLinkSettings(std::uint8_t settings)
{
    LinkTexts texts;
    texts.baud = LinkSettings::baudText(settings & 0x0F);
    texts.stopBits = LinkSettings::stopBitsText(settings);
    texts.parity = LinkSettings::parityText(settings);
    rtuMode_ = LinkSettings::isRtu(settings);
    texts.dataBits = rtuMode_ ? QStringLiteral("8") : QStringLiteral("7");
    setLinkTexts(texts);
    configurePort();
}

void PollSession::setRtuMode(bool rtu)
{
    LinkTexts texts = linkTexts_;
    texts.dataBits = rtu ? QStringLiteral("8") : QStringLiteral("7");
    setLinkTexts(texts);
    configurePort();
    rtuMode_ = rtu;
    updateMinPollPeriod();
}

// ---------------------------------------------------------------- configuration

PollSession::ConfigLoadResult PollSession::loadConfigFile(const QString& fileName, const QString& path)
{
    const QString previousName = configName_;
    // Deliberate: a file that cannot be opened still becomes the configuration's name (its plan
    // stays the old one).
    configName_ = fileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ConfigLoad::CannotOpen, {}};
    const ConfigFileReadResult read = decodeConfigFile(file.readAll());
    file.close();
    if (!read.complete) {
        // Half a configuration would poll the wrong registers: nothing of it is applied, and the
        // monitor keeps the configuration it had.
        configName_ = previousName;
        return {ConfigLoad::Incomplete, read.incompleteField};
    }
    plan_ = makePollPlan(read.contents);
    slaveAddress_ = plan_.slaveAddress;
    applyLinkSettings(plan_.linkSettings);
    return {ConfigLoad::Loaded, {}};
}

void PollSession::settlePlan()
{
    paramPresent_ = plan_.paramPresent();
    updateMinPollPeriod();
}

// ---------------------------------------------------------------- values

void PollSession::setNominalVoltage(double volts)
{
    values_.resetValues();
    factors_.setNominalVoltage(volts);
    refreshDisplay();
}

void PollSession::setNominalCurrent(double amperes)
{
    values_.resetValues();
    factors_.setNominalCurrent(amperes);
    refreshDisplay();
}

void PollSession::decodeValues(const Bytes& replyData)
{
    values_.decodeValues(plan_.pollList, replyData);
}

void PollSession::computeDerived()
{
    values_.computeDerived(factors_.kCurrent);
}

void PollSession::refreshDisplay()
{
    values_.formatTexts(physicalUnits_, factors_);
}

// ---------------------------------------------------------------- poll cycle

void PollSession::startPolling()
{
    if (configName_.isEmpty()) {
        emit startRefused(StartRefusal::NoConfig);
        return;
    }
    // A restart begins a new log at its first good reply; the open one is finished first so that
    // none of its rows is lost and the two never interleave.
    closeLog();

    if (chosenPort() != kNoPort) {
        if (pollPeriod_ < minPollPeriod_) {
            emit startRefused(StartRefusal::PeriodTooShort);
        } else {
            running_ = true;
            emit pollingChanged(true);
            if (recordTimed_) {
                remainingTime_ = recordTime_;
                recordStart_ = wholeSeconds(clock_.localNow());
                const RecordTime duration = parseRecordTime(recordTime_);
                if (!duration.ok) {
                    emit startRefused(StartRefusal::BadRecordTime);
                    running_ = false;
                    emit pollingChanged(false);
                } else {
                    // The end is an absolute moment, so a recording may span midnight or a whole
                    // day and still end exactly once.
                    recordEnd_ = recordStart_.addSecs(duration.totalSeconds());
                    durationTimer_.start(500);
                }
            }
        }
    }

    // Whatever an earlier request left on the line is not the answer to the one sent now.
    (void)takeReceived();
    firstReplyPending_ = true;
    statistics_.reset();
    runStart_ = clock_.steadyNow();
    runEnd_.reset();
    // Deliberate: a refused start (period too short, bad record time) still sends one request.
    sendPollRequest();
    if (running_)
        startSchedule();
    replyCount_ = 0;
    requestCount_ = 0;
    emit countersChanged();
}

void PollSession::stopPolling()
{
    pollTimer_.stop();
    reopenTimer_.stop();
    if (running_)
        runEnd_ = clock_.steadyNow();
    running_ = false;
    emit pollingChanged(false);
    durationTimer_.stop();
    closeLog();
}

void PollSession::sendPollRequest()
{
    const std::uint8_t data[2] = {0x00, static_cast<std::uint8_t>(plan_.rowCount() % 256)};
    const Bytes frame = rtuMode_ ? buildRtuRequest(slaveAddress_, kReadInputRegisters, plan_.startRegister, data)
                                 : buildAsciiRequest(slaveAddress_, kReadInputRegisters, plan_.startRegister, data);
    statistics_.countRequest();
    if (!port_.isOpen())
        return;
    // The reply's time counts from the end of the request on the wire.
    const std::chrono::microseconds charTime(lineSettings_ ? characterTimeMicros(*lineSettings_) : 0);
    const std::size_t replyLength = expectedReplyLength(plan_.replyDataBytes(), rtuMode_);
    // Woken once the whole of a good reply is there: its last byte's arrival is what counts.
    port_.setReadThreshold(replyLength);
    requestEnd_ = clock_.steadyNow() + charTime * frame.size();
    writeFrame(port_, frame);
    if (recordingFrames())
        emit frameRecorded(requestRecord(frame, rtuMode_, clock_.localNow().toMSecsSinceEpoch()));
    // A terminal wakes whoever polls it at every byte it takes in, threshold or not: the port is
    // watched only from the moment the last byte of a good reply can first be there (the request
    // and the reply on the wire).
    if (arrivalWatch_)
        arrivalWatch_->setEnabled(false);
    charTime_ = charTime;
    const auto quiet = charTime * (frame.size() + replyLength);
    if (quiet.count() > 0)
        arrivalWatchDelay_.startAt(std::chrono::steady_clock::now() + quiet);
    else
        watchArrivals();
}

void PollSession::onQuietOver()
{
    // The bytes still missing cannot all be there before they have crossed the wire: sleep that
    // long again rather than be woken at each of them. The last few are left to the watch, which
    // tells the moment the reply is whole.
    // Stopped, no tick comes to end the wait: the watch takes over, as it costs nothing while
    // the line is silent.
    constexpr std::size_t kWatchedTail = 2;
    const std::size_t expected = expectedReplyLength(plan_.replyDataBytes(), rtuMode_);
    const std::size_t queued = port_.queuedBytes();
    const std::size_t missing = expected > queued ? expected - queued : 0;
    if (running_ && missing > kWatchedTail && charTime_.count() > 0) {
        arrivalWatchDelay_.startAt(std::chrono::steady_clock::now() + charTime_ * missing);
        return;
    }
    watchArrivals();
}

void PollSession::watchArrivals()
{
    const int fd = port_.nativeHandle();
    if (!arrivalWatch_ || arrivalWatch_->socket() != fd) {
        arrivalWatch_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(arrivalWatch_.get(), &QSocketNotifier::activated, this, [this] { onBytesArrived(); });
    }
    arrivalWatch_->setEnabled(true);
}

void PollSession::forgetArrivals()
{
    arrivalWatchDelay_.stop();
    arrivalWatch_.reset();
    arrived_.clear();
    lastArrival_.reset();
}

void PollSession::onBytesArrived()
{
    const std::size_t room = kReceiveBufferSize - std::min(arrived_.size(), kReceiveBufferSize);
    const Bytes bytes = port_.readAvailable(room);
    if (bytes.empty()) {
        // Full, or a line that reports readiness with nothing to read (a device gone): the rest
        // waits for the tick, which judges the reply as it always has.
        if (arrivalWatch_)
            arrivalWatch_->setEnabled(false);
        return;
    }
    arrived_.insert(arrived_.end(), bytes.begin(), bytes.end());
    lastArrival_ = clock_.steadyNow();
}

Bytes PollSession::takeReceived()
{
    Bytes received;
    received.swap(arrived_);
    if (port_.isOpen() && received.size() < kReceiveBufferSize) {
        const Bytes rest = port_.readAvailable(kReceiveBufferSize - received.size());
        if (!rest.empty()) {
            received.insert(received.end(), rest.begin(), rest.end());
            lastArrival_ = clock_.steadyNow();
        }
    }
    return received;
}

void PollSession::countReply(const ReplyJudgement& judgement, std::size_t receivedBytes)
{
    const auto outcome = classifyReply(judgement, receivedBytes, expectedReplyLength(plan_.replyDataBytes(), rtuMode_));
    if (!outcome)
        return;
    statistics_.countReply(*outcome, judgement.exceptionCode);
    if (*outcome == ReplyOutcome::Good && requestEnd_ && lastArrival_)
        statistics_.addResponseTime(std::chrono::duration_cast<LineStatistics::Micros>(*lastArrival_ - *requestEnd_));
    emit statisticsChanged();
}

bool PollSession::recordingFrames() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&PollSession::frameRecorded);
    return isSignalConnected(signal);
}

void PollSession::recordReply(const Bytes& received, const ReplyJudgement& judgement, const ReplyDetail& detail)
{
    if (recordingFrames())
        emit frameRecorded(replyRecord(received, judgement, detail, slaveAddress_,
                                       expectedReplyLength(plan_.replyDataBytes(), rtuMode_), rtuMode_,
                                       clock_.localNow().toMSecsSinceEpoch()));
}

std::chrono::steady_clock::duration PollSession::runDuration() const
{
    return runEnd_.value_or(clock_.steadyNow()) - runStart_;
}

void PollSession::setRecordTime(const QString& recordTime, bool timed)
{
    recordTime_ = recordTime;
    recordTimed_ = timed;
}

void PollSession::onPollTick()
{
    // Deliberate: a tick that fires inside the modal loop of this tick's own message box would
    // find no request in flight (the next one goes out after the box) and stop polling as if the
    // transducer were silent; it is skipped.
    if (!running_ || inPollTick_)
        return;
    const QScopedValueRollback<bool> ticking(ticking_, true);
    schedule_.tickFired(PollSchedule::Clock::now());
    Bytes replyData;
    const Bytes received = takeReceived();
    ReplyDetail detail;
    ReplyJudgement judgement =
        rtuMode_ ? parseRtuReply(received, replyData, &detail) : parseAsciiReply(received, replyData, &detail);
    recordReply(received, judgement, detail);
    emit tickStarting();
    if (configName_.isEmpty())
        judgement = ReplyJudgement{ReplyStatus::NoConfig, 0};
    countReply(judgement, received.size());
    lastArrival_.reset();
    if (!judgement.ok()) {
        if (!stopOnFailure_ && judgement.status != ReplyStatus::NoConfig) {
            emit replyFailed(judgement);
            continuePolling();
            return;
        }
        // Deliberate: polling stops before the message is shown, so no tick runs behind the box.
        stopPolling();
        pollTimer_.stop();
        emit replyFailed(judgement);
        return;
    }
    if (firstReplyPending_ && saveLog_) {
        // A log that cannot be created is reported here, and polling goes on without it.
        inPollTick_ = true;
        openLog();
        inPollTick_ = false;
    }
    ++replyCount_;
    decodeValues(replyData);
    computeDerived();
    refreshDisplay();
    if (log_.isOpen())
        writeLogRow();
    emit valuesUpdated();
    firstReplyPending_ = false;
    continuePolling();
}

void PollSession::continuePolling()
{
    // A listener may have stopped polling on what it was told.
    if (!running_)
        return;
    if (pollLimit_ != 0 && statistics_.judged() >= pollLimit_) {
        stopPolling();
        return;
    }
    if (!stopOnFailure_ && port_.hungUp()) {
        startReopening();
        return;
    }
    sendPollRequest();
    // A period changed while polling starts a new grid from this request.
    if (schedule_.period() != std::chrono::milliseconds(pollPeriod_))
        startSchedule();
    else
        armPollTimer();
    ++requestCount_;
    emit countersChanged();
}

void PollSession::startReopening()
{
    pollTimer_.stop();
    forgetArrivals();
    emit portLost(chosenPort());
    reopenTimer_.start();
}

void PollSession::onReopenTick()
{
    if (!running_) {
        reopenTimer_.stop();
        return;
    }
    if (!ports_.reopen())
        return;
    reopenTimer_.stop();
    emit portRestored();
    (void)takeReceived();
    sendPollRequest();
    startSchedule();
    ++requestCount_;
    emit countersChanged();
}

void PollSession::startSchedule()
{
    schedule_.start(PollSchedule::Clock::now(), std::chrono::milliseconds(std::min<unsigned>(pollPeriod_, 0x7FFFFFFF)));
    armPollTimer();
}

void PollSession::armPollTimer()
{
    pollTimer_.startAt(schedule_.deadline());
}

void PollSession::onDurationTick()
{
    const QDateTime now = wholeSeconds(clock_.localNow());
    recordStart_ = now;
    const qint64 left = now.secsTo(recordEnd_);
    if (left <= 0) {
        stopPolling();
        remainingTime_ = QStringLiteral("00 : 00 : 00");
        emit recordingEnded();
        return;
    }
    remainingTime_ = formatRemainingTime(left);
    emit remainingTimeChanged(remainingTime_);
}

void PollSession::updateMinPollPeriod()
{
    minPollPeriod_ = plan_.minPollPeriod(linkTexts_.baud, rtuMode_);
    if (pollPeriod_ < minPollPeriod_)
        pollPeriod_ = minPollPeriod_;
    emit minPollPeriodChanged();
}

// ---------------------------------------------------------------- measurement log

QString PollSession::logFolder()
{
    return QDir::homePath() + QStringLiteral("/PlorinTXT");
}

void PollSession::openLog()
{
    const bool opened = logFile_.isEmpty() ? log_.open(logFolder(), clock_.localNow(), paramPresent_)
                                           : log_.openAt(logFile_, paramPresent_);
    if (!opened)
        emit logFailed(log_.path());
}

void PollSession::writeLogRow()
{
    log_.writeRow(clock_.localNow(), clock_.utcNow(), paramPresent_, values_.valueTexts, physicalUnits_);
}

void PollSession::closeLog()
{
    log_.close();
}

// ---------------------------------------------------------------- the window's copy

PollSession::Form PollSession::form() const
{
    Form f;
    f.valueTexts = values_.valueTexts;
    f.spareTexts = values_.spareTexts;
    f.powerFactorTexts = values_.powerFactorTexts;
    f.positiveSequenceText = values_.positiveSequenceText;
    f.negativeSequenceText = values_.negativeSequenceText;
    f.replyCount = replyCount_;
    f.requestCount = requestCount_;
    f.saveLog = saveLog_;
    f.physicalUnits = physicalUnits_;
    f.pollPeriod = pollPeriod_;
    f.minPollPeriod = minPollPeriod_;
    f.recordTime = recordTime_;
    f.recordTimed = recordTimed_;
    f.remainingTime = remainingTime_;
    return f;
}

void PollSession::takeForm(const Form& f)
{
    // The texts come back as the boxes show them: until the next reply reformats them, that is
    // what a load shows again.
    values_.valueTexts = f.valueTexts;
    values_.spareTexts = f.spareTexts;
    values_.powerFactorTexts = f.powerFactorTexts;
    values_.positiveSequenceText = f.positiveSequenceText;
    values_.negativeSequenceText = f.negativeSequenceText;
    replyCount_ = f.replyCount;
    requestCount_ = f.requestCount;
    saveLog_ = f.saveLog;
    physicalUnits_ = f.physicalUnits;
    pollPeriod_ = f.pollPeriod;
    minPollPeriod_ = f.minPollPeriod;
    recordTime_ = f.recordTime;
    recordTimed_ = f.recordTimed;
    remainingTime_ = f.remainingTime;
}
