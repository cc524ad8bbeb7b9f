#pragma once

#include "TrafficModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QIcon>
#include <QPalette>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QStyle;
class QTextLayout;
class QTextLine;

// Paints the traffic list's cells as QStyledItemDelegate does, to the pixel, without laying their
// text out at every paint: QStyledItemDelegate shapes a cell's text several times per paint, which
// was most of what listing a frame cost. What a cell shows (its text, cut short with "…" where the
// style cuts it, where it goes, its colours and icon) is worked out the first time the frame's row
// is painted at that size, and kept while the row is in view. A text of ASCII (a time, a length,
// a frame) is put together from a table of the font's glyphs, with no shaping at all, and drawn
// as a glyph run; any other text is laid out once (shared by the cells that repeat it) and drawn
// by the same QTextLayout::draw the style uses.
//
// Only cells in their plain state are drawn here: a selected, focused, hovered, edited or disabled
// cell, a text wrapped, laid out right to left or of several lines, a style sheet, are the style's
// own painting. Each kind of cell (background, icon, cut text, alignment) is painted both ways once
// for the style, font and palette at hand, and left to the style when the two differ: a style that
// draws items its own way keeps drawing them.
class TrafficDelegate : public QStyledItemDelegate {
public:
    explicit TrafficDelegate(const TrafficModel& model, QObject* parent = nullptr);
    ~TrafficDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Cells worked out to be drawn here so far: a frame's cells are worked out once while its row
    // stays in view, so a view painted again works out none.
    std::size_t cellsLaidOut() const { return laidOut_; }

private:
    // What the font cuts texts with, as QTextEngine::elidedText picks it.
    struct CutMarks {
        QString ellipsis;
        qreal ellipsisWidth = -1;  // below 0: texts are cut by QFontMetrics
    };
    // A cell's text laid out and placed; shared by the cells that show the same text at the same
    // size (a direction, a length, a verdict, a request repeat from frame to frame).
    struct Text {
        std::shared_ptr<const QTextLayout> layout;  // or, for a text of ASCII, its glyphs:
        QGlyphRun glyphs;                           // none of either: nothing of it shows
        QPointF origin;                             // from the cell's top left
        bool cut = false;
    };
    struct AsciiGlyphs;
    struct TextKey {
        QString text;
        QSize size;
        int alignment = 0;
        bool operator<(const TextKey& other) const;
    };

    struct Cell {
        QSize size;        // of the cell it was made for; invalid: not made
        bool own = false;  // false: QStyledItemDelegate paints it
        QBrush background;
        std::optional<QColor> textColour;  // the model's; none: the palette's
        QIcon icon;
        QRect iconRect;  // from the cell's top left
        Qt::Alignment iconAlignment;
        std::optional<Text> text;
        unsigned kind = 0;
    };
    struct Row {
        std::uint64_t serial = UINT64_MAX;  // TrafficModel::serial of the frame
        std::array<Cell, TrafficModel::ColumnCountWithAddress> cells;
    };
    // What the cells were made with: another style, font, palette or pixel ratio makes them anew.
    struct Setting {
        const QStyle* style = nullptr;
        QFont font;
        QPalette palette;
        qreal ratio = 0;
        bool usable = false;
        CutMarks marks;
        std::shared_ptr<AsciiGlyphs> ascii;
    };

    bool sameSetting(const QStyleOptionViewItem& option) const;
    void takeSetting(const QStyleOptionViewItem& option) const;
    Cell& cellFor(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    Cell makeCell(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool paintsAsStyle(const QStyleOptionViewItem& option, const QModelIndex& index, const Cell& cell) const;
    static void drawCell(QPainter& painter, const QStyleOptionViewItem& option, const Cell& cell);
    static CutMarks cutMarks(const QFont& font);
    static std::optional<Text> placeText(const QStyleOptionViewItem& option, const QRect* styleRect);
    static std::optional<Text> placeAscii(const QStyleOptionViewItem& option, AsciiGlyphs& glyphs,
                                          const CutMarks& marks);
    static QString cutText(const QStyleOptionViewItem& option, const QTextLine& line, int width);

    const TrafficModel& model_;
    mutable Setting setting_;
    // By serial modulo their number, which is kept above twice the rows a view shows.
    mutable std::vector<Row> rows_;
    mutable std::map<unsigned, bool> kindsAlike_;           // kinds of cell painted both ways, and whether alike
    mutable std::map<TextKey, std::optional<Text>> texts_;  // nullopt: a text of more than one line
    mutable std::size_t laidOut_ = 0;
};
