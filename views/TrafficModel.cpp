/*
 * Keeps a bounded queue of frames and serves it to Qt views as a table, and to copies and files as
 * tab-separated text or CSV. Each frame's texts are made once as it enters the queue; painting and
 * both exports then read those stored strings. Once the queue is full, rows leave at the front as
 * new ones join at the back, and the first row's serial advances with every removal so that a kept
 * frame's serial stays the same. Changes to rows or columns happen between Qt's begin and end
 * calls, which attached views rely on to stay in step.
 */
#include "TrafficModel.h"

#include "FrameText.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QStyle>

#include <algorithm>

// At least 1, so a full queue always has a front row for append to remove.
TrafficModel::TrafficModel(std::size_t capacity, QObject* parent)
    : QAbstractTableModel(parent), capacity_(std::max<std::size_t>(capacity, 1))
{ }

TrafficModel::Row::Row(FrameRecord record) : frame(std::move(record))
{
    // Read from the member, since the parameter has been moved from by now. The address text is
    // made even while its column is hidden, so showing the column later needs no pass over the
    // rows.
    cells[TimeColumn] = FrameText::time(frame);
    cells[DirectionColumn] = FrameText::direction(frame);
    cells[LengthColumn] = QString::number(frame.bytes.size());
    cells[FrameColumn] = FrameText::bytes(frame);
    cells[VerdictColumn] = FrameText::verdict(frame);
    cells[AddressColumn] = FrameText::address(frame);
}

void TrafficModel::append(const FrameRecord& frame)
{
    if (rows_.size() >= capacity_) {
        beginRemoveRows({}, 0, 0);
        rows_.pop_front();
        // Moves before endRemoveRows, so whatever reacts to the removal already reads the right
        // serials.
        ++firstSerial_;
        endRemoveRows();
        ++dropped_;
        emit droppedChanged(dropped_);
    }
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    rows_.emplace_back(frame);
    endInsertRows();
}

// With capacity 10, 8 rows and 15 frames, the oldest 5 frames are cut before listing, overflow is
// 8 + 10 - 10 = 8, and the dropped count grows by 13. Serials advance by 8 only: the 5 cut frames
// never receive one.
void TrafficModel::append(std::vector<FrameRecord> frames)
{
    if (frames.empty())
        return;
    std::size_t dropped = 0;
    if (frames.size() > capacity_) {
        dropped = frames.size() - capacity_;
        frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
    // Compared before subtracting, because the sizes are unsigned and a queue with room left would
    // wrap to a huge number.
    const std::size_t overflow =
        rows_.size() + frames.size() > capacity_ ? rows_.size() + frames.size() - capacity_ : 0;
    if (overflow > 0) {
        beginRemoveRows({}, 0, static_cast<int>(overflow) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(overflow));
        firstSerial_ += overflow;
        endRemoveRows();
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(frames.size()) - 1);
    for (FrameRecord& frame : frames)
        rows_.emplace_back(std::move(frame));
    endInsertRows();
    if (dropped + overflow > 0) {
        dropped_ += dropped + overflow;
        emit droppedChanged(dropped_);
    }
}

void TrafficModel::clear()
{
    beginResetModel();
    // Must precede rows_.clear(), which takes the count with it: rows with serials 40 to 49 leave
    // 50 for the next frame.
    firstSerial_ += rows_.size();
    rows_.clear();
    dropped_ = 0;
    endResetModel();
    emit droppedChanged(dropped_);
}

int TrafficModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : addressShown_ ? ColumnCountWithAddress : ColumnCount;
}

void TrafficModel::setAddressShown(bool shown)
{
    // Announcing a column that is already there would leave views counting one more than
    // columnCount returns.
    if (shown == addressShown_)
        return;
    if (shown) {
        beginInsertColumns({}, AddressColumn, AddressColumn);
        addressShown_ = true;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, AddressColumn, AddressColumn);
        addressShown_ = false;
        endRemoveColumns();
    }
}

// Differs from the numeric order: the address has the highest column number, so toggling it
// renumbers no other column, yet it is listed third.
QList<int> TrafficModel::listedColumns() const
{
    if (!addressShown_)
        return {TimeColumn, DirectionColumn, LengthColumn, FrameColumn, VerdictColumn};
    return {TimeColumn, DirectionColumn, AddressColumn, LengthColumn, FrameColumn, VerdictColumn};
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size()
        || index.column() < 0 || index.column() >= columnCount())
        return {};
    const FrameRecord& f = frame(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cell(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return index.column() == LengthColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::BackgroundRole:
        // A bad frame stands out by its colour and, for those who cannot tell colours, its icon.
        return f.isBad() ? QVariant(QBrush(QColor(255, 214, 214))) : QVariant();
    case Qt::ForegroundRole:
        return f.isBad() ? QVariant(QBrush(QColor(128, 0, 0))) : QVariant();
    case Qt::DecorationRole:
        // The style belongs to QApplication; under a plain QCoreApplication the cell simply has no
        // icon.
        if (index.column() == VerdictColumn && f.isBad() && qobject_cast<QApplication*>(QCoreApplication::instance()))
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::AccessibleDescriptionRole:
        return index.column() == VerdictColumn && f.isBad() ? QVariant(tr("Ошибка")) : QVariant();
    default:
        return {};
    }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Numbers count positions from 1, so a frame's number falls as older rows are dropped, unlike
    // its serial.
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case TimeColumn:
        return tr("Время");
    case DirectionColumn:
        return tr("Направление");
    case LengthColumn:
        return tr("Длина");
    case FrameColumn:
        return tr("Кадр");
    case VerdictColumn:
        return tr("Оценка");
    case AddressColumn:
        return tr("Адрес");
    default:
        return {};
    }
}

QList<int> TrafficModel::allRows() const
{
    QList<int> rows;
    rows.reserve(static_cast<qsizetype>(rows_.size()));
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
        rows << row;
    return rows;
}

// Rows come out in the order given, repeats included; numbers outside the table are skipped.
QString TrafficModel::text(const QList<int>& rows) const
{
    QString out;
    const QList<int> columns = listedColumns();
    for (const int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            if (k != 0)
                out += QLatin1Char('\t');
            out += cell(row, columns[k]);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

namespace {

QString quoted(QString field)
{
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

}  // namespace

// An empty selection still yields the heading line.
QString TrafficModel::csv(const QList<int>& rows) const
{
    QString out;
    const QList<int> columns = listedColumns();
    for (qsizetype k = 0; k < columns.size(); ++k) {
        if (k != 0)
            out += QLatin1Char(',');
        out += quoted(headerData(columns[k], Qt::Horizontal).toString());
    }
    out += QStringLiteral("\r\n");
    for (const int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            if (k != 0)
                out += QLatin1Char(',');
            out += quoted(cell(row, columns[k]));
        }
        out += QStringLiteral("\r\n");
    }
    return out;
}
