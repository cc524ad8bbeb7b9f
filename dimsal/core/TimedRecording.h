#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

class Clock;

// A recording that ends by itself: the record time a person typed ("hh : mm : ss"), whether it
// applies, and while polling the time left, counted down in the local clock's whole seconds.
class TimedRecording : public QObject {
    Q_OBJECT

public:
    static inline const QString kZero = QStringLiteral("00 : 00 : 00");

    explicit TimedRecording(Clock& clock, QObject* parent = nullptr);

    // The record time and countdown the monitor opens with.
    void begin();
    void setRecordTime(const QString& recordTime, bool timed);
    const QString& recordTime() const { return recordTime_; }
    bool recordTimed() const { return recordTimed_; }
    const QString& remainingTime() const { return remainingTime_; }

    // Polling starts: a timed recording starts counting down; false when its record time is not
    // a time (nothing counts down then).
    bool start();
    void stop() { countdown_.stop(); }
    bool isCounting() const { return countdown_.isActive(); }

signals:
    // The time left, as it goes down.
    void remainingTimeChanged(const QString& remaining);
    // The end is reached; the time left reads zero.
    void ended();

private:
    friend class PollSessionSeam;
    void onCountdownTick();

    Clock& clock_;
    bool recordTimed_ = false;
    QString recordTime_;
    QString remainingTime_;
    QDateTime recordEnd_;  // absolute: start (whole seconds) + the duration
    QTimer countdown_;
};
