#pragma once

#include "MqttPublisher.h"
#include "PollOptions.h"
#include "PollReport.h"
#include "PollSession.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <cstdio>
#include <vector>

class Clock;
class QSocketNotifier;

// One run of qzv-poll: sets the poll session up from the options (one transducer per file, all
// on one line), prints what it reports and ends the run (Ctrl+C and SIGTERM included) with the
// summary.
class PollRunner : public QObject {
    Q_OBJECT
public:
    enum ExitStatus { AllGood = 0, SomeFailed = 1, UsageOrFileError = 2 };

    PollRunner(const PollOptions& options, Clock& clock, std::FILE* out, std::FILE* err, bool liveTerminal);
    ~PollRunner() override;

    // Loads the configurations and opens the port; false (with the message on `err`) when either
    // fails. Then start() begins polling; the run ends with finished().
    bool prepare();
    void start();
    // Stops polling (a signal arrived): the log is closed and the summary printed.
    void interrupt();
    int exitStatus() const;

signals:
    void finished();

private:
    bool addTransducer(const QString& path);
    bool startPublishing();
    // The line as the broker's topics and line protocol's tag name it.
    QString lineName() const;
    // The median and longest time between ticks, as a summary line.
    QString tickIntervalText() const;
    bool severalOnLine() const { return session_.transducerCount() > 1; }
    void onTransducerReplied(std::size_t index);
    void onTransducerFailed(std::size_t index);
    // The columns of the rows: every parameter any transducer on the line polls.
    ParamPresent lineColumns() const;
    std::vector<TransducerLine> transducerLines() const;
    void onReplyFailed(const ReplyJudgement& judgement);
    void onStateChanged(PollSession::State state);
    void redrawLive();
    void finish();
    void print(std::FILE* stream, const QString& text);

    PollOptions options_;
    Clock& clock_;
    PollSession session_;
    std::FILE* out_;
    std::FILE* err_;
    bool liveTerminal_;
    bool headerWritten_ = false;
    int liveLines_ = 0;  // lines of the live view on the terminal, to redraw over
    bool finished_ = false;
    bool endedByFailure_ = false;
    bool refusedByBroker_ = false;
    bool brokerLeftMessages_ = false;  // the run ended with messages the broker never took
    std::unique_ptr<MqttPublisher> publisher_;
    std::vector<std::chrono::steady_clock::time_point> tickTimes_;
};

// SIGINT and SIGTERM end a run cleanly: they are turned into an event of the event loop, which
// calls `interrupt` (its notifier belongs to `owner`).
void interruptOnSignals(std::function<void()> interrupt, QObject* owner);
