#pragma once

#include "PollSession.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class PollEngine;
class Prompter;
class QPushButton;
class ScanWindow;
class QTableWidget;
class QTimer;

// "Линия": the transducers on the monitor's line, how each of them answers, and a few of its
// values; transducers join and leave the line here, and one is chosen for the main window to show.
// It knows the engine and the prompter only: the main window follows the session's own signals.
class LineWindow : public QDialog {
    Q_OBJECT

public:
    enum Column {
        AddressColumn,
        ModelColumn,
        FileColumn,
        StateColumn,
        GoodColumn,
        FailedColumn,
        ResponseColumn,
        FirstValueColumn,  // Ua, Ia, P, f
        ColumnCount = FirstValueColumn + 4,
    };
    // The parameters shown at a glance, in their columns' order.
    static constexpr std::array<int, 4> kGlanceParameters{0, 4, 14, kFrequencyIndex};

    // One transducer as its row shows it, copied out of the session with all the others at once.
    struct Row {
        enum class State { NotPolled, WaitingForPort, Polling, NotAnswering, Failed };
        std::uint8_t address = 0;
        QString configPath;
        QString fileName;
        std::uint32_t model = 0;  // the file's device identifier
        State state = State::NotPolled;
        ReplyJudgement lastFailure;  // Failed
        unsigned good = 0;
        unsigned failed = 0;
        std::optional<std::chrono::microseconds> responseTime;
        std::array<QString, kGlanceParameters.size()> values;  // empty where the plan has none
        bool shown = false;
    };

    LineWindow(PollEngine& engine, Prompter& prompter, QWidget* parent = nullptr);
    ~LineWindow() override;

    // Reads every row in one visit to the session's thread, and shows them.
    void refresh();
    // The line answered or changed since the last refresh, which follows within a fraction of a
    // second: a refresh at every reply of a fast line would cost more than it shows.
    bool refreshPending() const;

    // "Добавить…": a file chosen in the file dialog joins the line; a refusal is said in a box.
    void addTransducer();
    // "Удалить": the selected transducer leaves the line; the last one stays.
    void removeSelected();
    // "Показать": the main window shows the selected transducer.
    void showSelected();
    // "Найти преобразователи…": the scan of this line, opened once beside this window.
    ScanWindow* findTransducers();

    // Why a file could not join the line, in a box: the window's own words for a file it cannot
    // read, the rule of the line for one that cannot share it.
    static void tellRefusal(Prompter& prompter, QWidget* parent, const QString& fileName,
                            const PollSession::AddResult& result);

    QTableWidget* table() const { return table_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* showButton() const { return show_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // On the session's thread.
    static std::vector<Row> rowsOf(PollSession& session);
    void showRows(const std::vector<Row>& rows);
    void setCell(int row, int column, const QString& text);
    static QString stateText(const Row& row);
    void refreshSoon();
    static QString conflictText(const QString& fileName, const LineConflict& conflict);
    std::optional<std::size_t> selectedIndex() const;
    void updateButtons();

    PollEngine& engine_;
    Prompter& prompter_;
    QTableWidget* table_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* show_ = nullptr;
    QPushButton* find_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QPointer<ScanWindow> scanWindow_;
};
