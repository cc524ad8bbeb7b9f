#pragma once

#include "MqttLink.h"
#include "PollOptions.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class PollSession;

// What qzv-poll tells an MQTT broker about a run: each good reply of each transducer on
// PREFIX/LINE/ADDRESS/values (JSON), each transducer's state on PREFIX/LINE/ADDRESS/status
// (retained: "online", "not answering", "offline"; "offline" is also its link's will, so a
// dashboard sees a dead poller without a timeout of its own), and the line's statistics on
// PREFIX/LINE/stats every so often. Each transducer has a link of its own, because a connection
// has one will.
class MqttPublisher : public QObject {
    Q_OBJECT

public:
    MqttPublisher(PollSession& session, const MqttTarget& target, const QString& password, const QString& lineName,
                  unsigned statsEverySeconds, QObject* parent = nullptr);
    ~MqttPublisher() override;

    // One link per transducer on the line, started; false with error() when one cannot be.
    bool start();
    // The run is over: every status goes "offline", and `done` runs once the broker has all that
    // was queued, or after `patienceMs` when it does not take it.
    void finish(int patienceMs, std::function<void()> done);
    const QString& error() const { return error_; }
    std::size_t dropped() const;
    std::size_t undelivered() const;

    // The payloads, kept apart so they can be checked by value.
    static QByteArray valuesPayload(const QString& isoTime, int address, bool physical,
                                    const std::vector<std::pair<QString, QString>>& namedTexts);

signals:
    // The broker refused a link for a reason that waiting will not mend.
    void refused(const QString& reason);

private:
    QString topic(std::size_t index, const char* leaf) const;
    void publishValues(std::size_t index);
    void updateStatus(std::size_t index);
    void publishStatistics();

    PollSession& session_;
    MqttTarget target_;
    QString password_;
    QString lineName_;
    std::vector<std::unique_ptr<MqttLink>> links_;
    std::vector<QString> statuses_;
    QTimer statsTimer_;
    QTimer finishPoll_;
    QString error_;
};
