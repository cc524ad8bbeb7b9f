/*
 * Runs the poll cycle for one or several transducers sharing a line. With one, a tick judges what
 * the watch collected since the last request, passes a good reply on to the readings and the log,
 * and sends the next request. With several, a tick starts a turn, whose exchanges are chained by a
 * second timer and by the watch's signal. Both ways share the watch, the statistics and state_.
 * Listeners are called in the middle of these steps and may stop the run, so state_ is looked at
 * again before polling goes on.
 */
#include "PollSession.h"

#include "Clock.h"

#include <QDir>
#include <QMetaMethod>
#include <QScopedValueRollback>

#include <algorithm>

PollSession::PollSession(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), watch_(line_.port(), clock), recording_(clock)
{
    // The list is never empty from here on: removeTransducer keeps the last entry, so front() and
    // shown() need no check.
    transducers_.push_back(std::make_shared<LineTransducer>(clock_));
    // Each reply is judged at the next tick, so a tick must never come early.
    connect(&pollTimer_, &DeadlineTimer::timeout, this, [this] { onPollTick(); });
    connect(&exchangeTimer_, &DeadlineTimer::timeout, this, [this] { onExchangeTimer(); });
    // With one transducer a complete reply waits for the tick. In a turn it is judged at once, so
    // the next transducer can be asked without waiting for the deadline.
    connect(&watch_, &ReplyWatch::replyComplete, this, [this] {
        if (!turn_.empty() && awaitingReply_)
            judgeTurnExchange();
    });
    connect(&line_, &PollLine::portClosing, this, [this] {
        watch_.forget();
        cancelScan();
    });
    connect(&line_, &PollLine::timingChanged, this, [this] { updateMinPollPeriod(); });
    connect(&line_, &PollLine::portRestored, this, [this] { onPortRestored(); });
    connect(&recording_, &TimedRecording::ended, this, [this] {
        stopPolling();
        emit recordingEnded();
    });
}

PollSession::~PollSession()
{
    // The scan was built on the line's port, so it goes first, while line_ still exists. The
    // timers and the watch are silenced before the logs close.
    scan_.reset();
    pollTimer_.stop();
    exchangeTimer_.stop();
    line_.stopReopening();
    watch_.forget();
    for (const auto& transducer : transducers_)
        transducer->log().close();
}

void PollSession::begin(const QString& portName)
{
    QDir().mkpath(RunLog::logFolder());  // a failure shows up when a log is due
    transducers_.resize(1);
    shown_ = 0;
    LineTransducer& first = *transducers_.front();
    first.log().close();
    first.log().setSaveLog(false);
    first.setAddress(1);
    state_ = State::Stopped;
    pollPeriod_ = kOpeningPollPeriod;
    recording_.begin();
    first.readings().begin();
    line_.begin(portName);
}

// The file's address and link settings take effect here, but the parameters present and the
// minimum period do not: the caller must follow a successful load with settlePlan(), as
// addTransducer does.
MonitorReadings::ConfigLoadResult PollSession::loadConfigFile(const QString& fileName, const QString& path)
{
    LineTransducer& transducer = shown();
    const MonitorReadings::ConfigLoadResult result = transducer.readings().loadConfigFile(fileName, path);
    if (result.outcome == MonitorReadings::ConfigLoad::Loaded) {
        transducer.setConfigPath(path);
        transducer.setAddress(transducer.readings().plan().slaveAddress);
        line_.applyLinkSettings(transducer.readings().plan().linkSettings);
    }
    return result;
}

void PollSession::settlePlan()
{
    readings().settlePlan();
    updateMinPollPeriod();
}

void PollSession::updateMinPollPeriod()
{
    for (const auto& transducer : transducers_)
        transducer->readings().updateMinPollPeriod(line_.linkTexts().baud, line_.rtuMode());
    // The period is only ever raised here. With minimums of 40 and 60 ms, a period of 80 becomes
    // 100, while one of 500 stays, and it does not come back down when a transducer is removed.
    pollPeriod_ = std::max(pollPeriod_, minPollPeriod());
    emit minPollPeriodChanged();
}

// A turn asks the transducers one after another, so their minimums add up.
unsigned PollSession::minPollPeriod() const
{
    unsigned sum = 0;
    for (const auto& transducer : transducers_)
        sum += transducer->readings().minPollPeriod();
    return sum;
}

// ---------------------------------------------------------------- the transducers on the line

namespace {

PollSession::AddResult refusedLoad(const MonitorReadings::ConfigLoadResult& load)
{
    using Outcome = PollSession::AddOutcome;
    return load.outcome == MonitorReadings::ConfigLoad::CannotOpen
               ? PollSession::AddResult{Outcome::CannotOpen, {}, {}}
               : PollSession::AddResult{Outcome::Incomplete, load.incompleteField, {}};
}

}  // namespace

PollSession::AddResult PollSession::addTransducer(const QString& fileName, const QString& path)
{
    // A lone transducer without a configuration takes the file itself, and the line follows that
    // file's settings. Later additions work the other way round: the line stays as it is and the
    // file has to fit it.
    if (transducers_.size() == 1 && transducers_.front()->readings().configName().isEmpty()) {
        const std::size_t shownBefore = std::exchange(shown_, 0);
        const MonitorReadings::ConfigLoadResult load = loadConfigFile(fileName, path);
        shown_ = shownBefore;
        if (load.outcome != MonitorReadings::ConfigLoad::Loaded)
            return refusedLoad(load);
        settlePlan();
        emit transducersChanged();
        return {};
    }
    AddResult result;
    std::shared_ptr<LineTransducer> transducer = transducerFromFile(fileName, path, std::nullopt, result);
    if (!transducer)
        return result;
    transducers_.push_back(std::move(transducer));
    updateMinPollPeriod();
    emit transducersChanged();
    return {};
}

PollSession::AddResult PollSession::replaceShownTransducer(const QString& fileName, const QString& path)
{
    AddResult result;
    std::shared_ptr<LineTransducer> transducer = transducerFromFile(fileName, path, shown_, result);
    if (!transducer)
        return result;
    transducer->log().setLogFile(shown().log().logFile());
    shown().log().close();
    // A request or turn in flight holds its own shared pointer to the old transducer, so the
    // object outlives this assignment until its exchange is over.
    transducers_[shown_] = std::move(transducer);
    updateMinPollPeriod();
    emit transducersChanged();
    emit valuesUpdated();
    return {};
}

// The newcomer is built and checked apart from transducers_, so a refusal leaves the line and the
// list untouched. The result is null exactly when `refusal` has been filled in.
std::shared_ptr<LineTransducer> PollSession::transducerFromFile(const QString& fileName, const QString& path,
                                                                std::optional<std::size_t> replacing,
                                                                AddResult& refusal)
{
    auto transducer = std::make_shared<LineTransducer>(clock_);
    MonitorReadings& readings = transducer->readings();
    readings.begin();
    const MonitorReadings::ConfigLoadResult load = readings.loadConfigFile(fileName, path);
    if (load.outcome != MonitorReadings::ConfigLoad::Loaded) {
        refusal = refusedLoad(load);
        return nullptr;
    }
    std::vector<std::uint8_t> taken;
    // An empty `replacing` equals no index, so for an addition every address counts as taken. For
    // a replacement the outgoing transducer's address is left out and may be used again.
    for (std::size_t i = 0; i < transducers_.size(); ++i)
        if (i != replacing)
            taken.push_back(transducers_[i]->address());
    const PollLine::LinkTexts& texts = line_.linkTexts();
    const LineConflict conflict = lineConflict(texts.baud, texts.parity, texts.stopBits, line_.rtuMode(),
                                               readings.plan().linkSettings, readings.plan().slaveAddress, taken);
    if (conflict) {
        refusal = {AddOutcome::Conflict, {}, conflict};
        return nullptr;
    }
    transducer->setConfigPath(path);
    transducer->setAddress(readings.plan().slaveAddress);
    readings.settlePlan();
    // The newcomer takes over the units and the log choice in force, so it matches the others
    // without waiting for the next takeTyped.
    readings.setPhysicalUnits(shown().readings().physicalUnits());
    transducer->log().setSaveLog(transducers_.front()->log().saveLog());
    return transducer;
}

void PollSession::removeTransducer(std::size_t index)
{
    if (transducers_.size() <= 1 || index >= transducers_.size())
        return;
    transducers_[index]->log().close();
    transducers_.erase(transducers_.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps the same transducer shown when an earlier one goes: shown 2, removing 0 gives 1. If
    // the shown one itself goes, its successor moves into the slot, or the new last one is shown:
    // of three, shown 2, removing 2 gives 1.
    if (shown_ > index || shown_ >= transducers_.size())
        shown_ = shown_ > 0 ? shown_ - 1 : 0;
    updateMinPollPeriod();
    emit transducersChanged();
}

void PollSession::showTransducer(std::size_t index)
{
    if (index >= transducers_.size() || index == shown_)
        return;
    shown_ = index;
    emit transducersChanged();
    emit valuesUpdated();
}

PollSession::Typed PollSession::typed() const
{
    return Typed{log().saveLog(), readings().physicalUnits(), pollPeriod_, recording_.recordTime(),
                 recording_.recordTimed()};
}

void PollSession::takeTyped(const Typed& typed)
{
    // The units and whether to log are the line's: every transducer follows what was typed.
    for (const auto& transducer : transducers_) {
        transducer->log().setSaveLog(typed.saveLog);
        transducer->readings().setPhysicalUnits(typed.physicalUnits);
    }
    // Not compared with the minimum here; startPolling does that. During a run, continuePolling
    // notices the new value and starts a new grid.
    pollPeriod_ = typed.pollPeriod;
    recording_.setRecordTime(typed.recordTime, typed.recordTimed);
}

// ---------------------------------------------------------------- the run

void PollSession::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    // Told before the signal goes out, so a listener reacting to the state finds the watch already
    // in step with it.
    watch_.setJudgedAtTick(state_ == State::Polling);
    emit stateChanged(state_);
}

// Returns null while a run or another scan is going on or the port is closed. The session keeps
// ownership: the pointer is good until the next successful prepareScan or the session's end.
LineScan* PollSession::prepareScan(const LineScan::Plan& plan)
{
    if (isRunning() || isScanning() || !line_.isOpen())
        return nullptr;
    // The scan reads the port itself: nothing else may watch it meanwhile.
    watch_.forget();
    scan_ = std::make_unique<LineScan>(line_.port(), clock_, plan);
    // The port is put back to the line's own texts when the scan ends, since polling relies on
    // them.
    connect(scan_.get(), &LineScan::finished, this, [this] { line_.restoreSettings(); });
    return scan_.get();
}

void PollSession::cancelScan()
{
    if (scan_)
        scan_->cancel();
}

void PollSession::startPolling()
{
    cancelScan();
    if (transducers_.front()->readings().configName().isEmpty()) {
        emit startRefused(StartRefusal::NoConfig);
        return;
    }
    startRunOfTransducers();

    if (line_.chosenPort() != PollLine::kNoPort) {
        // The period is checked before recording_.start() is called, so a period that is too short
        // never starts the recording.
        if (pollPeriod_ < minPollPeriod())
            emit startRefused(StartRefusal::PeriodTooShort);
        else if (!recording_.start())
            emit startRefused(StartRefusal::BadRecordTime);
        else
            setState(State::Polling);
    }

    // Whatever an earlier request left on the line is not the answer to the one sent now.
    (void)watch_.take();
    // Everything is reset before the first request is sent, so that request already counts towards
    // the new run.
    statistics_.reset();
    turnsJudged_ = 0;
    runStart_ = clock_.steadyNow();
    runEnd_.reset();
    replyCount_ = 0;
    requestCount_ = 0;
    if (state_ == State::Polling && severalOnLine()) {
        startTurn();
        startSchedule();
        emit countersChanged();
        return;
    }
    // Deliberate: a refused start (period too short, bad record time) still sends one request.
    sendPollRequest();
    // The grid starts after the request has gone out, which gives the transducer a whole period
    // before the first tick judges it.
    if (state_ == State::Polling)
        startSchedule();
    emit countersChanged();
}

void PollSession::startRunOfTransducers()
{
    for (const auto& transducer : transducers_)
        transducer->startRun();
}

void PollSession::stopPolling()
{
    pollTimer_.stop();
    exchangeTimer_.stop();
    // An empty turn makes late events harmless: the exchange timer's handler and the replyComplete
    // handler both look at it before they act.
    turn_.clear();
    awaitingReply_ = false;
    turnDue_ = false;
    line_.stopReopening();
    // A repeated call while already stopped keeps the first end time, so runDuration() does not
    // grow after the run.
    if (state_ != State::Stopped)
        runEnd_ = clock_.steadyNow();
    setState(State::Stopped);
    recording_.stop();
    for (const auto& transducer : transducers_)
        transducer->log().close();
}

std::chrono::steady_clock::duration PollSession::runDuration() const
{
    return runEnd_.value_or(clock_.steadyNow()) - runStart_;
}

// ---------------------------------------------------------------- one transducer: one exchange a tick

void PollSession::sendPollRequest()
{
    // Remembered so that the tick judges the reply against the transducer that was asked, even if
    // the list has changed by then.
    singleInFlight_ = transducers_.front();
    LineTransducer& transducer = *singleInFlight_;
    const Bytes frame = transducer.readings().pollRequest(transducer.address(), line_.rtuMode());
    // Counted even when the port is closed: the next tick still judges this exchange, so requests
    // and replies stay paired.
    countRequest(transducer);
    if (!line_.isOpen())
        return;
    line_.send(frame);
    watch_.expect(frame.size(), transducer.readings().replyLength(line_.rtuMode()), line_.characterTime(),
                  line_.rtuMode());
    if (recordingFrames())
        emit frameRecorded(requestRecordTo(transducer, frame));
}

void PollSession::onPollTick()
{
    // Deliberate: a tick that fires inside the modal loop of this tick's own message box would
    // find no request in flight (the next one goes out after the box) and stop polling as if the
    // transducer were silent; it is skipped.
    if (state_ == State::Stopped || inOwnBox_)
        return;
    const QScopedValueRollback<bool> ticking(ticking_, true);
    // The next deadline is settled before any judging or logging, so the time those take does not
    // shift the grid.
    schedule_.tickFired(clock_.steadyNow());
    if (!turn_.empty()) {
        // The turn before is still going (its exchanges ran to their deadlines): the next one
        // follows it at once rather than two requests sharing the wire.
        turnDue_ = true;
        armPollTimer();
        return;
    }
    // startTurn clears singleInFlight_, so after removals have left one transducer, the first tick
    // has no request of its own to judge and simply sends one.
    if (!singleInFlight_) {
        emit tickStarting();
        continuePolling();
        return;
    }
    const std::shared_ptr<LineTransducer> transducer = std::exchange(singleInFlight_, nullptr);
    const ReplyWatch::Exchange exchange = watch_.take();
    const bool rtu = line_.rtuMode();
    JudgedReply judged =
        judgeReply(exchange.bytes, rtu, transducer->address(), transducer->readings().replyLength(rtu));
    if (recordingFrames())
        emit frameRecorded(replyRecord(exchange.bytes, judged.verdict, rtu, clock_.localNow().toMSecsSinceEpoch()));
    emit tickStarting();
    // NoConfig replaces the verdict and is left out of the statistics. It also stops polling when
    // stopOnFailure_ is off, unlike the other failures.
    if (transducer->readings().configName().isEmpty())
        judged.judgement = ReplyJudgement{ReplyStatus::NoConfig, 0};
    else
        countReply(*transducer, judged, exchange.responseTime);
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
    takeGoodReply(*transducer, judged.replyData);
    continuePolling();
}

void PollSession::takeGoodReply(LineTransducer& transducer, const Bytes& replyData)
{
    RunLog& log = transducer.log();
    if (log.isDue()) {
        log.setAddressInName(severalOnLine() ? std::optional(transducer.address()) : std::nullopt);
        // A log that cannot be created is reported here, and polling goes on without it.
        inOwnBox_ = true;
        if (!log.open(transducer.readings().paramPresent()))
            emit logFailed(log.path());
        inOwnBox_ = false;
    }
    ++replyCount_;
    MonitorReadings& readings = transducer.readings();
    // The reply is decoded before the row is written and the signals go out, since all of them
    // read the values it leaves behind.
    readings.takeReply(replyData);
    log.writeRow(readings.paramPresent(), readings.values(), readings.physicalUnits());
    if (&transducer == &shown())
        emit valuesUpdated();
    // A transducer removed or replaced since its request is no longer in the list and has no index
    // to announce.
    if (const auto index = indexOf(transducer))
        emit transducerReplied(*index);
    // A Reading carries the value texts and a clock time, so it is put together only when
    // something is connected to the signal.
    static const QMetaMethod reading = QMetaMethod::fromSignal(&PollSession::readingTaken);
    if (isSignalConnected(reading))
        emit readingTaken(Reading{clock_.localNow().toMSecsSinceEpoch(), readings.values().valueTexts,
                                  readings.physicalUnits(), transducer.address()});
}

void PollSession::continuePolling()
{
    // A listener may have stopped polling on what it was told.
    if (state_ != State::Polling)
        return;
    // With several transducers the limit counts turns, and a turn's end applies it.
    if (pollLimit_ != 0 && turnsJudged_ == 0 && statistics_.judged() >= pollLimit_) {
        // A limit of 0 means none. With a limit of 10, the run stops here once ten replies have
        // been judged, before another request goes out.
        stopPolling();
        return;
    }
    // With stopOnFailure_ on, a lost device ends the run through its failed reply, so waiting for
    // the port belongs to the other mode only.
    if (!stopOnFailure_ && line_.hungUp()) {
        pollTimer_.stop();
        setState(State::WaitingForPort);
        line_.startReopening();
        return;
    }
    sendTickRequests();
    // A period changed while polling starts a new grid from this request.
    if (schedule_.period() != std::chrono::milliseconds(pollPeriod_))
        startSchedule();
    else
        armPollTimer();
    emit countersChanged();
}

void PollSession::sendTickRequests()
{
    if (severalOnLine()) {
        startTurn();
        return;
    }
    sendPollRequest();
    ++requestCount_;
}

void PollSession::onPortRestored()
{
    if (state_ != State::WaitingForPort)
        return;
    setState(State::Polling);
    (void)watch_.take();
    sendTickRequests();
    // The old grid lies in the past after the wait. A new one starts from this request, so the
    // outage does not count as skipped slots.
    startSchedule();
    emit countersChanged();
}

// ---------------------------------------------------------------- several transducers: a turn a tick

void PollSession::startTurn()
{
    singleInFlight_.reset();
    // A copy of the list: adding, replacing or removing transducers affects the next turn only,
    // and turnIndex_ stays valid throughout this one.
    turn_ = transducers_;
    turnIndex_ = 0;
    sendTurnRequest();
}

void PollSession::sendTurnRequest()
{
    LineTransducer& transducer = *turn_[turnIndex_];
    // Anything still arriving from the exchange before is not this transducer's reply.
    (void)watch_.take();
    const bool rtu = line_.rtuMode();
    const Bytes frame = transducer.readings().pollRequest(transducer.address(), rtu);
    countRequest(transducer);
    ++requestCount_;
    // Set even if the port turns out to be closed: the exchange timer then judges the empty
    // exchange and the turn moves on instead of hanging.
    awaitingReply_ = true;
    // The transducer's own minimum period less the silent interval before the next request:
    // a turn of exchanges that all run to their deadlines still fits the line's period.
    const auto now = clock_.steadyNow();
    const std::chrono::microseconds allowed = std::chrono::milliseconds(transducer.readings().minPollPeriod());
    // With a minimum of 100 ms and characters of 1 ms, the silent interval is 3.5 ms and the reply
    // has 96.5 ms. Half the minimum is the floor: a minimum of 6 ms gives 3 ms, not 2.5.
    exchangeTimer_.startAt(now + std::max(allowed - silentInterval(), allowed / 2));
    if (!line_.isOpen())
        return;
    line_.send(frame);
    watch_.expect(frame.size(), transducer.readings().replyLength(rtu), line_.characterTime(), rtu);
    if (recordingFrames())
        emit frameRecorded(requestRecordTo(transducer, frame));
}

// One timer serves two waits: while awaitingReply_ is set it marks the reply's deadline, otherwise
// the end of the silent interval before the next request.
void PollSession::onExchangeTimer()
{
    if (turn_.empty())
        return;
    if (awaitingReply_)
        judgeTurnExchange();
    else
        sendTurnRequest();
}

void PollSession::judgeTurnExchange()
{
    // A complete reply and the deadline both lead here. Stopping the timer and clearing the flag
    // first keeps the second of them from judging the same exchange again.
    exchangeTimer_.stop();
    awaitingReply_ = false;
    const std::shared_ptr<LineTransducer> transducer = turn_[turnIndex_];
    const ReplyWatch::Exchange exchange = watch_.take();
    const bool rtu = line_.rtuMode();
    const JudgedReply judged =
        judgeReply(exchange.bytes, rtu, transducer->address(), transducer->readings().replyLength(rtu));
    if (recordingFrames())
        emit frameRecorded(replyRecord(exchange.bytes, judged.verdict, rtu, clock_.localNow().toMSecsSinceEpoch()));
    countReply(*transducer, judged, exchange.responseTime);
    if (judged.judgement.ok()) {
        takeGoodReply(*transducer, judged.replyData);
    } else if (const auto index = indexOf(*transducer)) {
        // A failure here does not end the turn: it is announced, and the next transducer is asked
        // as usual.
        emit transducerFailed(*index, judged.judgement);
    }
    emit countersChanged();
    if (state_ != State::Polling)
        return;  // a listener stopped polling
    if (line_.hungUp()) {
        endTurnOnLostPort(judged.judgement);
        return;
    }
    if (++turnIndex_ < turn_.size())
        exchangeTimer_.startAt(clock_.steadyNow() + silentInterval());
    else
        endTurn();
}

void PollSession::endTurn()
{
    turn_.clear();
    ++turnsJudged_;
    emit turnEnded();
    if (pollLimit_ != 0 && turnsJudged_ >= pollLimit_) {
        stopPolling();
        return;
    }
    // A tick that fell during the turn left turnDue_ set, and the overdue turn starts now, once.
    // Otherwise the poll timer is already armed and its tick starts the next turn.
    if (std::exchange(turnDue_, false)) {
        emit tickStarting();
        continuePolling();
    }
}

void PollSession::endTurnOnLostPort(const ReplyJudgement& judgement)
{
    // The rest of the turn is dropped. When the port returns, onPortRestored begins a whole new
    // turn from the first transducer.
    turn_.clear();
    if (stopOnFailure_) {
        stopPolling();
        emit replyFailed(judgement);
        return;
    }
    pollTimer_.stop();
    setState(State::WaitingForPort);
    line_.startReopening();
}

// Multiplying before dividing keeps the half in whole microseconds: 1000 gives 3500, where 7 / 2
// on its own would be 3. Line settings that did not parse give zero.
std::chrono::microseconds PollSession::silentInterval() const
{
    // Three and a half characters: what tells one frame from the next on a Modbus line.
    return line_.characterTime() * 7 / 2;
}

// Compares the objects themselves, not their addresses on the line, so a replacement that took
// over the same address is not mistaken for the old transducer.
std::optional<std::size_t> PollSession::indexOf(const LineTransducer& transducer) const
{
    for (std::size_t i = 0; i < transducers_.size(); ++i)
        if (transducers_[i].get() == &transducer)
            return i;
    return std::nullopt;
}

// ---------------------------------------------------------------- counting and recording

void PollSession::countRequest(LineTransducer& transducer)
{
    statistics_.countRequest();
    transducer.countRequest();
    emit statisticsChanged();
}

void PollSession::countReply(LineTransducer& transducer, const JudgedReply& judged,
                             std::optional<std::chrono::microseconds> responseTime)
{
    statistics_.countReply(judged.verdict);
    // The line's statistics take a response time only from replies counted as Good, while the
    // transducer's own count is handed the time whatever the verdict.
    if (countedAs(judged.verdict.kind) == ReplyCount::Good && responseTime)
        statistics_.addResponseTime(*responseTime);
    transducer.countReply(judged.verdict, judged.judgement, responseTime);
    emit statisticsChanged();
}

FrameRecord PollSession::requestRecordTo(const LineTransducer& transducer, const Bytes& frame) const
{
    FrameRecord record = requestRecord(frame, line_.rtuMode(), clock_.localNow().toMSecsSinceEpoch());
    record.address = transducer.address();
    return record;
}

// Lets the callers skip building frame records when nothing is connected. The signal's meta-method
// is looked up once and kept.
bool PollSession::recordingFrames() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&PollSession::frameRecorded);
    return isSignalConnected(signal);
}

// ---------------------------------------------------------------- the ticks' grid

void PollSession::startSchedule()
{
    // Periods above 0x7FFFFFFF ms are cut to that value before the grid is built.
    schedule_.start(clock_.steadyNow(), std::chrono::milliseconds(std::min<unsigned>(pollPeriod_, 0x7FFFFFFF)));
    armPollTimer();
}

// The timer gets the absolute deadline rather than an interval, so one late tick does not push
// back the ones after it.
void PollSession::armPollTimer()
{
    pollTimer_.startAt(schedule_.deadline());
}
