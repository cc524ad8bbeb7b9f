#include "ConfigSession.h"

#include "Clock.h"
#include "ConfigBackup.h"
#include "ConfigBlock.h"
#include "ConfigExchange.h"
#include "DeviceModel.h"
#include "FunctionCodes.h"

#include <QDateTime>
#include <QMetaMethod>

#include <utility>

ConfigSession::ConfigSession(QObject* parent) : QObject(parent), ports_(port_, [this] { configureAndDrain(); })
{
    replyTimer_.setObjectName(QStringLiteral("ReplyTimer"));
    progressTimer_.setObjectName(QStringLiteral("ProgressTimer"));
    connect(&replyTimer_, &QTimer::timeout, this, &ConfigSession::onReplyDeadline);
    connect(&progressTimer_, &QTimer::timeout, this, &ConfigSession::onProgressTick);
}

ConfigSession::~ConfigSession()
{
    close();
}

// ---------------------------------------------------------------- port

void ConfigSession::openFirstPort()
{
    ports_.openFirstWorking();
    // Set even when no port opened (it then does nothing), as the start always has.
    port_.configure(kHostLineSettings);
}

void ConfigSession::switchPort(const std::string& name)
{
    ports_.switchTo(name);
}

void ConfigSession::configureAndDrain()
{
    port_.configure(kHostLineSettings);
    // Whatever waited on the line belongs to nobody's request.
    (void)port_.readAvailable(kReceiveBufferSize);
}

void ConfigSession::close()
{
    replyTimer_.stop();
    progressTimer_.stop();
    port_.close();
}

// ---------------------------------------------------------------- exchange

void ConfigSession::sendReadRequest()
{
    const Bytes frame = readRequestFrame(static_cast<std::uint16_t>(deviceId_ & 0xFFFF));
    port_.write(frame);
    recordSent(frame);
    replyTimer_.start(kReadDeadlineMs);
}

bool ConfigSession::startRead()
{
    if (writePending_)
        return false;
    sendReadRequest();
    progressTimer_.start(kProgressTickMs);
    emit progressChanged(0);
    progressPos_ = 0;
    progressStep_ = 20;
    return true;
}

void ConfigSession::startWrite(const std::function<DeviceSettings()>& takeSettings)
{
    writePending_ = true;
    // Deliberate: the old block is forgotten before the fields are taken, so a deadline that fires
    // while a validation box is up finds no block to compare an echo with.
    configBlock_.clear();
    ConfigImage image;
    image.settings = takeSettings();
    image.deviceId = static_cast<std::uint16_t>(deviceId_ & 0xFFFF);
    configBlock_ = buildConfigBlock(image, map_);
    sentImage_ = transducerImageContents(writeLayoutToDeviceLayout(configBlock_), map_);
    const Bytes frame = writeRequestFrame(configBlock_);
    frameText_ = QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    port_.write(frame);
    recordSent(frame);
    replyTimer_.start(kWriteDeadlineMs);
    progressTimer_.start(kProgressTickMs);
    emit progressChanged(0);
    progressPos_ = 0;
    progressStep_ = 5;
}

void ConfigSession::onProgressTick()
{
    const int old = progressPos_;
    progressPos_ = old + progressStep_;
    // Deliberate: the timer stops one tick after the bar is full, and the position runs past the
    // end (the bar clamps it).
    if (old >= kProgressMax)
        progressTimer_.stop();
    emit progressTicked(progressPos_);
}

void ConfigSession::fail(const QString& text)
{
    progressTimer_.stop();
    emit errorOccurred(text);
}

void ConfigSession::onReplyDeadline()
{
    replyTimer_.stop();
    writePending_ = false;
    // Whatever this deadline judges, the exchange of the pending write is over.
    std::optional<ConfigFileContents> sentImage = std::exchange(sentImage_, std::nullopt);
    const Bytes received = port_.readAvailable(kReceiveBufferSize);
    if (!received.empty() && received[0] == ':')
        frameText_ =
            QByteArray(reinterpret_cast<const char*>(received.data()), static_cast<qsizetype>(received.size()));

    const ConfigReply reply = decodeConfigReply(received, static_cast<int>(map_.registerRows.size()), configBlock_);
    recordReply(received, reply);
    switch (reply.kind) {
    case ReplyKind::NoReply:
        fail(tr("Преобразователь не отвечает"));
        break;
    case ReplyKind::ReceptionError:
        fail(tr("Ошибка при приеме данных"));
        break;
    case ReplyKind::ReadData:
        configBlock_ = reply.block;
        transducerImage_ = transducerImageContents(reply.block, map_);
        emit readDataReceived();
        break;
    case ReplyKind::WriteEchoMatch:
        // The transducer now holds what was sent, even when it cannot be shown below.
        if (sentImage) {
            transducerImage_ = std::move(sentImage);
            transducerImage_->settings.address = reply.address;
        }
        // Deliberate: the block sent stays in the write layout but for its first byte, the address
        // that answered; read as the device layout only bytes 0 and 3 onwards mean anything.
        configBlock_[0] = reply.address;
        // The map can have changed under a pending write (a file opened meanwhile): a block too
        // short for it is not shown. Only its length decides (the window lists no more rows
        // than the map has).
        if (decodeDeviceBlock(configBlock_, static_cast<int>(map_.registerRows.size()), 0))
            emit writeEchoMatched();
        else
            fail(tr("Ошибка при приеме данных"));
        break;
    case ReplyKind::WriteEchoDiffers:
        fail(tr("Ошибка при передаче данных"));
        break;
    case ReplyKind::WriteEchoNoBlock:
    case ReplyKind::Ignored:
        break;
    case ReplyKind::Exception: {
        const int reported = reply.reportedId;
        if (reported == deviceId_)
            break;
        // Another model answered a read: take its map and ask again with its identifier.
        if ((reply.function & 0x7F) != kWriteConfig && selectModel(reported)) {
            deviceId_ = reported;
            sendReadRequest();
            break;
        }
        fail(QStringLiteral("%1 %2 %3 %4")
                 .arg(tr("Ошибка ID устройства"))
                 .arg(reported)
                 .arg(tr("вместо"))
                 .arg(deviceId_));
        break;
    }
    }
}

// ---------------------------------------------------------------- the line, for the traffic view

bool ConfigSession::recordingFrames() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&ConfigSession::frameRecorded);
    return isSignalConnected(signal);
}

std::int64_t ConfigSession::frameTime() const
{
    return (clock_ ? clock_->localNow() : QDateTime::currentDateTime()).toMSecsSinceEpoch();
}

void ConfigSession::recordSent(const Bytes& frame)
{
    statistics_.countRequest();
    if (recordingFrames())
        emit frameRecorded(requestRecord(frame, false, frameTime()));
    emit statisticsChanged();
}

void ConfigSession::recordReply(const Bytes& received, const ConfigReply& reply)
{
    std::string meaning;
    if (reply.kind == ReplyKind::Exception)
        meaning = tr("Ошибка ID устройства %1").arg(reply.reportedId).toStdString();
    const ReplyVerdict verdict = configReplyVerdict(received, reply, meaning);
    statistics_.countReply(verdict);
    if (recordingFrames())
        emit frameRecorded(replyRecord(received, verdict, false, frameTime()));
    emit statisticsChanged();
}

// ---------------------------------------------------------------- device models

bool ConfigSession::selectModel(int identifier)
{
    map_.clear();
    const DeviceModel* model = findDeviceModel(identifier);
    if (!model) {
        // Deliberate: an unknown identifier leaves the map empty (a failed read retry shows an
        // empty list) and the file name as it was.
        emit registerMapReplaced(QString());
        return false;
    }
    map_ = defaultRegisterMap(*model);
    emit registerMapReplaced(QString::fromUtf8(model->defaultFileName));
    return true;
}

void ConfigSession::setRow(int row, const RegisterEntry& entry)
{
    if (row >= 0 && row < map_.registerRows.size())
        map_.registerRows[row] = entry;
}

void ConfigSession::setRowAddress(int row, const QString& address)
{
    if (row >= 0 && row < map_.registerRows.size())
        map_.registerRows[row].address = address;
}
