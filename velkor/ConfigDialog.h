#pragma once

#include "AboutBox.h"
#include "ConfigSession.h"
#include "DataExchange.h"
#include "DeviceSettings.h"
#include "RegisterRows.h"
#include "TrafficWindow.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <QPointer>

#include <cstdint>
#include <memory>

namespace Ui {
class ConfigDialog;
}
class Clock;
class Prompter;
class QAction;
class QComboBox;
class QTreeWidget;
struct FileDialogRequest;

// The configuration tool's main window (dialog 102): the form and its field rules. The exchange,
// the port, the identifier and the register map belong to its ConfigSession; the window passes
// the controls' commands on to it and shows what it reports.
class ConfigDialog : public QDialog, public RegisterRows {
    Q_OBJECT
public:
    // `clock` names the backups taken before a write; without one, the system's.
    ConfigDialog(Prompter& prompter, Clock& clock, QWidget* parent = nullptr);
    explicit ConfigDialog(Prompter& prompter, QWidget* parent = nullptr);
    ~ConfigDialog() override;

    // ---- window and port
    void onPortChanged();
    // System commands 16..31 open the About box; anything else is left alone.
    void onSystemCommand(int id);

    // ---- the buttons of the exchange
    void startRead();
    void startWrite();

    // ---- field rules
    std::uint8_t encodeLinkSettings() const;
    void decodeLinkSettings(std::uint8_t settings);
    // What the fields say about the transducer, as a write or a saved file carries it.
    DeviceSettings deviceSettings() const;
    void onCellSizeChanged();
    void relayoutAddresses();
    void onAddressChanged();
    void onNetworkRadio(NetworkMode mode);

    // ---- register list
    // The list shows the session's map and nothing else: an edit goes into the map, and the list
    // row shows what the map then holds.
    void openRegisterDialog();
    int firstSelectedRow() const;
    // Shows the map in the register list: every listed row, each selected.
    void showRegisterMap();
    // ---- the rows the register editor works on
    int listedCount() const override { return static_cast<int>(listedRows_.size()); }
    std::optional<RegisterEntry> listedRow(int row) const override;
    int selectedRow() const override { return firstSelectedRow(); }
    int cellSize() const override { return cellSize_; }
    // A listed row as edited, by its place in the list.
    void setListedRow(int row, const QString& address, const QString& size, const QString& coefficient) override;
    void setListedAddress(int row, const QString& address) override;

    // ---- configuration file
    void saveConfigFile();
    void openConfigFile();
    // "Открыть резервную копию…": "Открыть" with the dialog in the backups folder.
    void openBackupFile();
    // "Сравнить с файлом…" (Ctrl+D): a window listing what differs between this one and a file.
    void compareWithFile();

    // ---- "Обмен по линии" (Ctrl+T): opens once, brought forward when asked again
    TrafficWindow* openTrafficWindow();
    TrafficWindow* trafficWindow() const { return trafficWindow_; }
    QAction* trafficAction() const { return trafficAction_; }

    // ---- for the register editor and for tests
    Prompter& prompter() { return prompter_; }
    ConfigSession& session() { return session_; }
    QTreeWidget* registerList() const;
    DataExchange& dataExchange() { return exchange_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void done(int result) override;

private:
    void initialise();
    void bindFields();
    void connectControls();
    void connectSession();
    void selectPortInCombo(int startAfter);
    void updatePortToolTips();
    void showError(const QString& text);
    bool lineSettingsChosen() const;
    void setProgress(int position);
    // false when the session's block is too short for the map (nothing shown then).
    bool applyConfigBlock();
    // Lists these rows of the map, each selected.
    void listRows(const QList<int>& mapRows);
    void showListedRow(int row);
    void onRegisterMapReplaced(const QString& defaultFileName);
    // true when the write may go: the transducer's last image is backed up, or there is none,
    // or the person chose to write without a backup.
    bool backUpTransducerImage();
    void openConfigFileWith(const FileDialogRequest& request);

    std::unique_ptr<Ui::ConfigDialog> ui_;
    Prompter& prompter_;
    Clock& clock_;
    DataExchange exchange_;
    ConfigSession session_;
    SystemMenu systemMenu_;
    QAction* openBackupAction_ = nullptr;
    QAction* compareAction_ = nullptr;
    void addViewActions();
    QAction* trafficAction_ = nullptr;
    QPointer<TrafficWindow> trafficWindow_;
    QIcon icon_;

    std::uint8_t deviceAddress_ = 0;
    std::uint8_t cellSize_ = 0;
    int transferMode_ = -1;
    int networkChoice_ = -1;
    NetworkMode networkMode_ = NetworkMode::FourWire;
    QString configFileName_;
    // The map row each list row shows, in list order (a file can keep rows out of the list that
    // its map still counts as listed).
    QList<int> listedRows_;
    bool initialised_ = false;
};
