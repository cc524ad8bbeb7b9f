#pragma once

#include "Bytes.h"
#include "LinePort.h"
#include "LineSettings.h"
#include "PortSelector.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>

// The monitor's line: the port and which one is chosen, the line settings as a person picks them
// (and parsed once), the framing; a port whose device went away is
// reopened every second until it is back.
class PollLine : public QObject {
    Q_OBJECT

public:
    static inline const QString kNoPort = QStringLiteral("НЕТ");

    // The four line settings as a person picks them; joined with commas they are the settings
    // text parseSettingsText reads.
    struct LinkTexts {
        QString baud = QStringLiteral("9600");
        QString parity = QStringLiteral("НЕТ");
        QString dataBits = QStringLiteral("7");
        QString stopBits = QStringLiteral("2");

        QString settingsText() const { return baud + ',' + parity + ',' + dataBits + ',' + stopBits; }
    };
    enum class LineSetting { Parity, StopBits, Baud };

    explicit PollLine(QObject* parent = nullptr);
    ~PollLine() override;

    // The line the monitor opens with: the first port of COM1..COM8 that opens (or `portName`: a
    // COM name or a device path), ASCII 9600 7N2.
    void begin(const QString& portName);

    QString chosenPort() const;
    QString openPort() const;
    bool isOpen() const { return port_.isOpen(); }
    // errno of the last failed open of `portName` (0: it opened, or was never tried).
    int portOpenError(const QString& portName) const;
    // The device behind a port name and why its last open failed.
    QString portToolTip(const QString& portName) const;
    // A person picked a port (see PortSelector::switchTo).
    void switchPort(const QString& portName);

    // Ignored while no port is chosen; the baud rate also moves the minimum period.
    void changeLineSetting(LineSetting which, const QString& text);
    // The link settings byte of a transducer: baud, parity, stop bits, framing (and data bits).
    void applyLinkSettings(std::uint8_t settings);
    // ASCII (7 data bits) or RTU (8); the minimum period follows.
    void setRtuMode(bool rtu);
    const LinkTexts& linkTexts() const { return linkTexts_; }
    bool rtuMode() const { return rtuMode_; }
    // One character on the wire; zero for settings no line can take.
    std::chrono::microseconds characterTime() const;

    LinePort& port() { return port_; }
    // The line as its texts describe it, again: after someone else (a scan) has set the port.
    void restoreSettings() { configurePort(); }
    // A failed write is not reported: it shows up at the judgement as silence.
    void send(const Bytes& frame);
    bool hungUp() const { return port_.hungUp(); }

    // The chosen port's device went away: portLost, then a try every second until portRestored.
    void startReopening();
    void stopReopening() { reopenTimer_.stop(); }
    bool isReopening() const { return reopenTimer_.isActive(); }

signals:
    // The port's descriptor is about to close or change: nothing may go on watching it.
    void portClosing();
    // The baud rate or the framing changed by a person's choice: the minimum period follows.
    void timingChanged();
    void portLost(const QString& portName);
    void portRestored();

private:
    friend class PollSessionSeam;
    void onReopenTick();
    void setLinkTexts(const LinkTexts& texts);
    // The line as the link texts describe it.
    void configurePort();

    LinePort port_;
    PortSelector ports_;
    LinkTexts linkTexts_;
    // linkTexts_ parsed when they change; none for a text no line can take.
    std::optional<LineSettings> lineSettings_;
    bool rtuMode_ = false;
    QTimer reopenTimer_;
};
