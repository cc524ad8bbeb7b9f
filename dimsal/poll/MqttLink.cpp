/*
 * Moves messages from a waiting queue into libmosquitto, and back again when the connection
 * breaks. publish() appends and calls pump(), which fills a window of in-flight messages; each
 * acknowledgement frees a slot and pumps again. The queue, the window and connected_ need no lock,
 * because the library's callbacks are posted to this object's thread. That thread must therefore
 * run an event loop.
 */
#include "MqttLink.h"

#include <QMetaObject>

#include <mosquitto.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Enough to keep the wire busy; few enough that a lost connection sends little twice.
constexpr std::size_t kWindow = 20;
constexpr int kKeepAliveSeconds = 30;

void initLibrary()
{
    // Once per process, however many links there are: the library wants its global setup before
    // the first mosquitto_new.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

MqttLink* linkOf(void* object)
{
    return static_cast<MqttLink*>(object);
}

}  // namespace

MqttLink::MqttLink(const Settings& settings, QObject* parent) : QObject(parent), settings_(settings)
{
    initLibrary();
}

MqttLink::~MqttLink()
{
    stop();
    if (client_)
        mosquitto_destroy(client_);
}

bool MqttLink::start()
{
    // `this` comes back as the callbacks' void pointer, so linkOf() has to cast to this same type.
    // The true asks for a clean session.
    client_ = mosquitto_new(settings_.clientId.toUtf8().constData(), true, this);
    if (!client_) {
        error_ = QStringLiteral("cannot make an MQTT client");
        return false;
    }
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // The callbacks come on the library's thread: each is handed to this object's thread.
    mosquitto_connect_callback_set(client_, [](mosquitto*, void* object, int code) {
        // The link is also the context object, so Qt discards the posted call when the link is
        // destroyed first.
        QMetaObject::invokeMethod(linkOf(object), [link = linkOf(object), code] { link->onConnected(code); });
    });
    mosquitto_disconnect_callback_set(client_, [](mosquitto*, void* object, int) {
        QMetaObject::invokeMethod(linkOf(object), [link = linkOf(object)] { link->onDisconnected(); });
    });
    mosquitto_publish_callback_set(client_, [](mosquitto*, void* object, int messageId) {
        QMetaObject::invokeMethod(linkOf(object), [link = linkOf(object), messageId] { link->onPublished(messageId); });
    });
    mosquitto_reconnect_delay_set(client_, 1, 30, true);
    // The window of messages in flight is this link's own.
    mosquitto_max_inflight_messages_set(client_, 0);

    // The steps share rc: the first failure skips the later ones and its text becomes error().
    int rc = MOSQ_ERR_SUCCESS;
    if (!settings_.willTopic.isEmpty())
        rc = mosquitto_will_set(client_, settings_.willTopic.toUtf8().constData(),
                                static_cast<int>(settings_.willPayload.size()), settings_.willPayload.constData(), 1,
                                true);
    if (rc == MOSQ_ERR_SUCCESS && !settings_.user.isEmpty())
        rc = mosquitto_username_pw_set(client_, settings_.user.toUtf8().constData(),
                                       settings_.password.toUtf8().constData());
    if (rc == MOSQ_ERR_SUCCESS && settings_.tls) {
        if (settings_.caFile.isEmpty()) {
            // mosquitto_tls_set demands a CA file or directory, so a directory is named even with
            // the system's store.
            rc = mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            if (rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_tls_set(client_, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr);
        } else {
            rc = mosquitto_tls_set(client_, settings_.caFile.toLocal8Bit().constData(), nullptr, nullptr, nullptr,
                                   nullptr);
        }
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        error_ = QString::fromUtf8(mosquitto_strerror(rc));
        return false;
    }
    // A broker that is not there yet is not an error: the library's thread keeps trying.
    (void)mosquitto_connect_async(client_, settings_.host.toUtf8().constData(), settings_.port, kKeepAliveSeconds);
    rc = mosquitto_loop_start(client_);
    if (rc != MOSQ_ERR_SUCCESS) {
        error_ = QString::fromUtf8(mosquitto_strerror(rc));
        return false;
    }
    started_ = true;
    return true;
}

void MqttLink::stop()
{
    // Lets the destructor follow an earlier stop(), or a failed start() that left no thread.
    if (!started_)
        return;
    started_ = false;
    // In this order: without force, mosquitto_loop_stop waits for the thread, which ends only
    // after a disconnect.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    // With this cleared, a posted onDisconnected() returns early, so a wanted stop emits no
    // connectedChanged.
    connected_ = false;
}

void MqttLink::publish(const QString& topic, const QByteArray& payload, int qos, bool retain)
{
    // Counts both stores but drops only waiting messages. With a limit of 100, 20 in flight and 80
    // waiting, the oldest waiting one goes and the total stays 100. With none waiting nothing is
    // dropped, so a limit below the window can be passed.
    if (queue_.size() + inFlight_.size() >= settings_.queueLimit && !queue_.empty()) {
        queue_.pop_front();
        ++dropped_;
    }
    queue_.push_back(Message{nextSequence_++, topic, payload, qos, retain});
    pump();
}

void MqttLink::pump()
{
    while (connected_ && !queue_.empty() && inFlight_.size() < kWindow) {
        Message& message = queue_.front();
        int messageId = 0;
        // The acknowledgement for messageId is handled on this thread after pump() returns, so its
        // entry is in inFlight_ by then.
        const int rc = mosquitto_publish(client_, &messageId, message.topic.toUtf8().constData(),
                                         static_cast<int>(message.payload.size()), message.payload.constData(),
                                         message.qos, message.retain);
        if (rc != MOSQ_ERR_SUCCESS)
            return;  // the connection is going: the disconnect callback follows
        inFlight_.emplace(messageId, std::move(message));
        queue_.pop_front();
    }
}

void MqttLink::onConnected(int code)
{
    if (code != 0) {
        // A refusal for the credentials or the client id does not mend by trying again.
        if (code == 2 || code == 4 || code == 5) {
            emit refused(QString::fromUtf8(mosquitto_connack_string(code)));
            return;
        }
        return;  // the library tries again
    }
    connected_ = true;
    requeueInFlight();
    emit connectedChanged(true);
    pump();
}

void MqttLink::onDisconnected()
{
    if (!connected_)
        return;
    connected_ = false;
    requeueInFlight();
    emit connectedChanged(false);
}

void MqttLink::onPublished(int messageId)
{
    // For QoS 0 the library reports a message once it is sent. An id no longer in the map is
    // ignored.
    inFlight_.erase(messageId);
    pump();
}

void MqttLink::requeueInFlight()
{
    std::vector<Message> unacknowledged;
    for (auto& [id, message] : inFlight_)
        unacknowledged.push_back(std::move(message));
    inFlight_.clear();
    // The map is ordered by id, and ids are 16 bits wide: 1 comes after 65535, yet the map puts it
    // first. The sequence keeps the order of publishing.
    std::sort(unacknowledged.begin(), unacknowledged.end(),
              [](const Message& a, const Message& b) { return a.sequence < b.sequence; });
    // These left the queue earlier, so they are older than all that still waits there.
    queue_.insert(queue_.begin(), std::make_move_iterator(unacknowledged.begin()),
                  std::make_move_iterator(unacknowledged.end()));
}
