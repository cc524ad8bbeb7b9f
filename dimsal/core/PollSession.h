#pragma once

#include "DeadlineTimer.h"
#include "LineStatistics.h"
#include "LineScan.h"
#include "LineTransducer.h"
#include "ModbusMaster.h"
#include "MonitorReadings.h"
#include "PollLine.h"
#include "PollSchedule.h"
#include "ReplyWatch.h"
#include "RunLog.h"
#include "TimedRecording.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class Clock;

// The monitor at work, without its window. Its parts: the line (port, settings), the reply watch,
// the transducers on the line (each its readings, address, log and statistics) and the timed
// recording. The session itself keeps what ties them together: its state, the ticks' schedule and
// their timer, the poll limit and what a failed reply does, the judgement of each reply, the
// counters and the line's statistics. The window shows what it holds and answers its signals;
// tests drive it through its operations and its clock (and PollSessionSeam for the timers).
//
// One transducer is polled one exchange per tick, its reply judged at the next tick. Several are
// polled in turns, one turn per tick: each exchange is judged as soon as its reply is whole (or at
// its deadline), and the next transducer's request follows after the line's silent interval.
class PollSession : public QObject {
    Q_OBJECT

public:
    enum class State {
        Stopped,
        Polling,
        // Not stopping on failures, the port's device went away: it is reopened every second.
        WaitingForPort,
    };
    enum class StartRefusal { NoConfig, PeriodTooShort, BadRecordTime };
    static constexpr unsigned kOpeningPollPeriod = 500;

    // What a person can type into the monitor's window.
    struct Typed {
        bool saveLog = false;
        bool physicalUnits = false;
        unsigned pollPeriod = kOpeningPollPeriod;
        QString recordTime;
        bool recordTimed = false;
    };

    // The values of one good reply as shown, and when it was taken.
    struct Reading {
        qint64 timeMs = 0;  // local time, ms since the epoch
        std::array<QString, kValueBoxCount> texts;
        bool physical = false;
        std::uint8_t address = 0;  // of the transducer that gave them
    };
    enum class AddOutcome { Added, CannotOpen, Incomplete, Conflict };
    struct AddResult {
        AddOutcome outcome = AddOutcome::Added;
        QString incompleteField;  // Incomplete
        LineConflict conflict;    // Conflict
    };

    explicit PollSession(Clock& clock, QObject* parent = nullptr);
    ~PollSession() override;

    // The state the monitor opens with, on the first port of COM1..COM8 that opens (or
    // `portName`: a COM name or a device path); the log folder is made.
    void begin(const QString& portName = QString());
    // The clock the session times its replies and log rows by (the views' too).
    Clock& clock() const { return clock_; }

    PollLine& line() { return line_; }
    const PollLine& line() const { return line_; }
    // The readings, address and log of the transducer the window shows.
    MonitorReadings& readings() { return shown().readings(); }
    const MonitorReadings& readings() const { return shown().readings(); }
    TimedRecording& recording() { return recording_; }
    RunLog& log() { return shown().log(); }
    const RunLog& log() const { return shown().log(); }
    std::uint8_t slaveAddress() const { return shown().address(); }
    void setSlaveAddress(std::uint8_t address) { shown().setAddress(address); }

    // A configuration file for the transducer shown: a complete one gives the plan, the address
    // and the line settings.
    MonitorReadings::ConfigLoadResult loadConfigFile(const QString& fileName, const QString& path);

    // ---- the transducers on the line, in the order they were added; never none
    std::size_t transducerCount() const { return transducers_.size(); }
    LineTransducer& transducer(std::size_t index) { return *transducers_.at(index); }
    const LineTransducer& transducer(std::size_t index) const { return *transducers_.at(index); }
    // A transducer joins the line from its file, unless the file names other line settings or a
    // framing than the line runs, or an address already on it. While the line has no
    // configuration, the file becomes the first transducer's. Takes effect at the next turn.
    AddResult addTransducer(const QString& fileName, const QString& path);
    // Another file for the transducer shown, under the same rule as a transducer that joins (its
    // own settings and address do not count against it).
    AddResult replaceShownTransducer(const QString& fileName, const QString& path);
    // Leaves the line at the next turn; the last one stays.
    void removeTransducer(std::size_t index);
    std::size_t shownIndex() const { return shown_; }
    void showTransducer(std::size_t index);
    // Failed turns in a row after which a transducer counts as not answering (0: never).
    void setSilentTurns(unsigned turns) { silentTurns_ = turns; }
    unsigned silentTurns() const { return silentTurns_; }
    // The line's shortest period: the sum of its transducers' (one transducer: its own).
    unsigned minPollPeriod() const;

    // ---- finding the transducers on the line: the scan works the line's own port, so only while
    // polling is stopped, and puts the line's settings back when it ends. The caller connects to
    // the scan and starts it. None while polling, or with no port open.
    LineScan* prepareScan(const LineScan::Plan& plan);
    void cancelScan();
    bool isScanning() const { return scan_ && scan_->isRunning(); }
    // After every attempt to load a file, a cancelled one too: the parameters present and the
    // minimum period follow the plan in effect.
    void settlePlan();

    Typed typed() const;
    // What a person typed, taken at a start, at each tick and whenever the window saves its form.
    void takeTyped(const Typed& typed);
    // Raised to the minimum whenever the minimum moves; a start refuses a period below it.
    void setPollPeriod(unsigned ms) { pollPeriod_ = ms; }
    unsigned pollPeriod() const { return pollPeriod_; }
    // false: a failed reply is counted and reported, and polling goes on; a port whose device
    // went away is then reopened every second until it is back.
    void setStopOnFailure(bool stop) { stopOnFailure_ = stop; }
    // Polling stops by itself once this many replies (with several transducers: turns) have been
    // judged; 0 for no limit.
    void setPollLimit(unsigned polls) { pollLimit_ = polls; }

    void startPolling();
    void stopPolling();
    State state() const { return state_; }
    bool isRunning() const { return state_ != State::Stopped; }
    // A poll tick is being handled: what it emits comes from the line, not from a person.
    bool isTicking() const { return ticking_; }
    unsigned replyCount() const { return replyCount_; }
    unsigned requestCount() const { return requestCount_; }
    // The line over the current (or last) run: reset at every start.
    const LineStatistics& statistics() const { return statistics_; }
    // From the start of the run to now, or to its stop.
    std::chrono::steady_clock::duration runDuration() const;

signals:
    void stateChanged(PollSession::State state);
    void startRefused(PollSession::StartRefusal why);
    // A tick has a reply to judge and is about to use what a person typed: the window hands it
    // over now.
    void tickStarting();
    // The values of a good reply of the transducer shown are ready to be shown.
    void valuesUpdated();
    // A good reply of the transducer at `index` has been taken (every transducer's).
    void transducerReplied(std::size_t index);
    // With several transducers: an exchange with the one at `index` failed; the line goes on.
    void transducerFailed(std::size_t index, const ReplyJudgement& judgement);
    // Transducers joined or left the line, or the one shown changed.
    void transducersChanged();
    // A turn of the line (several transducers) has been judged to its end.
    void turnEnded();
    // The same reply's values as they stand at this moment, for a view that keeps every one (the
    // trend): a window on another thread may take valuesUpdated after later replies. Emitted only
    // while something listens.
    void readingTaken(const PollSession::Reading& reading);
    // The reply and request counters changed.
    void countersChanged();
    // A reply failed; when failures stop polling, it has already stopped.
    void replyFailed(const ReplyJudgement& judgement);
    // The log of this run could not be created at `path`; polling goes on without it.
    void logFailed(const QString& path);
    // A timed recording reached its end; polling has stopped.
    void recordingEnded();
    // The minimum period (and perhaps the period) changed with the plan, the baud rate or the mode.
    void minPollPeriodChanged();
    // A request was counted, a reply judged and counted, or a run started afresh.
    void statisticsChanged();
    // A frame went out or a reply was judged; emitted only while something listens (the traffic
    // view), so the poll cycle builds no record otherwise.
    void frameRecorded(const FrameRecord& frame);

private:
    friend class PollSessionSeam;
    void setState(State state);
    void onPollTick();
    void sendPollRequest();
    void countRequest(LineTransducer& transducer);
    // Into the line's statistics and the transducer's.
    void countReply(LineTransducer& transducer, const JudgedReply& judged,
                    std::optional<std::chrono::microseconds> responseTime);
    bool recordingFrames() const;
    // A request's record, with the address it asks (the traffic view shows it for a line of several).
    FrameRecord requestRecordTo(const LineTransducer& transducer, const Bytes& frame) const;
    // A good reply: the log opened if due, the values taken and written.
    void takeGoodReply(LineTransducer& transducer, const Bytes& replyData);
    // Ends the tick after a good reply or a counted failure: the limit, the port, the next request.
    void continuePolling();
    // The request (or with several transducers, the turn) a tick sends.
    void sendTickRequests();
    // A transducer read from its file, if the line's rule lets it join (taking the place of the
    // one at `replacing`); none, with `refusal` saying why, otherwise.
    std::shared_ptr<LineTransducer> transducerFromFile(const QString& fileName, const QString& path,
                                                       std::optional<std::size_t> replacing, AddResult& refusal);
    LineTransducer& shown() { return *transducers_[shown_]; }
    const LineTransducer& shown() const { return *transducers_[shown_]; }
    bool severalOnLine() const { return transducers_.size() > 1; }
    void startRunOfTransducers();
    // ---- a turn of several transducers
    void startTurn();
    void sendTurnRequest();
    void judgeTurnExchange();
    void onExchangeTimer();
    void endTurn();
    // A hung-up port ends the turn as a failed reply ends a single transducer's tick.
    void endTurnOnLostPort(const ReplyJudgement& judgement);
    std::chrono::microseconds silentInterval() const;
    std::optional<std::size_t> indexOf(const LineTransducer& transducer) const;
    void onPortRestored();
    void updateMinPollPeriod();
    // A new grid of ticks from now (the request has just gone out), and the timer aimed at it.
    void startSchedule();
    void armPollTimer();

    Clock& clock_;
    PollLine line_;
    ReplyWatch watch_;
    // Shared with a turn in progress, so that one removed meanwhile finishes its exchange.
    std::vector<std::shared_ptr<LineTransducer>> transducers_;
    std::size_t shown_ = 0;
    unsigned silentTurns_ = LineTransducer::kDefaultSilentTurns;
    TimedRecording recording_;

    State state_ = State::Stopped;
    bool inOwnBox_ = false;  // onPollTick is waiting for its own message box
    bool ticking_ = false;   // inside onPollTick
    unsigned pollPeriod_ = kOpeningPollPeriod;
    bool stopOnFailure_ = true;
    unsigned pollLimit_ = 0;
    unsigned replyCount_ = 0;
    unsigned requestCount_ = 0;

    LineStatistics statistics_;
    std::chrono::steady_clock::time_point runStart_{};
    std::optional<std::chrono::steady_clock::time_point> runEnd_;

    PollSchedule schedule_;
    DeadlineTimer pollTimer_;

    // One transducer: the one whose request went out at the last tick, judged at the next.
    std::shared_ptr<LineTransducer> singleInFlight_;
    // The turn in progress: the transducers it polls, which one's exchange is on the line, and
    // whether its reply is awaited (else the silent interval before the next request runs).
    std::vector<std::shared_ptr<LineTransducer>> turn_;
    std::size_t turnIndex_ = 0;
    bool awaitingReply_ = false;
    // A tick came while the turn was still going: the next turn follows it at once.
    bool turnDue_ = false;
    unsigned turnsJudged_ = 0;
    DeadlineTimer exchangeTimer_;

    std::unique_ptr<LineScan> scan_;
};
