#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

struct mosquitto;

// One connection to an MQTT broker through libmosquitto, which runs it on a thread of its own:
// connecting, reconnecting with a growing pause (1 s to 30 s) and the network never hold up the
// caller. Messages wait in a bounded queue (when full, the oldest go and are counted) and are
// handed to the library in order, a few at a time, while the broker is there; a message leaves
// the queue only once the broker has it (QoS 1: its acknowledgement), so a broker that goes
// away loses none: those in flight are sent again when it is back. Everything but the library's
// own thread runs on the thread that made the link: the library's callbacks are handed over.
class MqttLink : public QObject {
    Q_OBJECT

public:
    struct Settings {
        QString host;
        int port = 1883;
        bool tls = false;
        QString caFile;  // empty: the system's CA store
        QString user;
        QString password;
        QString clientId;
        std::size_t queueLimit = 100000;
        // Published by the broker for this link when it is lost without a goodbye.
        QString willTopic;
        QByteArray willPayload;
    };

    explicit MqttLink(const Settings& settings, QObject* parent = nullptr);
    ~MqttLink() override;
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // Starts connecting; false with error() when the library refuses the settings.
    bool start();
    void publish(const QString& topic, const QByteArray& payload, int qos, bool retain);
    // Nothing waits to be sent or acknowledged.
    bool drained() const { return queue_.empty() && inFlight_.empty(); }
    // Messages the broker has not acknowledged yet.
    std::size_t undelivered() const { return queue_.size() + inFlight_.size(); }
    // A clean goodbye (the will is not published); the library's thread is stopped.
    void stop();

    bool isConnected() const { return connected_; }
    std::size_t dropped() const { return dropped_; }
    const QString& error() const { return error_; }

signals:
    void connectedChanged(bool connected);
    // The broker refused the connection for a reason that waiting will not mend (bad user name
    // or password, not authorised): its reason.
    void refused(const QString& reason);

private:
    struct Message {
        std::uint64_t sequence = 0;
        QString topic;
        QByteArray payload;
        int qos = 0;
        bool retain = false;
    };

    void onConnected(int code);
    void onDisconnected();
    void onPublished(int messageId);
    // Hands queued messages to the library while the broker is there and the window has room.
    void pump();
    // What the broker has not acknowledged goes back to the head of the queue, in order.
    void requeueInFlight();

    Settings settings_;
    mosquitto* client_ = nullptr;
    bool started_ = false;
    bool connected_ = false;
    std::deque<Message> queue_;
    std::map<int, Message> inFlight_;  // by the library's message id
    std::uint64_t nextSequence_ = 0;
    std::size_t dropped_ = 0;
    QString error_;
};
