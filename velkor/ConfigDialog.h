#pragma once

#include "ConfigBlock.h"
#include "DataExchange.h"
#include "RegisterMap.h"
#include "SerialPort.h"

#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QMap>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

namespace Ui {
class ConfigDialog;
}
class Prompter;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// The configuration tool's main window (dialog 102). It owns all of the tool's state: the serial
// port, the configuration image, the register map and the two exchange timers. Every operation is
// a public method so that tests can drive it as the controls and timers would.
class ConfigDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProgressMax = 500;
    static constexpr int kReadDeadlineMs = 1000;
    static constexpr int kWriteDeadlineMs = 4000;
    static constexpr int kProgressTickMs = 50;
    static constexpr int kAboutCommand = 16;
    static inline const char* kNoPort = "НЕТ";
    static constexpr LineSettings kHostLineSettings{9600, Parity::None, 7, StopBits::Two};
    // One read at the deadline takes at most this much of what the port holds.
    static constexpr std::size_t kReceiveBufferSize = 1000;

    explicit ConfigDialog(Prompter& prompter, QWidget* parent = nullptr);
    ~ConfigDialog() override;

    // ---- window and port
    void onPortChanged();
    // System commands 16..31 open the About box; anything else is left alone.
    void onSystemCommand(int id);

    // ---- exchange with the transducer
    void sendReadRequest();
    void startRead();
    void startWrite();
    void onProgressTick();
    void onReplyDeadline();

    // ---- configuration image and field rules
    std::uint8_t encodeLinkSettings() const;
    void decodeLinkSettings(std::uint8_t settings);
    void buildConfigBlock();
    // false when the block is too short for the map (nothing shown then).
    bool applyConfigBlock();
    void onCellSizeChanged();
    void relayoutAddresses();
    void onAddressChanged();
    void onNetworkRadio(NetworkMode mode);

    // ---- device models
    int selectModel(int identifier);

    // ---- register list
    void openRegisterDialog();
    int firstSelectedRow() const;

    // ---- configuration file
    void saveConfigFile();
    void openConfigFile();

    // ---- state, for the register editor and for tests
    Prompter& prompter() { return prompter_; }
    QTreeWidget* registerList() const;
    RegisterMap& registerMap() { return map_; }
    const RegisterMap& registerMap() const { return map_; }
    std::uint8_t cellSize() const { return cellSize_; }
    std::uint8_t deviceAddress() const { return deviceAddress_; }
    NetworkMode networkMode() const { return networkMode_; }
    int networkChoice() const { return networkChoice_; }
    int transferMode() const { return transferMode_; }
    int deviceId() const { return deviceId_; }
    void setDeviceId(int id) { deviceId_ = id; }
    const QByteArray& configBlock() const { return configBlock_; }
    const QString& configFileName() const { return configFileName_; }
    const QString& portName() const { return portName_; }
    const QString& openPortName() const { return openPortName_; }
    int writePending() const { return writePending_; }
    int progressPos() const { return progressPos_; }
    int progressStep() const { return progressStep_; }
    const QByteArray& frameText() const { return frameText_; }
    SerialPort& serialPort() { return port_; }
    QTimer& replyTimer() { return ReplyTimer; }
    QTimer& progressTimer() { return ProgressTimer; }
    DataExchange& dataExchange() { return exchange_; }
    const QIcon& applicationIcon() const { return icon_; }

    // Shows the map in the register list: every listed row, each selected.
    void showRegisterMap();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void done(int result) override;

private:
    void initialise();
    void bindFields();
    void connectControls();
    bool openPort(const QString& name);
    void configureAndDrain();
    void selectPortInCombo(int startAfter);
    void updatePortToolTips();
    void showError(const QString& text);
    bool lineSettingsChosen() const;
    void setProgress(int position);
    void copyListIntoRows();
    void appendListRow(const RegisterEntry& row);

    std::unique_ptr<Ui::ConfigDialog> ui;
    Prompter& prompter_;
    DataExchange exchange_;
    SerialPort port_{true};
    QIcon icon_;

    QString portName_;
    QString openPortName_;
    QMap<QString, int> openFailures_;  // errno of the last failed open, per port name

    QByteArray configBlock_;
    int deviceId_ = 0;
    std::uint8_t deviceAddress_ = 0;
    std::uint8_t cellSize_ = 0;
    int transferMode_ = -1;
    int networkChoice_ = -1;
    NetworkMode networkMode_ = NetworkMode::FourWire;
    RegisterMap map_;
    QString configFileName_;

    int writePending_ = 0;
    int progressPos_ = 0;
    int progressStep_ = 0;
    QByteArray frameText_;
    int initialised_ = 0;

    QTimer ReplyTimer;
    QTimer ProgressTimer;
};
