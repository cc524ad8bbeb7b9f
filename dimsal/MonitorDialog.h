#pragma once

#include "ControlIds.h"
#include "PollSession.h"
#include "TrafficWindow.h"
#include "TrendWindow.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <memory>

class Clock;
class DataExchange;
class Prompter;
class FilePanel;
class PortPanel;
class ModbusPanel;
class NominalPanel;
class SettingsPanel;
class SystemMenu;
class QAction;

namespace Ui {
class MonitorDialog;
}

// The monitor's one window: the form, its settings panels and their wiring. What the monitor
// does (port, poll cycle, values, log) is the PollSession it owns; the window shows the session's
// state, hands it what a person types and answers its signals with message boxes.
class MonitorDialog : public QDialog {
    Q_OBJECT

public:
    MonitorDialog(Prompter& prompter, Clock& clock, QWidget* parent = nullptr);
    ~MonitorDialog() override;

    PollSession& session() { return *session_; }
    const PollSession& session() const { return *session_; }
    Prompter& prompter() { return prompter_; }

    // ---- start-up, small handlers
    void initialise();
    void openFilePanel();
    void openPortPanel();
    void openModbusPanel();
    void openNominalPanel();
    // The panel shown now, nullptr when none.
    FilePanel* filePanel() const;
    PortPanel* portPanel() const;
    ModbusPanel* modbusPanel() const;
    NominalPanel* nominalPanel() const;
    // A panel that closed itself.
    void forgetPanel(SettingsPanel* panel);
    // Ids 16..31 open the About box (the "About" item of the context menu and F1 send 16).
    void onSystemCommand(int id);
    // The hidden default button: Enter takes the typed fields and shows them again.
    void onDefaultButton();
    void onRecordTimedClicked();
    void startPolling();
    void stopPolling();
    void toggleUnits();

    // ---- configuration: the open dialog, the file read by the session, the boxes
    void loadConfigFile();
    // While the file dialog is shown the file panel stays open.
    bool isFileDialogOpen() const { return fileDialogOpen_; }

    // ---- operations of the settings panels
    // A port picked in the port panel; the port label's tooltip follows.
    void changePort(const QString& portName);

    // ---- the views beside the window: "Обмен по линии" (Ctrl+T) and "График" (Ctrl+G); each
    // opens once and is brought forward when asked again.
    TrafficWindow* openTrafficWindow();
    TrendWindow* openTrendWindow();
    TrafficWindow* trafficWindow() const { return trafficWindow_; }
    TrendWindow* trendWindow() const { return trendWindow_; }
    QAction* trafficAction() const { return trafficAction_; }
    QAction* trendAction() const { return trendAction_; }

    // The window's data exchange with the session: save takes the controls into the session
    // (false when a typed field was refused with a message), load shows the session's fields.
    bool saveForm();
    void loadForm();
    // Shows what the session changed: at once, or during a poll tick once the tick is over (one
    // load for all its signals).
    void showSession();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindControls();
    void connectSession();
    void showPanel(SettingsPanel* panel, int resourceId, int x, int y);
    void setIdleControls();
    void setPollingControls();
    void showMinPollPeriod();
    // Paints the value boxes of parameters the configuration does not show black.
    void valueBoxColour();
    void updatePortToolTips();
    void onStartRefused(PollSession::StartRefusal why);
    void onReplyFailed(const ReplyJudgement& judgement);
    void onLogFailed(const QString& path);

    Prompter& prompter_;
    std::unique_ptr<PollSession> session_;
    std::unique_ptr<Ui::MonitorDialog> ui_;
    std::unique_ptr<DataExchange> dx_;
    // The form's controls by number, for the many look-ups of bindings and colours.
    ControlIndex controls_;
    std::unique_ptr<SystemMenu> systemMenu_;
    // What the controls are exchanged with: a copy of the session's fields.
    PollSession::Form form_;
    QIcon icon_;
    bool fileDialogOpen_ = false;
    bool loadPending_ = false;

    QPointer<FilePanel> filePanel_;
    QPointer<PortPanel> portPanel_;
    QPointer<ModbusPanel> modbusPanel_;
    QPointer<NominalPanel> nominalPanel_;

    void addViewActions();
    QAction* trafficAction_ = nullptr;
    QAction* trendAction_ = nullptr;
    QPointer<TrafficWindow> trafficWindow_;
    QPointer<TrendWindow> trendWindow_;
};
