#include "TrafficTable.h"

#include "TrafficDelegate.h"
#include "TrafficModel.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// A scroll bar that repaints only when what it shows changes. A list growing by a few rows moves
// the handle of a long list by less than a pixel, and of a full one (as many rows dropped as
// listed) not at all, where repainting the styled bar at each batch cost more than listing the
// rows. Held during a batch, it looks once the batch is listed: in between its range has grown
// and its value not yet followed.
class QuietScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    void hold() { held_ = true; }
    void release()
    {
        held_ = false;
        repaintChange();
    }

protected:
    void sliderChange(SliderChange change) override
    {
        if ((change == SliderRangeChange || change == SliderValueChange) && painted_) {
            if (!held_)
                repaintChange();
            return;
        }
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override
    {
        painted_ = look();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look {
        QRect handle;
        bool atMinimum = false;  // the arrows show where the bar is at an end
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };

    // Where only the handle moved, the bar is repainted where it was and where it is (the
    // groove elsewhere stays as it is; a styled groove the bar's height is a dear fill).
    void repaintChange()
    {
        const Look now = look();
        if (!painted_) {
            update();
            return;
        }
        if (*painted_ == now)
            return;
        if (painted_->atMinimum == now.atMinimum && painted_->atMaximum == now.atMaximum)
            update(
                painted_->handle.united(now.handle).adjusted(-kHandleReach, -kHandleReach, kHandleReach, kHandleReach));
        else
            update();
    }

    static constexpr int kHandleReach = 2;  // of the handle's frame and shadow past its rectangle

    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    bool held_ = false;
    std::optional<Look> painted_;
};

}  // namespace

TrafficTable::TrafficTable(TrafficModel& model, QWidget* parent) : QTableView(parent), model_(model)
{
    // The view's own handlers of its bar go with it to the new one.
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    connect(verticalScrollBar(), SIGNAL(actionTriggered(int)), this, SLOT(verticalScrollbarAction(int)),
            Qt::UniqueConnection);
    connect(verticalScrollBar(), SIGNAL(valueChanged(int)), this, SLOT(verticalScrollbarValueChanged(int)),
            Qt::UniqueConnection);

    setModel(&model_);
    setItemDelegate(new TrafficDelegate(model_, this));
    setWordWrap(false);
    // Rows of one fixed height: the header then keeps no size per row, which at 10 000 rows
    // dropping one and adding one per frame is most of the cost of listing a frame; and a row
    // moves by whole rows when those above it are dropped.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    // QTableView takes the header's count of rows to repaint everything; a batch does with less.
    if (!disconnect(rows, SIGNAL(sectionCountChanged(int, int)), this, SLOT(rowCountChanged(int, int))))
        disconnect(rows, &QHeaderView::sectionCountChanged, this, &TrafficTable::rowCountChanged);
    connect(rows, &QHeaderView::sectionCountChanged, this, &TrafficTable::rowCountChangedOutsideBatch);
    // QTableView draws its grid with a pen, a pixel at a time, which cost as much as the text of
    // the rows it ruled: its pen draws nothing here, and paintGrid fills the same lines.
    setGridStyle(Qt::NoPen);
}

void TrafficTable::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (showGrid())
        paintGrid(event->region());
}

// QTableView::paintEvent's grid, rectangle by rectangle of the region: under each row and right of
// each column the rectangle reaches, within the rows and columns there are; where a header is
// hidden and the style asks for it, a line along the first row's top and the first column's left.
void TrafficTable::paintGrid(const QRegion& region)
{
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    if (rows->count() == 0 || columns->count() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool edges = style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
    const bool rightToLeft = isRightToLeft();
    const int x = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int y = rows->length() - rows->offset() - 1;
    QPainter painter(viewport());
    const auto line = [&painter, &colour](QPoint from, QPoint to) { painter.fillRect(QRect(from, to), colour); };
    for (QRect area : region) {
        area.setBottom(std::min(area.bottom(), y));
        if (rightToLeft)
            area.setLeft(std::max(area.left(), viewport()->width() - x));
        else
            area.setRight(std::min(area.right(), x));
        if (!area.isValid())
            continue;
        int left = columns->visualIndexAt(area.left());
        int right = columns->visualIndexAt(area.right());
        if (rightToLeft)
            std::swap(left, right);
        if (left == -1)
            left = 0;
        if (right == -1)
            right = columns->count() - 1;
        int bottom = rows->visualIndexAt(area.bottom());
        if (bottom == -1)
            bottom = rows->count() - 1;
        const int top = rows->visualIndexAt(area.top());
        if (top == -1 || top > bottom)
            continue;
        while (bottom > top && rows->isSectionHidden(rows->logicalIndex(bottom)))
            --bottom;
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (rows->isSectionHidden(row))
                continue;
            const int under = rowViewportPosition(row) + rowHeight(row) - 1;
            line(QPoint(area.left(), under), QPoint(area.right(), under));
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column))
                continue;
            const int at = columnViewportPosition(column) + (rightToLeft ? 0 : columnWidth(column) - 1);
            line(QPoint(at, area.top()), QPoint(at, area.bottom()));
        }
        if (edges && columns->isHidden()) {
            const int row = rows->logicalIndex(top);
            if (!rows->isSectionHidden(row) && rowViewportPosition(row) == area.top())
                line(area.topLeft(), area.topRight());
        }
        if (edges && rows->isHidden()) {
            const int column = columns->logicalIndex(left);
            if (!columns->isSectionHidden(column)) {
                const int at = columnViewportPosition(column) + (rightToLeft ? columnWidth(left) - 1 : 0);
                if (at == (rightToLeft ? area.right() : area.left()))
                    line(QPoint(at, area.top()), QPoint(at, area.bottom()));
            }
        }
    }
}

void TrafficTable::rowCountChangedOutsideBatch(int oldCount, int newCount)
{
    if (!listing_)
        rowCountChanged(oldCount, newCount);
}

void TrafficTable::scrollContentsBy(int dx, int dy)
{
    if (!listing_) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    if (dx != 0)
        QTableView::scrollContentsBy(dx, 0);
    if (dy == 0)
        return;
    // During a batch only the header follows the bar (as QTableView sets it for the bar's value);
    // the pixels move once, when the batch is listed.
    const QScrollBar* bar = verticalScrollBar();
    QHeaderView* rows = verticalHeader();
    if (verticalScrollMode() == ScrollPerPixel)
        rows->setOffset(bar->value());
    else if (bar->maximum() > 0 && bar->value() == bar->maximum())
        rows->setOffsetToLastSection();
    else
        rows->setOffsetToSectionPosition(bar->value());
}

void TrafficTable::append(std::vector<FrameRecord> frames)
{
    if (frames.empty())
        return;
    const QScrollBar* bar = verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    const std::uint64_t firstBefore = model_.serial(0);
    const std::uint64_t nextBefore = model_.serial(model_.rowCount());
    const int offsetBefore = verticalHeader()->offset();

    auto* quiet = dynamic_cast<QuietScrollBar*>(verticalScrollBar());
    if (quiet)
        quiet->hold();
    listing_ = true;
    model_.append(std::move(frames));
    updateGeometries();
    if (follow)
        scrollToBottom();
    listing_ = false;
    if (quiet)
        quiet->release();

    // Where each frame kept moved: up by the rows dropped above it and by the scrolling.
    QWidget* area = viewport();
    const auto dropped = static_cast<long long>(model_.serial(0) - firstBefore);
    const long long dy =
        -dropped * verticalHeader()->defaultSectionSize() - (verticalHeader()->offset() - offsetBefore);
    if (std::llabs(dy) >= area->height()) {
        area->update();
        return;
    }
    if (dy != 0)
        area->scroll(0, static_cast<int>(dy));
    // The rows of frames listed now.
    const long long firstNew = static_cast<long long>(nextBefore) - static_cast<long long>(model_.serial(0));
    const int last = model_.rowCount() - 1;
    const int top = std::max(0, rowViewportPosition(static_cast<int>(std::max(0LL, firstNew))));
    const int bottom = std::min(area->height(), rowViewportPosition(last) + rowHeight(last));
    if (top < bottom)
        area->update(0, top, area->width(), bottom - top);
}
