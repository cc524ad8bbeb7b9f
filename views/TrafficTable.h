#pragma once

#include "FrameRecord.h"

#include <QTableView>

#include <vector>

class TrafficModel;

// The list of "Обмен по линии": rows of one height, cells painted by TrafficDelegate. A batch
// listed through append() paints only the rows that show frames it brought; the rows that keep
// their frames are moved with a blit of what the viewport shows, as scrolling moves them, where
// QTableView would repaint the whole viewport at every change of the row count. Any other change
// of the model (a clear) is QTableView's.
class TrafficTable : public QTableView {
    Q_OBJECT

public:
    explicit TrafficTable(TrafficModel& model, QWidget* parent = nullptr);

    // TrafficModel::append, and the list then follows the newest frame if it showed its last row
    // (a person who scrolled up to read an older one is left there).
    void append(std::vector<FrameRecord> frames);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rowCountChangedOutsideBatch(int oldCount, int newCount);
    void paintGrid(const QRegion& region);

    TrafficModel& model_;
    bool listing_ = false;
};
