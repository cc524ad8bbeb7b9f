/*
 * Drives one command-line polling run: prepare() loads the configurations and opens what is
 * needed, start() begins polling, and finish() closes the logs, prints the summary and emits
 * finished(). In between, the runner reacts to signals from session_ and its line. Data rows and
 * the live view go to out_, messages and the summary to err_, so piped data stays separate. Flags
 * for a failed reply, a broker's refusal and undelivered messages collect the outcome for
 * exitStatus(), which is settled only once finished() is emitted. A helper at the end turns SIGINT
 * and SIGTERM into an ordinary call from the event loop.
 */
#include "PollRunner.h"

#include "Clock.h"
#include "ComPorts.h"
#include "PollReport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// Only wires up the signals; files, port and broker wait for prepare(). Each connection has `this`
// as its context, so none outlives the runner.
PollRunner::PollRunner(const PollOptions& options, Clock& clock, std::FILE* out, std::FILE* err, bool liveTerminal)
    : options_(options), clock_(clock), session_(clock), out_(out), err_(err),
      // Line protocol is for a program to read, wherever it goes.
      liveTerminal_(liveTerminal && options.format != PollOptions::Format::Influx)
{
    // One steady time per tick, from which tickIntervalText() takes the differences at the end. A
    // steady clock keeps changes of the wall clock out of them.
    connect(&session_, &PollSession::tickStarting, this, [this] { tickTimes_.push_back(clock_.steadyNow()); });
    connect(&session_, &PollSession::transducerReplied, this, [this](std::size_t index) { onTransducerReplied(index); });
    connect(&session_, &PollSession::transducerFailed, this,
            [this](std::size_t index, const ReplyJudgement&) { onTransducerFailed(index); });
    // With several transducers this is the redraw that onTransducerReplied() leaves out, so the
    // view changes once a turn and not once a reply.
    connect(&session_, &PollSession::turnEnded, this, [this] {
        if (liveTerminal_ && !options_.quiet)
            redrawLive();
    });
    connect(&session_, &PollSession::replyFailed, this,
            [this](const ReplyJudgement& judgement) { onReplyFailed(judgement); });
    connect(&session_, &PollSession::stateChanged, this, [this](PollSession::State state) { onStateChanged(state); });
    connect(&session_, &PollSession::logFailed, this, [this](const QString& path) {
        print(err_, QStringLiteral("qzv-poll: Не могу создать файл, ") + path + u'\n');
    });
    connect(&session_.line(), &PollLine::portLost, this, [this](const QString& port) {
        print(err_, QStringLiteral("qzv-poll: %1 has gone; trying to reopen it every second\n").arg(port));
    });
    connect(&session_.line(), &PollLine::portRestored, this, [this] {
        print(err_, QStringLiteral("qzv-poll: %1 is back; polling goes on\n").arg(session_.line().chosenPort()));
    });
}

PollRunner::~PollRunner() = default;

namespace {

QString cannotOpenMessage(const QString& path)
{
    return QStringLiteral("qzv-poll: Не могу открыть файл %1\n").arg(path);
}

QString incompleteMessage(const QString& path, const QString& field)
{
    return QStringLiteral("qzv-poll: Файл конфигурации неполон или поврежден: %1: %2\n").arg(path, field);
}

// `error` decides: if it is not empty the password must not be used. An empty password with an
// empty error is a valid result, as from an empty file.
struct PasswordRead {
    QString password;
    QString error;
};

// The first line of a file only its owner may read: a password others could read is no secret.
PasswordRead readPasswordFile(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {{}, QStringLiteral("cannot read the password file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
    // Either read bit is enough to refuse: 0640 leaves 040 under the mask and 0644 leaves 044,
    // while 0600 leaves 0. The message prints the mode in octal, padded to four digits as chmod
    // shows it.
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0)
        return {{},
                QStringLiteral("the password file %1 may be read by others (mode %2); make it readable by its owner "
                               "only (chmod 600)")
                    .arg(path)
                    .arg(info.st_mode & 0777, 4, 8, QLatin1Char('0'))};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString())};
    // readLine() keeps the line ending, so LF and CR LF are both cut off. Blanks stay, as they may
    // belong to the password.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return {QString::fromUtf8(line), {}};
}

QString conflictText(const LineConflict& conflict)
{
    using Setting = LineConflict::Setting;
    // The texts "9600" and "19200" with "speed" give "speed 9600 in the file, 19200 on the line".
    // Passing all three to one arg() call keeps a % sign in a value from being taken for a place
    // marker.
    const auto differs = [&](const char* what) {
        return QStringLiteral("%1 %2 in the file, %3 on the line").arg(QLatin1StringView(what), conflict.fileText, conflict.lineText);
    };
    switch (conflict.setting) {
    case Setting::Baud:
        return differs("speed");
    case Setting::Parity:
        return differs("parity");
    case Setting::StopBits:
        return differs("stop bits");
    case Setting::Framing:
        return differs("framing");
    case Setting::Address:
        return QStringLiteral("address %1 is already polled").arg(conflict.fileText);
    case Setting::None:
        break;
    }
    return {};
}

}  // namespace

// Call once before start(), and start only if it returns true. A failure has been explained on
// err_ by then, so the caller need not add a message. At least one configuration path is required,
// since front() is taken unchecked.
bool PollRunner::prepare()
{
    // Set before the port is opened, because it limits how long that opening may wait.
    session_.line().port().setConnectTimeout(std::chrono::milliseconds(options_.connectTimeoutMs));
    // The files are judged first: a broken file is the same error on whatever port.
    session_.begin(options_.port);
    const QString& first = options_.configPaths.front();
    const MonitorReadings::ConfigLoadResult load = session_.loadConfigFile(QFileInfo(first).fileName(), first);
    switch (load.outcome) {
    case MonitorReadings::ConfigLoad::Loaded:
        break;
    case MonitorReadings::ConfigLoad::CannotOpen:
        print(err_, cannotOpenMessage(first));
        return false;
    case MonitorReadings::ConfigLoad::Incomplete:
        print(err_, incompleteMessage(first, load.incompleteField));
        return false;
    }
    // The remaining files join in the order given, and the first one that fails ends the
    // preparation.
    for (const QString& path : options_.configPaths.mid(1))
        if (!addTransducer(path))
            return false;
    if (session_.line().openPort() == PollLine::kNoPort) {
        print(err_,
              QStringLiteral("qzv-poll: cannot open %1: %2\n")
                  .arg(options_.port, QString::fromStdString(ComPorts::openErrorText(session_.line().portOpenError(options_.port)))));
        return false;
    }
    session_.settlePlan();

    // Read only after every file has been added and the plan settled, since the limit concerns the
    // whole line when several transducers share it.
    const unsigned minimum = session_.minPollPeriod();
    unsigned period = options_.periodMs.value_or(minimum);
    // A period that is too short is raised, not refused: 200 ms against a minimum of 500 prints
    // the notice and polls every 500. Without a given period the two are equal and nothing is
    // printed.
    if (period < minimum) {
        print(err_,
              QStringLiteral("qzv-poll: a period of %1 ms is below %2 minimum; polling every %3 ms\n")
                  .arg(period)
                  .arg(severalOnLine() ? QStringLiteral("the line's") : QStringLiteral("this configuration's"))
                  .arg(minimum));
        period = minimum;
    }
    session_.setPollPeriod(period);
    // The options hold for the whole run, so every transducer gets the same units, nominal values
    // and log settings.
    for (std::size_t i = 0; i < session_.transducerCount(); ++i) {
        LineTransducer& transducer = session_.transducer(i);
        transducer.readings().setPhysicalUnits(options_.physicalUnits);
        transducer.readings().setNominalVoltage(options_.nominalVoltage);
        transducer.readings().setNominalCurrent(options_.nominalCurrent);
        transducer.log().setSaveLog(options_.log);
        transducer.log().setLogFile(options_.logFile);
    }
    // The second argument is true only when a duration was given; otherwise the zeros are just a
    // filler text.
    session_.recording().setRecordTime(options_.duration.isEmpty() ? QStringLiteral("00 : 00 : 00") : options_.duration,
                           !options_.duration.isEmpty());
    session_.setStopOnFailure(!options_.keepGoing);
    session_.setPollLimit(options_.count);
    session_.setSilentTurns(options_.silentTurns);
    // Publishing comes last, when the transducers and the period are settled. Without a broker
    // target the run is ready here.
    return !options_.mqtt || startPublishing();
}

// Requires options_.mqtt to be set, which prepare() tests before the call.
bool PollRunner::startPublishing()
{
    const MqttTarget& target = *options_.mqtt;
    QString password;
    if (!target.passwordFile.isEmpty()) {
        const PasswordRead read = readPasswordFile(target.passwordFile);
        if (!read.error.isEmpty()) {
            print(err_, QStringLiteral("qzv-poll: ") + read.error + u'\n');
            return false;
        }
        password = read.password;
    }
    // From here publisher_ is not null, and that is what finish() looks at to decide whether to
    // wait for the broker.
    publisher_ = std::make_unique<MqttPublisher>(session_, target, password, lineName(), options_.statsEverySeconds);
    // Connected before start(), so that an early refusal is not missed.
    connect(publisher_.get(), &MqttPublisher::refused, this, [this](const QString& reason) {
        print(err_, QStringLiteral("qzv-poll: the MQTT broker refused the connection: %1\n").arg(reason));
        // Set before interrupt(), which may lead straight to finish() and finished(); a listener
        // asking for exitStatus() there must already see the refusal.
        refusedByBroker_ = true;
        interrupt();
    });
    if (!publisher_->start()) {
        print(err_, QStringLiteral("qzv-poll: cannot publish to %1: %2\n").arg(target.host, publisher_->error()));
        return false;
    }
    return true;
}

bool PollRunner::addTransducer(const QString& path)
{
    const PollSession::AddResult added = session_.addTransducer(QFileInfo(path).fileName(), path);
    switch (added.outcome) {
    case PollSession::AddOutcome::Added:
        return true;
    case PollSession::AddOutcome::CannotOpen:
        print(err_, cannotOpenMessage(path));
        return false;
    case PollSession::AddOutcome::Incomplete:
        print(err_, incompleteMessage(path, added.incompleteField));
        return false;
    case PollSession::AddOutcome::Conflict:
        print(err_, QStringLiteral("qzv-poll: %1 cannot share the line with %2: %3\n")
                        .arg(path, options_.configPaths.front(), conflictText(added.conflict)));
        return false;
    }
    return false;
}

// If polling did not get going, there may be no later stop to end the run, so it is finished
// directly. finished() can therefore be emitted inside this call; connect to it beforehand.
void PollRunner::start()
{
    session_.startPolling();
    if (!session_.isRunning())
        finish();
}

// A running session is only told to stop, and the end follows through onStateChanged(). Otherwise
// finish() is called directly; its guard makes repeated interrupts harmless.
void PollRunner::interrupt()
{
    if (session_.isRunning())
        session_.stopPolling();
    else
        finish();
}

// A refusal by the broker outranks everything else. After that a single failed reply is enough for
// SomeFailed, even if polling was told to keep going. Ask after finished(), because
// brokerLeftMessages_ is set just before it.
int PollRunner::exitStatus() const
{
    if (refusedByBroker_)
        return UsageOrFileError;
    return session_.statistics().failures() > 0 || endedByFailure_ || brokerLeftMessages_ ? SomeFailed : AllGood;
}

// The order of the tests matters: quiet silences all data, the live view replaces rows, and line
// protocol leaves before the header code because its lines name their own fields.
void PollRunner::onTransducerReplied(std::size_t index)
{
    if (options_.quiet)
        return;
    if (liveTerminal_) {
        // Several transducers are redrawn once a turn.
        if (!severalOnLine())
            redrawLive();
        return;
    }
    const LineTransducer& transducer = session_.transducer(index);
    const MonitorReadings& readings = transducer.readings();
    if (options_.format == PollOptions::Format::Influx) {
        print(out_, influxLine(clock_.localNow(), lineName(), transducer.address(), readings.plan().deviceId,
                               readings.paramPresent(), readings.values().valueTexts));
        return;
    }
    if (!severalOnLine()) {
        // The header waits for the first good reply, so a run without one leaves the output empty.
        if (!headerWritten_) {
            print(out_, dataHeader(readings.paramPresent(), options_.format));
            headerWritten_ = true;
        }
        print(out_, dataRow(clock_.localNow(), readings.paramPresent(), readings.values().valueTexts, options_.format));
        return;
    }
    // Header and rows both take their columns from lineColumns(), which keeps them in step.
    if (!headerWritten_) {
        print(out_, lineDataHeader(lineColumns(), options_.format));
        headerWritten_ = true;
    }
    print(out_, lineDataRow(clock_.localNow(), session_.transducer(index).address(), lineColumns(),
                            readings.paramPresent(), readings.values().valueTexts, options_.format));
}

void PollRunner::onTransducerFailed(std::size_t index)
{
    // Told once, when it stops answering, so that a dead transducer does not flood the terminal.
    const LineTransducer& transducer = session_.transducer(index);
    // The test is for equality: with silentTurns at 3 the third failure in a row prints and the
    // fourth does not. lastFailure() is tested because it is dereferenced below.
    if (transducer.failuresInRow() == session_.silentTurns() && transducer.lastFailure())
        print(err_, QStringLiteral("qzv-poll: address %1 is not answering: %2\n")
                        .arg(transducer.address())
                        .arg(replyStatusMessage(*transducer.lastFailure())));
}

// The union of all transducers' parameters: one with 0 and 1 and another with 1 and 5 give columns
// 0, 1 and 5.
ParamPresent PollRunner::lineColumns() const
{
    ParamPresent columns{};
    for (std::size_t i = 0; i < session_.transducerCount(); ++i) {
        const ParamPresent& present = session_.transducer(i).readings().paramPresent();
        for (std::size_t j = 0; j < kValueBoxCount; ++j)
            columns[j] = columns[j] || present[j];
    }
    return columns;
}

void PollRunner::onReplyFailed(const ReplyJudgement& judgement)
{
    // Without keepGoing the session was set in prepare() to stop by itself, so here the failure is
    // only recorded for exitStatus() and reported. With it, the view is redrawn to show the new
    // count.
    if (!options_.keepGoing) {
        endedByFailure_ = true;
        print(err_, QStringLiteral("qzv-poll: ") + replyStatusMessage(judgement) + u'\n');
        return;
    }
    if (liveTerminal_ && !options_.quiet)
        redrawLive();
}

// The queued call runs only from the event loop, which must therefore be running for the run to
// end this way.
void PollRunner::onStateChanged(PollSession::State state)
{
    // Queued: a failure is reported after the stop that precedes it.
    if (state == PollSession::State::Stopped)
        QMetaObject::invokeMethod(
            this, [this] { finish(); }, Qt::QueuedConnection);
}

void PollRunner::redrawLive()
{
    // Overwrites the previous view: ESC[nF moves the cursor up n lines to the line's start and
    // ESC[J clears from there down. The first call has no old view and sends neither.
    QString text;
    if (liveLines_ > 0)
        text += QStringLiteral("\x1b[%1F\x1b[J").arg(liveLines_);
    const QString view = severalOnLine() ? lineLiveView(session_.runDuration(), session_.statistics(), transducerLines())
                                         : liveView(session_.runDuration(), session_.statistics(),
                                                    session_.readings().paramPresent(),
                                                    session_.readings().values().valueTexts);
    // Counting line feeds works because the views end each line with one. A status line and seven
    // values make three lines, so the next redraw moves up three.
    liveLines_ = static_cast<int>(view.count(u'\n'));
    print(out_, text + view);
}

std::vector<TransducerLine> PollRunner::transducerLines() const
{
    std::vector<TransducerLine> lines;
    for (std::size_t i = 0; i < session_.transducerCount(); ++i) {
        const LineTransducer& t = session_.transducer(i);
        // The fields are filled by position, so this order must match TransducerLine; good and
        // failed have the same type, and swapping them would still compile.
        lines.push_back(TransducerLine{t.address(), t.statistics().good(), t.statistics().failures(),
                                       t.notAnswering(session_.silentTurns()), t.readings().paramPresent(),
                                       t.readings().values().valueTexts});
    }
    return lines;
}

void PollRunner::finish()
{
    if (finished_)
        return;
    // Set before anything else is done, since a start that fails, an interrupt and a queued stop
    // can each lead here, yet the summary and finished() may come only once.
    finished_ = true;
    // Taken once so that the sections of all transducers and of the line use the same time for
    // their rates.
    const auto elapsed = session_.runDuration();
    QString summary;
    for (std::size_t i = 0; i < session_.transducerCount(); ++i) {
        LineTransducer& transducer = session_.transducer(i);
        transducer.log().close();
        if (severalOnLine())
            summary += QStringLiteral("== address %1 (%2)\n").arg(transducer.address()).arg(transducer.configPath()) +
                       summaryText(transducer.statistics(), elapsed);
    }
    // The heading sets the line's totals apart from the transducers' sections; a single transducer
    // gets the bare summary.
    if (severalOnLine())
        summary += QStringLiteral("== line\n");
    summary += summaryText(session_.statistics(), elapsed);
    if (!publisher_) {
        print(err_, summary);
        emit finished();
        return;
    }
    // What a subscriber needs to tell whether polling ever paused for the broker.
    summary += tickIntervalText() + QStringLiteral("mqtt messages dropped: %1\n").arg(publisher_->dropped());
    print(err_, summary);
    constexpr int kBrokerPatienceMs = 5000;
    // finished() is emitted from this callback, so the event loop and publisher_ must stay alive
    // until it has run. Undelivered messages are counted first, so that exitStatus() already knows
    // of them.
    publisher_->finish(kBrokerPatienceMs, [this] {
        if (const std::size_t left = publisher_->undelivered(); left > 0) {
            print(err_, QStringLiteral("qzv-poll: the MQTT broker did not take %1 messages before the end\n").arg(left));
            brokerLeftMessages_ = true;
        }
        emit finished();
    });
}

// The publisher and the line protocol's tag share this name. A line name given by the user is
// taken as it is; only a name made from the port goes through lineTopicName().
QString PollRunner::lineName() const
{
    return options_.mqtt && !options_.mqtt->line.isEmpty() ? options_.mqtt->line : lineTopicName(options_.port);
}

QString PollRunner::tickIntervalText() const
{
    std::vector<double> intervals;
    // Starts at 1 because each interval needs the tick before it: n ticks give n - 1 intervals,
    // and fewer than two give the "-" line.
    for (std::size_t i = 1; i < tickTimes_.size(); ++i)
        intervals.push_back(std::chrono::duration<double, std::milli>(tickTimes_[i] - tickTimes_[i - 1]).count());
    if (intervals.empty())
        return QStringLiteral("tick interval ms: -\n");
    std::sort(intervals.begin(), intervals.end());
    // Sorting puts the largest interval last. For an even count the median is the upper of the
    // middle two: 100, 100, 102 and 250 give index 2, so 102, with a maximum of 250.
    return QStringLiteral("tick interval ms: median %1 / max %2\n")
        .arg(intervals[intervals.size() / 2], 0, 'f', 1)
        .arg(intervals.back(), 0, 'f', 1);
}

void PollRunner::print(std::FILE* stream, const QString& text)
{
    printText(stream, text);
}

namespace {

// The handler writes to [1] and the notifier reads from [0]. They are at file scope because a
// signal handler receives no pointer to an object.
int signalPipe[2] = {-1, -1};

// Runs in the middle of whatever code the signal interrupted, so it does nothing but write(),
// which is allowed there. errno is put back because that code may be about to read it.
void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

// The socket pair and the notifier must exist before the handlers are installed, or a signal could
// write to descriptor -1. If the pair cannot be made, the signals keep the handling they had.
void interruptOnSignals(std::function<void()> interrupt, QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    // Reading the byte matters: unread, it would make the notifier fire again at once. `interrupt`
    // runs here in the event loop, where it may use Qt and print, unlike the handler.
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [interrupt = std::move(interrupt)] {
        char byte;
        (void)!::read(signalPipe[0], &byte, 1);
        interrupt();
    });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls in progress go on after the signal instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
