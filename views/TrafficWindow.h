#pragma once

#include "FrameRecord.h"
#include "LineStatistics.h"
#include "TrafficModel.h"
#include "TrafficTable.h"

#include <QDialog>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

class Prompter;
class QPushButton;
class QTableView;
class QTimer;

// "Обмен по линии": every frame sent and received with its verdict, the line's statistics above
// them. Both programs open it beside their main windows and feed it from their sessions; it
// holds no protocol logic. Paused, it lists nothing new (the statistics go on).
class TrafficWindow : public QDialog {
    Q_OBJECT

public:
    explicit TrafficWindow(Prompter& prompter, QWidget* parent = nullptr,
                           std::size_t capacity = TrafficModel::kCapacity);

    void addFrame(const FrameRecord& frame);
    void addFrames(std::vector<FrameRecord> frames);
    // The counters and, where the program measures them, the response times (min, median, p95, max),
    // shown with the frames at the next redraw.
    void showStatistics(const LineStatistics::Figures& figures);

    // The address column, shown after the direction (TrafficModel::setAddressShown).
    void setAddressShown(bool shown);

    void setPaused(bool paused);
    bool isPaused() const;
    void clear();
    // The selected rows as text on the clipboard.
    void copySelection();
    // Asks for a file through the prompter: a name ending in ".csv" gets CSV, any other text.
    // false when cancelled or the file could not be written (said in a box).
    bool save();

    // The frames listed, with those still waiting for the next redraw put in first.
    TrafficModel& model()
    {
        flush();
        return model_;
    }
    // Lists the frames, and shows the figures, that came since the last redraw.
    void flush();
    QTableView* table() const { return table_; }
    // The figures last handed in, as the window shows them (from its next redraw at the latest).
    QString statisticsText() const;

private:
    void showDropped();

    Prompter& prompter_;
    TrafficModel model_;
    // Frames are listed a few times a second, not one by one: a list redrawn at every frame
    // would cost a fast poll cycle more than it shows. The figures above it go with them, so the
    // counts and the rows they count change together.
    std::vector<FrameRecord> pending_;
    LineStatistics::Figures figures_;
    bool figuresPending_ = false;
    QTimer* flushTimer_ = nullptr;
    class FiguresBox;
    FiguresBox* statistics_ = nullptr;
    FiguresBox* dropped_ = nullptr;
    QPushButton* pause_ = nullptr;
    TrafficTable* table_ = nullptr;
};
