#pragma once

#include "DeadlineTimer.h"
#include "LineStatistics.h"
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
#include <optional>

class Clock;

// The monitor at work, without its window. Its parts: the line (port, settings, address), the
// reply watch, the readings (plan, values, texts), the timed recording and the run's log. The
// session itself keeps what ties them together: its state, the ticks' schedule and their timer,
// the poll limit and what a failed reply does, the judgement of each reply, the counters and the
// line's statistics. The window shows what it holds and answers its signals; tests drive it
// through its operations and its clock (and PollSessionSeam for the timers).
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
    MonitorReadings& readings() { return readings_; }
    const MonitorReadings& readings() const { return readings_; }
    TimedRecording& recording() { return recording_; }
    RunLog& log() { return log_; }

    // A configuration file: a complete one gives the plan, the address and the line settings.
    MonitorReadings::ConfigLoadResult loadConfigFile(const QString& fileName, const QString& path);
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
    // Polling stops by itself once this many replies have been judged; 0 for no limit.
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
    // The values of a good reply are ready to be shown.
    void valuesUpdated();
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
    void countRequest();
    void countReply(const ReplyVerdict& verdict, std::optional<std::chrono::microseconds> responseTime);
    bool recordingFrames() const;
    // A good reply: the log opened if due, the values taken and written.
    void takeGoodReply(const Bytes& replyData);
    // Ends the tick after a good reply or a counted failure: the limit, the port, the next request.
    void continuePolling();
    void onPortRestored();
    void updateMinPollPeriod();
    // A new grid of ticks from now (the request has just gone out), and the timer aimed at it.
    void startSchedule();
    void armPollTimer();

    Clock& clock_;
    PollLine line_;
    ReplyWatch watch_;
    MonitorReadings readings_;
    TimedRecording recording_;
    RunLog log_;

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
};
