#pragma once

#include "Bytes.h"
#include "LineStatistics.h"
#include "LineSettings.h"
#include "MeasurementLog.h"
#include "ModbusMaster.h"
#include "PollPlan.h"
#include "DeadlineTimer.h"
#include "PollSchedule.h"
#include "PortSelector.h"
#include "SerialPort.h"
#include "Values.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class Clock;
class QSocketNotifier;

// The monitor at work, without its window: the port and the line, the poll plan of the loaded
// configuration, the poll and duration timers, the values of the last good reply, the counters,
// the timed recording and the measurement log. The window shows what it holds and answers its
// signals (message boxes, controls); tests drive it directly and fire its handlers themselves.
class PollSession : public QObject {
    Q_OBJECT

public:
    static inline const QString kNoPort = QStringLiteral("НЕТ");

    // The four line settings as a person picks them; joined with commas they are the settings
    // text parseSettingsText reads.
    struct LinkTexts {
        QString baud = QStringLiteral("9600");
        QString parity = QStringLiteral("НЕТ");
        QString dataBits = QStringLiteral("7");
        QString stopBits = QStringLiteral("2");

        QString settingsText() const { return baud + ',' + parity + ',' + dataBits + ',' + stopBits; }
    };
    enum class LineSetting { Parity, StopBits, Baud };

    // What the window's form shows and what a person types into it, as one value: the window's
    // data exchange runs on a copy (form()), and its save hands the copy back (takeForm()).
    struct Form {
        std::array<QString, kValueBoxCount> valueTexts;
        std::array<QString, 5> spareTexts;
        std::array<QString, 3> powerFactorTexts;
        QString positiveSequenceText;
        QString negativeSequenceText;
        unsigned replyCount = 0;
        unsigned requestCount = 0;
        bool saveLog = false;
        bool physicalUnits = false;
        unsigned pollPeriod = 500;
        unsigned minPollPeriod = 0;
        QString recordTime;
        bool recordTimed = false;
        QString remainingTime;
    };

    enum class StartRefusal { NoConfig, PeriodTooShort, BadRecordTime };

    enum class ConfigLoad { Loaded, CannotOpen, Incomplete };
    struct ConfigLoadResult {
        ConfigLoad outcome = ConfigLoad::Loaded;
        QString incompleteField;  // Incomplete: the field reading stopped at
    };

    explicit PollSession(Clock& clock, QObject* parent = nullptr);
    ~PollSession() override;

    // ---- start-up: the state the monitor opens with, the first port of COM1..COM8 that opens
    // (or `portName`: a COM name or a device path), ASCII 9600 7N2 to address 1, the log folder
    // made.
    void begin(const QString& portName = QString());

    // The clock the session times its replies and log rows by (the views' too).
    Clock& clock() const { return clock_; }

    // ---- port and line
    QString chosenPort() const;
    QString openPort() const;
    bool isPortOpen() const { return port_.isOpen(); }
    // errno of the last failed open of `portName` (0: it opened, or was never tried).
    int portOpenError(const QString& portName) const { return ports_.lastOpenError(portName.toStdString()); }
    // The device behind a port name and why its last open failed.
    QString portToolTip(const QString& portName) const;
    // A person picked a port (see PortSelector::switchTo).
    void switchPort(const QString& portName);
    // Ignored while no port is chosen; the baud rate also moves the minimum period.
    void changeLineSetting(LineSetting which, const QString& text);
    // The link settings byte of a transducer: baud, parity, stop bits, framing (and data bits).
    void applyLinkSettings(std::uint8_t settings);
    // ASCII (7 data bits) or RTU (8): the line and the minimum period follow.
    void setRtuMode(bool rtu);
    void setSlaveAddress(std::uint8_t address) { slaveAddress_ = address; }
    const LinkTexts& linkTexts() const { return linkTexts_; }
    bool rtuMode() const { return rtuMode_; }
    std::uint8_t slaveAddress() const { return slaveAddress_; }

    // ---- configuration
    // Reads a configuration file: `fileName` is the name shown, `path` where it is. Only a
    // complete file changes the plan, the address and the line.
    ConfigLoadResult loadConfigFile(const QString& fileName, const QString& path);
    // After every attempt to load a file, a cancelled one too: the parameters present and the
    // minimum period follow the plan in effect.
    void settlePlan();
    const QString& configName() const { return configName_; }
    const PollPlan& plan() const { return plan_; }
    const ParamPresent& paramPresent() const { return paramPresent_; }

    // ---- values
    void setPhysicalUnits(bool physical) { physicalUnits_ = physical; }
    void setNominalVoltage(double volts);
    void setNominalCurrent(double amperes);
    const ConversionFactors& factors() const { return factors_; }
    const MonitorValues& values() const { return values_; }
    // The three steps a good reply goes through (public for the benchmarks).
    void decodeValues(const Bytes& replyData);
    void computeDerived();
    void refreshDisplay();

    // ---- poll cycle; the handlers are public so that tests and the harness can fire them
    // What the window's form sets, for callers without one. A start refuses a period below the
    // minimum, as the window's does; `recordTime` is "hh : mm : ss".
    void setPollPeriod(unsigned ms) { pollPeriod_ = ms; }
    void setRecordTime(const QString& recordTime, bool timed);
    void setSaveLog(bool save) { saveLog_ = save; }
    // The log goes to this file instead of a new one named by the time in logFolder(); empty
    // for the folder.
    void setLogFile(const QString& path) { logFile_ = path; }
    // false: a failed reply is counted and reported, and polling goes on; a port whose device
    // went away is then reopened every second until it is back (portLost, portRestored).
    void setStopOnFailure(bool stop) { stopOnFailure_ = stop; }
    // Polling stops by itself once this many replies have been judged; 0 for no limit.
    void setPollLimit(unsigned polls) { pollLimit_ = polls; }
    void startPolling();
    void stopPolling();
    void onPollTick();
    void onDurationTick();
    void sendPollRequest();
    void updateMinPollPeriod();
    bool isRunning() const { return running_; }
    unsigned replyCount() const { return replyCount_; }
    unsigned requestCount() const { return requestCount_; }
    unsigned pollPeriod() const { return pollPeriod_; }
    unsigned minPollPeriod() const { return minPollPeriod_; }
    bool recordTimed() const { return recordTimed_; }
    bool physicalUnits() const { return physicalUnits_; }
    bool saveLog() const { return saveLog_; }
    const QString& remainingTime() const { return remainingTime_; }
    const DeadlineTimer& pollTimer() const { return pollTimer_; }
    // When the next tick is due (the poll timer is aimed at it).
    PollSchedule::Time tickDeadline() const { return schedule_.deadline(); }
    const PollSchedule& schedule() const { return schedule_; }
    // The poll harness puts a timing wrapper between the timer and onPollTick.
    DeadlineTimer& pollTimer() { return pollTimer_; }
    const QTimer& durationTimer() const { return durationTimer_; }
    // The line over the current (or last) run: reset at every start.
    const LineStatistics& statistics() const { return statistics_; }
    // From the start of the run to now, or to its stop.
    std::chrono::steady_clock::duration runDuration() const;
    // The port's device went away and is being reopened.
    bool isReopening() const { return reopenTimer_.isActive(); }
    // A poll tick is being handled: what it emits comes from the line, not from a person.
    bool isTicking() const { return ticking_; }
    // Bytes arrived on the port since the last request (the harness and tests call it in place
    // of the event loop's notifier).
    void onBytesArrived();
    void onReopenTick();

    // ---- measurement log in $HOME/PlorinTXT
    static QString logFolder();
    void openLog();
    void writeLogRow();
    void closeLog();
    bool isLogOpen() const { return log_.isOpen(); }

    // ---- the window's copy
    Form form() const;
    void takeForm(const Form& form);

signals:
    // A tick has a reply to judge and is about to use what a person typed: the window takes its
    // typed fields now (its save).
    void tickStarting();
    // The values of a good reply are ready to be shown (the window's load).
    void valuesUpdated();
    // The counters changed at a start or a tick (the window's load).
    void countersChanged();
    // Emitted at every start and every stop (a stop while stopped too): the window's controls
    // follow `running`.
    void pollingChanged(bool running);
    void startRefused(PollSession::StartRefusal why);
    // A reply failed; polling has already stopped.
    void replyFailed(const ReplyJudgement& judgement);
    // The log of this run could not be created at `path`; polling goes on without it.
    void logFailed(const QString& path);
    // A timed recording goes on: the time left.
    void remainingTimeChanged(const QString& remaining);
    // A timed recording reached its end; polling has stopped (the window's load).
    void recordingEnded();
    // The minimum period (and perhaps the period) changed with the plan, the baud rate or the mode.
    void minPollPeriodChanged();
    // A reply was judged and counted.
    void statisticsChanged();
    // Not stopping on failures: the device of `portName` went away; reopening every second.
    void portLost(const QString& portName);
    // ... and it is back; polling goes on.
    void portRestored();
    // A frame went out or a reply was judged; emitted only while something listens (the traffic
    // view), so the poll cycle builds no record otherwise.
    void frameRecorded(const FrameRecord& frame);

private:
    // A new grid of ticks from now (the request has just gone out), and the timer aimed at it.
    void startSchedule();
    void armPollTimer();
    // What arrived since the last request plus what the port holds now, at most
    // kReceiveBufferSize bytes; the arrival record starts afresh.
    Bytes takeReceived();
    void watchArrivals();
    // The wire time of the request and a good reply has passed since the request went out.
    void onQuietOver();
    void forgetArrivals();
    void countReply(const ReplyJudgement& judgement, std::size_t receivedBytes);
    bool recordingFrames() const;
    void recordReply(const Bytes& received, const ReplyJudgement& judgement, const ReplyDetail& detail);
    // Ends the tick after a good reply or a counted failure: the limit, the port, the next request.
    void continuePolling();
    void startReopening();
    void setLinkTexts(const LinkTexts& texts);
    // The line as the link texts describe it.
    void configurePort();

    Clock& clock_;
    SerialPort port_;
    PortSelector ports_;
    LinkTexts linkTexts_;
    // linkTexts_ parsed when they change; none for a text no line can take.
    std::optional<LineSettings> lineSettings_;
    bool rtuMode_ = false;
    std::uint8_t slaveAddress_ = 1;

    QString configName_;
    PollPlan plan_;
    ParamPresent paramPresent_ = allParamsPresent();

    MonitorValues values_;
    ConversionFactors factors_;
    bool physicalUnits_ = false;

    bool running_ = false;
    bool inPollTick_ = false;  // onPollTick is waiting for its own message box
    bool ticking_ = false;     // inside onPollTick
    bool firstReplyPending_ = true;
    unsigned pollPeriod_ = 500;
    unsigned minPollPeriod_ = 0;
    unsigned replyCount_ = 0;
    unsigned requestCount_ = 0;
    bool recordTimed_ = false;
    QString recordTime_ = QStringLiteral("00 : 00 : 15");
    QString remainingTime_ = QStringLiteral("00 : 00 : 00");
    QDateTime recordStart_;
    QDateTime recordEnd_;  // absolute: start (whole seconds) + the duration

    bool saveLog_ = false;
    QString logFile_;
    MeasurementLog log_;

    bool stopOnFailure_ = true;
    unsigned pollLimit_ = 0;

    using SteadyTime = std::chrono::steady_clock::time_point;
    LineStatistics statistics_;
    SteadyTime runStart_{};
    std::optional<SteadyTime> runEnd_;
    // When the last request will have left the wire, and when the last reply byte came.
    std::optional<SteadyTime> requestEnd_;
    std::optional<SteadyTime> lastArrival_;
    Bytes arrived_;
    std::unique_ptr<QSocketNotifier> arrivalWatch_;
    DeadlineTimer arrivalWatchDelay_;
    std::chrono::microseconds charTime_{0};  // one character on the line, for the arrival watch

    PollSchedule schedule_;
    DeadlineTimer pollTimer_;
    QTimer durationTimer_;
    QTimer reopenTimer_;
};
