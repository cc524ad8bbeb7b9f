#pragma once

#include "FrameRecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// The frames the traffic view lists: the latest `capacity` of them; older ones are dropped and
// counted.
class TrafficModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr std::size_t kCapacity = 10000;
    // ColumnCount columns are always listed; the address column follows them only while
    // addresses are shown (it is shown after the direction).
    enum Column {
        TimeColumn,
        DirectionColumn,
        LengthColumn,
        FrameColumn,
        VerdictColumn,
        ColumnCount,
        AddressColumn = ColumnCount,
        ColumnCountWithAddress,
    };

    explicit TrafficModel(std::size_t capacity = kCapacity, QObject* parent = nullptr);

    void append(const FrameRecord& frame);
    // Several at once: one removal of the oldest and one insertion, however many there are.
    void append(std::vector<FrameRecord> frames);
    // Forgets every frame and the count of dropped ones.
    void clear();
    // The address of each exchange as a column of its own: a line of several transducers needs
    // it, a line of one does not (the list, its copies and its files are then as they always were).
    void setAddressShown(bool shown);
    bool addressShown() const { return addressShown_; }
    std::size_t capacity() const { return capacity_; }
    std::size_t dropped() const { return dropped_; }
    const FrameRecord& frame(int row) const { return rows_[static_cast<std::size_t>(row)].frame; }
    // The number the frame in `row` was given when it was listed: one more for each frame, never
    // given twice (not even after clear()), so a view can keep what it drew of a frame while the
    // rows above it are dropped.
    std::uint64_t serial(int row) const { return firstSerial_ + static_cast<std::uint64_t>(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The rows as text (a line each, fields split by tabs) or as CSV (comma-separated, every
    // field quoted, a heading line first).
    QString text(const QList<int>& rows) const;
    QString csv(const QList<int>& rows) const;
    QList<int> allRows() const;

signals:
    void droppedChanged(std::size_t dropped);

private:
    // A frame and its cells' texts, made once when it is listed: a view asks for them at every
    // paint, and a fast poll cycle paints often.
    struct Row {
        explicit Row(FrameRecord frame);
        FrameRecord frame;
        std::array<QString, ColumnCountWithAddress> cells;
    };
    const QString& cell(int row, int column) const { return rows_[static_cast<std::size_t>(row)].cells[column]; }

    // The columns a copy or a file carries, in the order the list shows them.
    QList<int> listedColumns() const;

    std::size_t capacity_;
    bool addressShown_ = false;
    std::size_t dropped_ = 0;
    std::uint64_t firstSerial_ = 0;  // of rows_.front()
    std::deque<Row> rows_;
};
