#pragma once

#include "LineScan.h"

#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <vector>

class PollEngine;
class Prompter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "Найти преобразователи": scans the monitor's line (while polling is stopped) and lists the
// transducers as they answer; each can be put on the line, from a file the user picks or from a
// new file made from a model's default map and the settings it was found at. It knows the engine
// and the prompter only.
class ScanWindow : public QDialog {
    Q_OBJECT

public:
    enum Column { AddressColumn, SettingsColumn, LineColumn, ResponseColumn, AnswerColumn, AddColumn, ColumnCount };

    ScanWindow(PollEngine& engine, Prompter& prompter, QWidget* parent = nullptr);
    ~ScanWindow() override;

    // The models a new file can be made for.
    static const std::vector<int>& knownModels();

    // What the window's controls ask for, the line's own settings standing in for "this line".
    LineScan::Plan plan(std::uint8_t lineSettings) const;
    void startScan();
    void cancelScan();
    bool isScanning() const { return scanning_; }
    const std::vector<ScanFinding>& findings() const { return findings_; }
    // Puts the transducer of finding `row` on the line: from a file the user picks, or (model
    // given) from a new file of that model's default map at the settings it was found at.
    void addFound(std::size_t row, int model = 0);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onProbing(const ScanProbe& probe);
    void onFound(const ScanFinding& finding);
    void onFinished();
    void showAddResult(const QString& fileName, int outcome, const QString& detail);

    PollEngine& engine_;
    Prompter& prompter_;
    QComboBox* settingsChoice_ = nullptr;
    QLineEdit* addresses_ = nullptr;
    QCheckBox* first_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* table_ = nullptr;
    bool scanning_ = false;
    std::size_t total_ = 0;
    std::size_t asked_ = 0;
    std::vector<ScanFinding> findings_;
};
