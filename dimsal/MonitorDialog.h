#pragma once

#include "Bytes.h"
#include "DataExchange.h"
#include "DeviceSettings.h"
#include "SerialPort.h"
#include "Values.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

class Clock;
class Prompter;
class FilePanel;
class PortPanel;
class ModbusPanel;
class NominalPanel;
class SettingsPanel;

namespace Ui { class MonitorDialog; }

// The four line settings as texts; joined with commas they are what SerialPort::Configure takes.
struct LinkTexts {
    QString baud = QStringLiteral("9600");
    QString parity = QStringLiteral("НЕТ");
    QString dataBits = QStringLiteral("7");
    QString stopBits = QStringLiteral("2");

    QString settingsText() const { return baud + ',' + parity + ',' + dataBits + ',' + stopBits; }
};

// The monitor's one window. It owns every piece of the monitor's state for its whole life: the
// port, the link settings, the poll list of the loaded configuration, the timers, the codes and
// value texts, the open log and the settings panels. The fields are public so that the panels
// (which edit them in place) and the tests can reach them; every change goes through the methods
// below.
class MonitorDialog : public QDialog {
    Q_OBJECT

public:
    MonitorDialog(Prompter& prompter, Clock& clock, QWidget* parent = nullptr);
    ~MonitorDialog() override;

    // ---- start-up, small handlers
    void OnInitDialog();
    void applyLinkSettings(std::uint8_t settings);
    void showPanel(SettingsPanel* panel, int resourceId, int x, int y);
    void openFilePanel();
    void openPortPanel();
    void openModbusPanel();
    void openNominalPanel();
    // Ids 16..31 open the About box (the "About" item of the context menu and F1 send 16).
    void onSystemCommand(int id);
    // The hidden default button: Enter takes the typed fields and shows them again.
    void onDefaultButton();
    void onRecordTimedClicked();

    // ---- poll cycle
    void startPolling();
    void stopPolling();
    void onPollTick();
    void onDurationTick();
    void sendPollRequest();
    void updateMinPollPeriod();

    // ---- values
    void decodeValues(const Bytes& replyData);
    void computeDerived();
    void refreshDisplay();
    void resetValues();
    void toggleUnits();
    // Paints the value boxes of parameters the configuration does not show black.
    void valueBoxColour();

    // ---- configuration
    void loadConfigFile();

    // ---- measurement log
    void openLog();
    void writeLogRow();
    void closeLog();
    QString logFolder() const;

    // ---- settings panels' operations on the window's state
    void changePort(const QString& newName);
    enum class LineSetting { Parity, StopBits, Baud };
    void changeLineSetting(LineSetting which, const QString& text);
    void setNominalVoltage(double volts);
    void setNominalCurrent(double amperes);
    void forgetPanel(SettingsPanel* panel);
    // The line as linkTexts now describe it.
    void configurePort();
    // The device behind a port name, and why its last open failed, for tooltips.
    QString portToolTip(const QString& portName) const;

    DataExchange& exchange() { return *dx_; }
    Prompter& prompter() { return prompter_; }

    // ---- state
    SerialPort port;
    QString portName;
    QString openPortName;
    LinkTexts linkTexts;
    int rtuMode = 0;
    std::uint8_t slaveAddress = 1;

    QString configPath;
    QStringList pollList;  // name, size, name, size, ... of the shown rows
    std::uint16_t startRegister = 0xFFFF;
    // Before any file is read the window shows four-wire values (the S box black).
    NetworkMode networkMode = NetworkMode::FourWire;

    ParamPresent paramPresent = allParamsPresent();
    MonitorValues values;
    ConversionFactors factors;
    bool physicalUnits = false;

    int running = 0;
    unsigned pollPeriod = 500;
    unsigned minPollPeriod = 0;
    bool recordTimed = false;
    QString recordTime = QStringLiteral("00 : 00 : 15");
    QString remainingTime = QStringLiteral("00 : 00 : 00");
    QDateTime recordStart;
    QDateTime recordEnd;  // absolute: start (whole seconds) + the duration
    int firstReplyPending = 1;
    unsigned replyCount = 0;
    unsigned requestCount = 0;

    bool saveLog = false;
    QString logFileName;
    std::unique_ptr<QFile> logFile;

    QPointer<FilePanel> filePanel;
    QPointer<PortPanel> portPanel;
    QPointer<ModbusPanel> modbusPanel;
    QPointer<NominalPanel> nominalPanel;
    int fileDialogOpen = 0;

    QTimer PollTimer;
    QTimer DurationTimer;

    // errno of the last failed open of each port name, 0 or absent when it opened.
    std::map<QString, int> lastOpenError;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void armPollTimer();
    void bindControls();
    void setIdleControls();
    void setPollingControls();
    void updatePortToolTips();
    bool tryOpen(const QString& name);

    Prompter& prompter_;
    Clock& clock_;
    bool inPollTick_ = false;  // onPollTick is showing a message box
    std::unique_ptr<Ui::MonitorDialog> ui_;
    std::unique_ptr<DataExchange> dx_;
    QIcon icon_;
};
