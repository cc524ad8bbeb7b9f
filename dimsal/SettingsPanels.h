#pragma once

#include <QFrame>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class DataExchange;
class PollEngine;
class Prompter;
class QComboBox;

namespace Ui {
class FilePanel;
class PortPanel;
class ModbusPanel;
class NominalPanel;
}  // namespace Ui

// A small settings window shown over the monitor by a header label. It has no OK or Cancel:
// every change is applied to the session at once, and the panel closes itself as soon as the
// keyboard focus leaves it. It is a separate top-level window (not a child of the monitor), so
// that its control identifiers never mix with the monitor's when controls are looked up by
// identifier. What the window must know travels by signals.
class SettingsPanel : public QFrame {
    Q_OBJECT

public:
    SettingsPanel(PollEngine& engine, int resourceId);
    ~SettingsPanel() override;

    int resourceId() const { return resourceId_; }
    // The closing rule of the port, Modbus and nominal panels: the panel stays open when no
    // window of the program has the focus, or when the focus owner's identifier is one of the
    // panel's own (the identifier alone counts, whichever window the control belongs to).
    virtual void applyClosingRule(QWidget* newFocus);
    // Hides the panel, says so (closed), and discards it.
    void closePanel();
    bool isClosed() const { return closed_; }

signals:
    void closed(SettingsPanel* panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A watched control lost the focus to `newFocus` (nullptr: another program).
    virtual void onFocusLost(QWidget* control, QWidget* newFocus);
    void watchFocus(std::initializer_list<QWidget*> controls);
    bool ownsId(int id) const;

    PollEngine& engine_;
    std::vector<int> ownIds_;

private:
    int resourceId_;
    bool closed_ = false;
    bool inFocusLoss_ = false;
};

// Selects the first item that begins with `text`, searching from the item after `startAfter`
// and wrapping round; no item (and an empty text) leaves the list without a selection.
void selectStartingWith(QComboBox* combo, const QString& text, int startAfter);

class FilePanel : public SettingsPanel {
    Q_OBJECT

public:
    explicit FilePanel(PollEngine& engine);
    ~FilePanel() override;
    void setFileName(const QString& name);
    QString fileName() const;
    // Label 1108 "Открыть": asks for a file (openRequested), then shows the name in effect.
    void onOpenClicked();
    // While the file dialog is shown the panel stays open.
    void holdOpen(bool held) { heldOpen_ = held; }
    // Closes whenever edit 1109 loses the focus, unless the file dialog has taken it.
    void applyClosingRule(QWidget* newFocus) override;

signals:
    void openRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString configName();

    std::unique_ptr<Ui::FilePanel> ui_;
    bool heldOpen_ = false;
};

class PortPanel : public SettingsPanel {
    Q_OBJECT

public:
    explicit PortPanel(PollEngine& engine);
    ~PortPanel() override;

signals:
    // Another port was picked (it may not have opened): the port's tooltip follows.
    void portSwitched();

private:
    void onPortSelected();
    void onLineSettingSelected(QComboBox* list);
    void showStoredSelections();
    void showPortToolTips();
    std::unique_ptr<Ui::PortPanel> ui_;
};

class ModbusPanel : public SettingsPanel {
    Q_OBJECT

public:
    ModbusPanel(PollEngine& engine, Prompter& prompter);
    ~ModbusPanel() override;
    // Focus loss of 1091: the address is taken over, then the closing rule.
    void takeAddress(QWidget* newFocus);

protected:
    void showEvent(QShowEvent* event) override;
    void onFocusLost(QWidget* control, QWidget* newFocus) override;

private:
    // Radio 1090 (0, ASCII) or 1092 (1, RTU) clicked.
    void onModeClicked(int mode);
    std::unique_ptr<Ui::ModbusPanel> ui_;
    std::unique_ptr<DataExchange> dx_;
    // The panel's exchange fields: the address as typed, 0 ASCII or 1 RTU.
    std::uint8_t address_ = 1;
    int mode_ = 0;
};

class NominalPanel : public SettingsPanel {
    Q_OBJECT

public:
    explicit NominalPanel(PollEngine& engine);
    ~NominalPanel() override;

private:
    void onVoltageSelected();
    void onCurrentSelected();
    std::unique_ptr<Ui::NominalPanel> ui_;
};
