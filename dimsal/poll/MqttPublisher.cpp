/*
 * Turns the poll session's signals into MQTT messages. A good reply publishes values and then
 * checks the status, a failure only checks the status, and a timer publishes the line's
 * statistics. links_ and statuses_ share the session's transducer index, but hold only those that
 * start() saw, so an index is compared with links_ before use. start() comes before the run and
 * finish() after it; finish() returns at once and a timer ends the links later.
 */
#include "MqttPublisher.h"

#include "Clock.h"
#include "LogFormat.h"
#include "PollReport.h"
#include "PollSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <unistd.h>

namespace {

const QString kOnline = QStringLiteral("online");
const QString kNotAnswering = QStringLiteral("not answering");
const QString kOffline = QStringLiteral("offline");

double ms(LineStatistics::Micros t)
{
    // Divided as a double to keep the fraction: 12500 microseconds give 12.5.
    return static_cast<double>(t.count()) / 1000.0;
}

}  // namespace

// The signals are connected here, but until start() has made the links, an index finds none and
// nothing is published.
MqttPublisher::MqttPublisher(PollSession& session, const MqttTarget& target, const QString& password,
                             const QString& lineName, unsigned statsEverySeconds, QObject* parent)
    : QObject(parent), session_(session), target_(target), password_(password), lineName_(lineName)
{
    statsTimer_.setInterval(std::chrono::seconds(statsEverySeconds));
    connect(&statsTimer_, &QTimer::timeout, this, [this] { publishStatistics(); });
    connect(&session_, &PollSession::transducerReplied, this, [this](std::size_t index) {
        publishValues(index);
        updateStatus(index);
    });
    connect(&session_, &PollSession::transducerFailed, this,
            [this](std::size_t index, const ReplyJudgement&) { updateStatus(index); });
    // One transducer's failures come as the line's.
    connect(&session_, &PollSession::replyFailed, this, [this] { updateStatus(0); });
}

MqttPublisher::~MqttPublisher() = default;

// Ends at the first link that cannot start; those already made stay in links_ and keep running
// until the publisher is destroyed.
bool MqttPublisher::start()
{
    for (std::size_t i = 0; i < session_.transducerCount(); ++i) {
        MqttLink::Settings settings;
        settings.host = target_.host;
        settings.port = target_.port;
        settings.tls = target_.tls;
        settings.caFile = target_.caFile;
        settings.user = target_.user;
        settings.password = password_;
        // The limit holds for each link: three transducers with a limit of 1000 can keep 3000
        // messages between them.
        settings.queueLimit = target_.queueLimit;
        // A broker drops the older connection when a second one brings the same client id. Line,
        // address and process id keep them apart, as in qzv-poll-COM1-7-4242.
        settings.clientId = QStringLiteral("qzv-poll-%1-%2-%3")
                                .arg(lineName_)
                                .arg(session_.transducer(i).address())
                                .arg(::getpid());
        settings.willTopic = topic(i, "status");
        settings.willPayload = kOffline.toUtf8();
        auto link = std::make_unique<MqttLink>(settings);
        connect(link.get(), &MqttLink::refused, this, &MqttPublisher::refused);
        if (!link->start()) {
            error_ = link->error();
            return false;
        }
        // Waits in the link's queue until the broker is there. Retained, so a subscriber that
        // comes later gets it too.
        link->publish(topic(i, "status"), kOnline.toUtf8(), 1, true);
        links_.push_back(std::move(link));
        statuses_.push_back(kOnline);
    }
    statsTimer_.start();
    return true;
}

QString MqttPublisher::topic(std::size_t index, const char* leaf) const
{
    // Prefix "plant", line "COM1", address 7 and leaf "values" give plant/COM1/7/values.
    return QStringLiteral("%1/%2/%3/%4")
        .arg(target_.prefix, lineName_)
        .arg(session_.transducer(index).address())
        .arg(QLatin1StringView(leaf));
}

QByteArray MqttPublisher::valuesPayload(const QString& isoTime, int address, bool physical,
                                        const std::vector<std::pair<QString, QString>>& namedTexts)
{
    // Texts that are not numbers are left out: of "228.5" and "-" only 228.5 is kept, as a JSON
    // number. The object may end up empty and is sent all the same.
    QJsonObject values;
    for (const auto& [name, text] : namedTexts) {
        bool number = false;
        const double value = text.toDouble(&number);
        // JSON has no place for a value that is not a finite number.
        if (number && std::isfinite(value))
            values.insert(name, value);
    }
    const QJsonObject message{{QStringLiteral("time"), isoTime},
                              {QStringLiteral("address"), address},
                              {QStringLiteral("units"), physical ? QStringLiteral("physical") : QStringLiteral("codes")},
                              {QStringLiteral("values"), values}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

void MqttPublisher::publishValues(std::size_t index)
{
    if (index >= links_.size())
        return;  // joined after the start: not published
    const LineTransducer& transducer = session_.transducer(index);
    const MonitorReadings& readings = transducer.readings();
    std::vector<std::pair<QString, QString>> namedTexts;
    // Only parameters present in the readings are sent; the flags and the texts share the index j.
    for (int j = 0; j < kValueBoxCount; ++j)
        if (readings.paramPresent()[static_cast<std::size_t>(j)])
            namedTexts.emplace_back(logHeaderName(j), readings.values().valueTexts[static_cast<std::size_t>(j)]);
    // Not retained, unlike the status: a new subscriber gets nothing here until the next good
    // reply.
    links_[index]->publish(topic(index, "values"),
                           valuesPayload(isoTimeStamp(session_.clock().localNow()), transducer.address(),
                                         readings.physicalUnits(), namedTexts),
                           target_.qos, false);
}

void MqttPublisher::updateStatus(std::size_t index)
{
    if (index >= links_.size())
        return;
    // Asked after good and failed replies alike, so the change is seen in both directions. Only a
    // change is published: the failure that makes notAnswering() true sends one message, the
    // failures after it none.
    const QString status =
        session_.transducer(index).notAnswering(session_.silentTurns()) ? kNotAnswering : kOnline;
    if (status == statuses_[index])
        return;
    statuses_[index] = status;
    links_[index]->publish(topic(index, "status"), status.toUtf8(), 1, true);
}

void MqttPublisher::publishStatistics()
{
    if (links_.empty())
        return;
    const LineStatistics& s = session_.statistics();
    QJsonObject exceptions;
    // JSON keys are strings: code 2 seen three times becomes "2":3.
    for (const auto& [code, count] : s.exceptions())
        exceptions.insert(QString::number(code), static_cast<int>(count));
    QJsonObject message{{QStringLiteral("requests"), static_cast<qint64>(s.requests())},
                        {QStringLiteral("good"), static_cast<qint64>(s.good())},
                        {QStringLiteral("noReply"), static_cast<qint64>(s.noReply())},
                        {QStringLiteral("checksumErrors"), static_cast<qint64>(s.badChecksum())},
                        {QStringLiteral("exceptions"), exceptions},
                        {QStringLiteral("malformed"), static_cast<qint64>(s.malformed())},
                        {QStringLiteral("replyRate"), s.replyRate(session_.runDuration())}};
    // With no response times the key is absent, not zero.
    if (const auto times = s.responseTimes())
        message.insert(QStringLiteral("responseTimeMs"),
                       QJsonObject{{QStringLiteral("min"), ms(times->min)},
                                   {QStringLiteral("median"), ms(times->median)},
                                   {QStringLiteral("p95"), ms(times->p95)},
                                   {QStringLiteral("max"), ms(times->max)}});
    // The statistics belong to the whole line, so the first link carries them for all transducers.
    links_.front()->publish(QStringLiteral("%1/%2/stats").arg(target_.prefix, lineName_),
                            QJsonDocument(message).toJson(QJsonDocument::Compact), target_.qos, false);
}

// Call it when polling has ended: a status change after this would replace the "offline" published
// here.
void MqttPublisher::finish(int patienceMs, std::function<void()> done)
{
    statsTimer_.stop();
    publishStatistics();
    // Sent explicitly, because a clean disconnect makes the broker discard the will.
    for (std::size_t i = 0; i < links_.size(); ++i)
        links_[i]->publish(topic(i, "status"), kOffline.toUtf8(), 1, true);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    finishPoll_.setInterval(20);
    // Looked at every 20 ms, so `done` never runs inside finish() itself; with no links it runs at
    // the first tick.
    connect(&finishPoll_, &QTimer::timeout, this, [this, waited, patienceMs, done = std::move(done)] {
        const bool drained = std::all_of(links_.begin(), links_.end(), [](const auto& l) { return l->drained(); });
        if (!drained && waited->elapsed() < patienceMs)
            return;
        // Stopped first, so that `done` runs once.
        finishPoll_.stop();
        // Stopping a link leaves its queue as it is, so undelivered() still tells afterwards what
        // the broker did not take.
        for (const auto& link : links_)
            link->stop();
        done();
    });
    finishPoll_.start();
}

std::size_t MqttPublisher::dropped() const
{
    std::size_t sum = 0;
    for (const auto& link : links_)
        sum += link->dropped();
    return sum;
}

std::size_t MqttPublisher::undelivered() const
{
    std::size_t sum = 0;
    for (const auto& link : links_)
        sum += link->undelivered();
    return sum;
}
