#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QRect>
#include <QStyleOptionFrame>

#include <iterator>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPainter;

// Paints a read-only QLineEdit as its own paintEvent does, to the pixel, in the state a value box is
// in nearly always: not focused, nothing selected, a number, counter or time that fits. QLineEdit
// measures the text again at every paint and runs its cursor, scroll and text layout machinery;
// here the glyphs come from a table per font, taken once from Qt's own shaping of each character
// and each pair of characters, so a text is drawn without being shaped. layout() gives nothing for
// any other state (focus, a selection, a placeholder, a text too wide, right to left, a character
// outside the table, a style sheet, side widgets): QLineEdit paints those boxes itself.
class BoxTextPainter {
public:
    // The characters the table holds: what numbers, counters and times are written with.
    static constexpr char16_t kCharacters[] = u"0123456789.,-+: ";
    static constexpr int kCharacterCount = static_cast<int>(std::size(kCharacters)) - 1;

    // Everything paint() draws, worked out before any painting.
    struct Layout {
        QStyleOptionFrame panel;
        QRect clip;
        QPointF baseline;
        QGlyphRun glyphs;
        QColor color;
    };

    BoxTextPainter();
    ~BoxTextPainter();

    // What the box shows now, when paint() draws it as QLineEdit would.
    std::optional<Layout> layout(const QLineEdit* box);
    // The panel through the box's style, then the text: the same calls, in the same order, as
    // QLineEdit::paintEvent. The painter is on the box, as a fresh one would be.
    static void paint(const QLineEdit* box, QPainter& painter, const Layout& layout);
    // The text alone, over a panel already drawn.
    static void paintText(QPainter& painter, const Layout& layout);

private:
    struct FontGlyphs;
    FontGlyphs& glyphsFor(const QFont& font, int dpi);

    std::vector<std::unique_ptr<FontGlyphs>> fonts_;
};
