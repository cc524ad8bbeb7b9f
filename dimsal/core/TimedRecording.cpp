#include "TimedRecording.h"

#include "Clock.h"
#include "PollTiming.h"

namespace {

constexpr int kCountdownIntervalMs = 500;
const QString kOpeningRecordTime = QStringLiteral("00 : 00 : 15");

// Whole seconds of the local clock: timed recordings count in the clock's seconds.
QDateTime wholeSeconds(const QDateTime& t)
{
    return t.addMSecs(-t.time().msec());
}

}  // namespace

TimedRecording::TimedRecording(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), recordTime_(kOpeningRecordTime), remainingTime_(kZero)
{
    connect(&countdown_, &QTimer::timeout, this, [this] { onCountdownTick(); });
}

void TimedRecording::begin()
{
    recordTime_ = kOpeningRecordTime;
    remainingTime_ = kZero;
}

void TimedRecording::setRecordTime(const QString& recordTime, bool timed)
{
    recordTime_ = recordTime;
    recordTimed_ = timed;
}

bool TimedRecording::start()
{
    if (!recordTimed_)
        return true;
    remainingTime_ = recordTime_;
    const RecordTime duration = parseRecordTime(recordTime_);
    if (!duration.ok)
        return false;
    // The end is an absolute moment, so a recording may span midnight or a whole day and still
    // end exactly once.
    recordEnd_ = wholeSeconds(clock_.localNow()).addSecs(duration.totalSeconds());
    countdown_.start(kCountdownIntervalMs);
    return true;
}

void TimedRecording::onCountdownTick()
{
    const qint64 left = wholeSeconds(clock_.localNow()).secsTo(recordEnd_);
    if (left <= 0) {
        countdown_.stop();
        remainingTime_ = kZero;
        emit ended();
        return;
    }
    remainingTime_ = formatRemainingTime(left);
    emit remainingTimeChanged(remainingTime_);
}
