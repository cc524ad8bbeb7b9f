#include "PollSession.h"

#include "Clock.h"

#include <QDir>
#include <QMetaMethod>
#include <QScopedValueRollback>

#include <algorithm>

PollSession::PollSession(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), watch_(line_.port(), clock), recording_(clock), log_(clock)
{
    // Each reply is judged at the next tick, so a tick must never come early.
    connect(&pollTimer_, &DeadlineTimer::timeout, this, [this] { onPollTick(); });
    connect(&line_, &PollLine::portClosing, this, [this] { watch_.forget(); });
    connect(&line_, &PollLine::timingChanged, this, [this] { updateMinPollPeriod(); });
    connect(&line_, &PollLine::portRestored, this, [this] { onPortRestored(); });
    connect(&recording_, &TimedRecording::ended, this, [this] {
        stopPolling();
        emit recordingEnded();
    });
}

PollSession::~PollSession()
{
    pollTimer_.stop();
    line_.stopReopening();
    watch_.forget();
    log_.close();
}

void PollSession::begin(const QString& portName)
{
    QDir().mkpath(RunLog::logFolder());  // a failure shows up when a log is due
    log_.close();
    log_.setSaveLog(false);
    state_ = State::Stopped;
    pollPeriod_ = kOpeningPollPeriod;
    recording_.begin();
    readings_.begin();
    line_.begin(portName);
}

MonitorReadings::ConfigLoadResult PollSession::loadConfigFile(const QString& fileName, const QString& path)
{
    const MonitorReadings::ConfigLoadResult result = readings_.loadConfigFile(fileName, path);
    if (result.outcome == MonitorReadings::ConfigLoad::Loaded) {
        line_.setSlaveAddress(readings_.plan().slaveAddress);
        line_.applyLinkSettings(readings_.plan().linkSettings);
    }
    return result;
}

void PollSession::settlePlan()
{
    readings_.settlePlan();
    updateMinPollPeriod();
}

void PollSession::updateMinPollPeriod()
{
    readings_.updateMinPollPeriod(line_.linkTexts().baud, line_.rtuMode());
    pollPeriod_ = std::max(pollPeriod_, readings_.minPollPeriod());
    emit minPollPeriodChanged();
}

PollSession::Typed PollSession::typed() const
{
    return Typed{log_.saveLog(), readings_.physicalUnits(), pollPeriod_, recording_.recordTime(),
                 recording_.recordTimed()};
}

void PollSession::takeTyped(const Typed& typed)
{
    log_.setSaveLog(typed.saveLog);
    readings_.setPhysicalUnits(typed.physicalUnits);
    pollPeriod_ = typed.pollPeriod;
    recording_.setRecordTime(typed.recordTime, typed.recordTimed);
}

// ---------------------------------------------------------------- the run

void PollSession::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    watch_.setJudgedAtTick(state_ == State::Polling);
    emit stateChanged(state_);
}

void PollSession::startPolling()
{
    if (readings_.configName().isEmpty()) {
        emit startRefused(StartRefusal::NoConfig);
        return;
    }
    log_.startRun();

    if (line_.chosenPort() != PollLine::kNoPort) {
        if (pollPeriod_ < readings_.minPollPeriod())
            emit startRefused(StartRefusal::PeriodTooShort);
        else if (!recording_.start())
            emit startRefused(StartRefusal::BadRecordTime);
        else
            setState(State::Polling);
    }

    // Whatever an earlier request left on the line is not the answer to the one sent now.
    (void)watch_.take();
    statistics_.reset();
    runStart_ = clock_.steadyNow();
    runEnd_.reset();
    // Deliberate: a refused start (period too short, bad record time) still sends one request.
    sendPollRequest();
    if (state_ == State::Polling)
        startSchedule();
    replyCount_ = 0;
    requestCount_ = 0;
    emit countersChanged();
}

void PollSession::stopPolling()
{
    pollTimer_.stop();
    line_.stopReopening();
    if (state_ != State::Stopped)
        runEnd_ = clock_.steadyNow();
    setState(State::Stopped);
    recording_.stop();
    log_.close();
}

std::chrono::steady_clock::duration PollSession::runDuration() const
{
    return runEnd_.value_or(clock_.steadyNow()) - runStart_;
}

// ---------------------------------------------------------------- one exchange

void PollSession::sendPollRequest()
{
    const Bytes frame = readings_.pollRequest(line_.slaveAddress(), line_.rtuMode());
    countRequest();
    if (!line_.isOpen())
        return;
    line_.send(frame);
    watch_.expect(frame.size(), readings_.replyLength(line_.rtuMode()), line_.characterTime());
    if (recordingFrames())
        emit frameRecorded(requestRecord(frame, line_.rtuMode(), clock_.localNow().toMSecsSinceEpoch()));
}

void PollSession::onPollTick()
{
    // Deliberate: a tick that fires inside the modal loop of this tick's own message box would
    // find no request in flight (the next one goes out after the box) and stop polling as if the
    // transducer were silent; it is skipped.
    if (state_ == State::Stopped || inOwnBox_)
        return;
    const QScopedValueRollback<bool> ticking(ticking_, true);
    schedule_.tickFired(clock_.steadyNow());
    const ReplyWatch::Exchange exchange = watch_.take();
    const bool rtu = line_.rtuMode();
    JudgedReply judged = judgeReply(exchange.bytes, rtu, line_.slaveAddress(), readings_.replyLength(rtu));
    if (recordingFrames())
        emit frameRecorded(replyRecord(exchange.bytes, judged.verdict, rtu, clock_.localNow().toMSecsSinceEpoch()));
    emit tickStarting();
    if (readings_.configName().isEmpty())
        judged.judgement = ReplyJudgement{ReplyStatus::NoConfig, 0};
    else
        countReply(judged.verdict, exchange.responseTime);
    if (!judged.judgement.ok()) {
        if (!stopOnFailure_ && judged.judgement.status != ReplyStatus::NoConfig) {
            emit replyFailed(judged.judgement);
            continuePolling();
            return;
        }
        // Deliberate: polling stops before the message is shown, so no tick runs behind the box.
        stopPolling();
        emit replyFailed(judged.judgement);
        return;
    }
    takeGoodReply(judged.replyData);
    continuePolling();
}

void PollSession::takeGoodReply(const Bytes& replyData)
{
    if (log_.isDue()) {
        // A log that cannot be created is reported here, and polling goes on without it.
        inOwnBox_ = true;
        if (!log_.open(readings_.paramPresent()))
            emit logFailed(log_.path());
        inOwnBox_ = false;
    }
    ++replyCount_;
    readings_.takeReply(replyData);
    log_.writeRow(readings_.paramPresent(), readings_.values(), readings_.physicalUnits());
    emit valuesUpdated();
    static const QMetaMethod reading = QMetaMethod::fromSignal(&PollSession::readingTaken);
    if (isSignalConnected(reading))
        emit readingTaken(Reading{clock_.localNow().toMSecsSinceEpoch(), readings_.values().valueTexts,
                                  readings_.physicalUnits()});
}

void PollSession::continuePolling()
{
    // A listener may have stopped polling on what it was told.
    if (state_ != State::Polling)
        return;
    if (pollLimit_ != 0 && statistics_.judged() >= pollLimit_) {
        stopPolling();
        return;
    }
    if (!stopOnFailure_ && line_.hungUp()) {
        pollTimer_.stop();
        setState(State::WaitingForPort);
        line_.startReopening();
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

void PollSession::onPortRestored()
{
    if (state_ != State::WaitingForPort)
        return;
    setState(State::Polling);
    (void)watch_.take();
    sendPollRequest();
    startSchedule();
    ++requestCount_;
    emit countersChanged();
}

// ---------------------------------------------------------------- counting and recording

void PollSession::countRequest()
{
    statistics_.countRequest();
    emit statisticsChanged();
}

void PollSession::countReply(const ReplyVerdict& verdict, std::optional<std::chrono::microseconds> responseTime)
{
    statistics_.countReply(verdict);
    if (countedAs(verdict.kind) == ReplyCount::Good && responseTime)
        statistics_.addResponseTime(*responseTime);
    emit statisticsChanged();
}

bool PollSession::recordingFrames() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&PollSession::frameRecorded);
    return isSignalConnected(signal);
}

// ---------------------------------------------------------------- the ticks' grid

void PollSession::startSchedule()
{
    schedule_.start(clock_.steadyNow(), std::chrono::milliseconds(std::min<unsigned>(pollPeriod_, 0x7FFFFFFF)));
    armPollTimer();
}

void PollSession::armPollTimer()
{
    pollTimer_.startAt(schedule_.deadline());
}
