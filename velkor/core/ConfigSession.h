#pragma once

#include "Bytes.h"
#include "ConfigFile.h"
#include "FrameRecord.h"
#include "DeviceSettings.h"
#include "LinePort.h"
#include "LineSettings.h"
#include "LineStatistics.h"
#include "PortSelector.h"
#include "RegisterMap.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// The configuration tool's engine: the port, the vendor read (0x64) and write (0x65) exchange
// with its reply deadline and progress timers, the configuration image, the device identifier and
// the register map. It knows nothing of the window: it reports through signals, and the window
// fills its controls from what is reported and shows the messages.
//
// One exchange: startRead()/startWrite() send a request and start both timers; the reply is judged
// only at onReplyDeadline() (the port is never waited on). The handlers are public so that tests
// fire the timers themselves.
class Clock;
struct ConfigReply;

class ConfigSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressMax = 500;
    static constexpr int kReadDeadlineMs = 1000;
    static constexpr int kWriteDeadlineMs = 4000;
    static constexpr int kProgressTickMs = 50;
    static constexpr LineSettings kHostLineSettings{9600, Parity::None, 7, StopBits::Two};
    // One read at the deadline takes at most this much of what the port holds.
    static constexpr std::size_t kReceiveBufferSize = 1000;

    explicit ConfigSession(QObject* parent = nullptr);
    ~ConfigSession() override;

    // ---- port
    // At start: the first of COM1..COM8 that opens, set to the host line settings.
    void openFirstPort();
    // The person chose a port name ("COM1".."COM8" or "НЕТ"); see PortSelector::switchTo.
    void switchPort(const std::string& name);
    const PortSelector& ports() const { return ports_; }
    LinePort& port() { return port_; }
    // Ends any exchange in progress and lets the port go (the window closes).
    void close();

    // ---- exchange
    // false (nothing sent) while a write waits for its echo.
    bool startRead();
    // `takeSettings` is asked for the image's settings once the write is pending and the last
    // block forgotten; the window takes its fields there.
    void startWrite(const std::function<DeviceSettings()>& takeSettings);
    void sendReadRequest();
    void onReplyDeadline();
    void onProgressTick();

    // ---- device models
    // Empties the map; for a known identifier loads the model's default map. true when known.
    bool selectModel(int identifier);

    // ---- state
    int deviceId() const { return deviceId_; }
    void setDeviceId(int id) { deviceId_ = id; }
    const RegisterMap& registerMap() const { return map_; }
    // An opened file's map.
    void setRegisterMap(const RegisterMap& map) { map_ = map; }
    // A row's texts as the window lists them (edited, re-laid out, or shown after a read). A row
    // the map does not have is left alone.
    void setRow(int row, const RegisterEntry& entry);
    void setRowAddress(int row, const QString& address);
    // The last block read (device layout) or written (device layout once echoed).
    const Bytes& configBlock() const { return configBlock_; }
    // The image the transducer last gave (the latest read data, or the image of the latest write
    // whose echo matched, with the address that answered), every row as it reported it. Empty
    // until one has come: what a backup before a write holds.
    const std::optional<ConfigFileContents>& transducerImage() const { return transducerImage_; }
    bool writePending() const { return writePending_; }
    int progressPosition() const { return progressPos_; }
    int progressStep() const { return progressStep_; }
    // The last request written, or the last reply that began with ':'.
    const QByteArray& frameText() const { return frameText_; }
    QTimer& replyTimer() { return replyTimer_; }
    QTimer& progressTimer() { return progressTimer_; }

    // ---- the line, for the traffic view
    // Every request and how its reply was judged since the session began.
    const LineStatistics& statistics() const { return statistics_; }
    // The frames' times come from `clock` (the system's while none is set).
    void setClock(const Clock* clock) { clock_ = clock; }

signals:
    // The bar is to show `position` (not clamped): at the start of an exchange.
    void progressChanged(int position);
    // The same on each tick of the progress timer.
    void progressTicked(int position);
    // A read reply is in configBlock(): the window shows it and takes the listed texts back.
    void readDataReceived();
    // The echo of a write matched and configBlock() holds it: the window shows it.
    void writeEchoMatched();
    // The map was replaced (identification): `defaultFileName` is the model's file, empty when the
    // identifier names no model and the map is left empty.
    void registerMapReplaced(const QString& defaultFileName);
    // An exchange failed; the progress timer has already stopped. `text` is the message to show.
    void errorOccurred(const QString& text);
    // A request went out or a reply was judged; emitted only while something listens.
    void frameRecorded(const FrameRecord& frame);
    // statistics() changed.
    void statisticsChanged();

private:
    void configureAndDrain();
    void fail(const QString& text);
    bool recordingFrames() const;
    std::int64_t frameTime() const;
    void recordSent(const Bytes& frame);
    void recordReply(const Bytes& received, const ConfigReply& reply);

    LinePort port_{LinePort::Use::Configuration};
    PortSelector ports_;

    Bytes configBlock_;
    std::optional<ConfigFileContents> transducerImage_;
    // The image the pending write sends, with the map it was built from: the transducer's once
    // the echo matches (the map may change before that).
    std::optional<ConfigFileContents> sentImage_;
    int deviceId_ = 0;
    RegisterMap map_;

    bool writePending_ = false;
    int progressPos_ = 0;
    int progressStep_ = 0;
    QByteArray frameText_;

    QTimer replyTimer_;
    QTimer progressTimer_;

    LineStatistics statistics_;
    const Clock* clock_ = nullptr;
};
