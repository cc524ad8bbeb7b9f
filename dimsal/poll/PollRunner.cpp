#include "PollRunner.h"

#include "Clock.h"
#include "PollReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

PollRunner::PollRunner(const PollOptions& options, Clock& clock, std::FILE* out, std::FILE* err, bool liveTerminal)
    : options_(options), clock_(clock), session_(clock), out_(out), err_(err), liveTerminal_(liveTerminal)
{
    connect(&session_, &PollSession::valuesUpdated, this, [this] { onValuesUpdated(); });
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

bool PollRunner::prepare()
{
    // The file is judged first: a broken file is the same error on whatever port.
    session_.begin(options_.port);
    const MonitorReadings::ConfigLoadResult load =
        session_.loadConfigFile(QFileInfo(options_.configPath).fileName(), options_.configPath);
    switch (load.outcome) {
    case MonitorReadings::ConfigLoad::Loaded:
        break;
    case MonitorReadings::ConfigLoad::CannotOpen:
        print(err_, QStringLiteral("qzv-poll: Не могу открыть файл %1\n").arg(options_.configPath));
        return false;
    case MonitorReadings::ConfigLoad::Incomplete:
        print(err_,
              QStringLiteral("qzv-poll: Файл конфигурации неполон или поврежден: %1: %2\n")
                  .arg(options_.configPath, load.incompleteField));
        return false;
    }
    if (session_.line().openPort() == PollLine::kNoPort) {
        print(err_,
              QStringLiteral("qzv-poll: cannot open %1: %2\n")
                  .arg(options_.port, QString::fromLocal8Bit(std::strerror(session_.line().portOpenError(options_.port)))));
        return false;
    }
    session_.settlePlan();

    const unsigned minimum = session_.minPollPeriod();
    unsigned period = options_.periodMs.value_or(minimum);
    if (period < minimum) {
        print(err_,
              QStringLiteral("qzv-poll: a period of %1 ms is below this configuration's minimum; polling every "
                             "%2 ms\n")
                  .arg(period)
                  .arg(minimum));
        period = minimum;
    }
    session_.setPollPeriod(period);
    session_.readings().setPhysicalUnits(options_.physicalUnits);
    session_.readings().setNominalVoltage(options_.nominalVoltage);
    session_.readings().setNominalCurrent(options_.nominalCurrent);
    session_.log().setSaveLog(options_.log);
    session_.log().setLogFile(options_.logFile);
    session_.recording().setRecordTime(options_.duration.isEmpty() ? QStringLiteral("00 : 00 : 00") : options_.duration,
                           !options_.duration.isEmpty());
    session_.setStopOnFailure(!options_.keepGoing);
    session_.setPollLimit(options_.count);
    return true;
}

void PollRunner::start()
{
    session_.startPolling();
    if (!session_.isRunning())
        finish();
}

void PollRunner::interrupt()
{
    if (session_.isRunning())
        session_.stopPolling();
    else
        finish();
}

int PollRunner::exitStatus() const
{
    return session_.statistics().failures() > 0 || endedByFailure_ ? SomeFailed : AllGood;
}

void PollRunner::onValuesUpdated()
{
    if (options_.quiet)
        return;
    if (liveTerminal_) {
        redrawLive();
        return;
    }
    if (!headerWritten_) {
        print(out_, dataHeader(session_.readings().paramPresent(), options_.format));
        headerWritten_ = true;
    }
    const MonitorReadings& readings = session_.readings();
    print(out_, dataRow(clock_.localNow(), readings.paramPresent(), readings.values().valueTexts, options_.format));
}

void PollRunner::onReplyFailed(const ReplyJudgement& judgement)
{
    if (!options_.keepGoing) {
        endedByFailure_ = true;
        print(err_, QStringLiteral("qzv-poll: ") + replyStatusMessage(judgement) + u'\n');
        return;
    }
    if (liveTerminal_ && !options_.quiet)
        redrawLive();
}

void PollRunner::onStateChanged(PollSession::State state)
{
    // Queued: a failure is reported after the stop that precedes it.
    if (state == PollSession::State::Stopped)
        QMetaObject::invokeMethod(
            this, [this] { finish(); }, Qt::QueuedConnection);
}

void PollRunner::redrawLive()
{
    QString text;
    if (liveLines_ > 0)
        text += QStringLiteral("\x1b[%1F\x1b[J").arg(liveLines_);
    const MonitorReadings& readings = session_.readings();
    const QString view =
        liveView(session_.runDuration(), session_.statistics(), readings.paramPresent(), readings.values().valueTexts);
    liveLines_ = static_cast<int>(view.count(u'\n'));
    print(out_, text + view);
}

void PollRunner::finish()
{
    if (finished_)
        return;
    finished_ = true;
    session_.log().close();
    print(err_, summaryText(session_.statistics(), session_.runDuration()));
    emit finished();
}

void PollRunner::print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void interruptOnSignals(PollRunner& runner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &runner);
    QObject::connect(notifier, &QSocketNotifier::activated, &runner, [&runner] {
        char byte;
        (void)!::read(signalPipe[0], &byte, 1);
        runner.interrupt();
    });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
