#include "BoxTextPainter.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

#include <array>
#include <bitset>

namespace {

// QLineEdit's margins between its contents rectangle and the line of text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Where each table character sits in kCharacters, -1 for the rest of ASCII.
constexpr std::array<signed char, 128> characterIndexes()
{
    std::array<signed char, 128> indexes{};
    for (auto& index : indexes)
        index = -1;
    for (int k = 0; k < BoxTextPainter::kCharacterCount; ++k)
        indexes[BoxTextPainter::kCharacters[k]] = static_cast<signed char>(k);
    return indexes;
}
constexpr std::array<signed char, 128> kCharacterIndexes = characterIndexes();

// A text shaped as QLineEdit shapes its own: one line, left to right, trailing spaces counted.
struct Shaped {
    QList<QGlyphRun> runs;
    qreal width = 0;
    qreal ascent = 0;
};

Shaped shape(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option = layout.textOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return Shaped{layout.glyphRuns(), line.naturalTextWidth(), line.ascent()};
}

}  // namespace

// Qt's shaping of the table's characters in one font: the glyph of each and its advance, and which
// pairs are shaped as the two characters side by side (no kerning, no ligature), so that a text of
// them can be put together here exactly as the text layout would. A pair is shaped the first time
// a text holds it: the few a window shows at its start cost little, the 256 would cost the start.
struct BoxTextPainter::FontGlyphs {
    QFont font;
    int dpi = 0;
    // False when the font's shaping of the table is not as simple as that, or the characters' ink
    // reaches beyond the line's height (QLineEdit then grows the line): every box in it falls back.
    bool usable = false;
    QRawFont rawFont;
    qreal ascent = 0;
    std::array<bool, kCharacterCount> drawn{};  // false: only an advance (a space, in some fonts)
    std::array<quint32, kCharacterCount> glyph{};
    std::array<qreal, kCharacterCount> advance{};

    FontGlyphs(const QFont& f, int d) : font(f), dpi(d) { usable = take(); }

    // Whether `b` after `a` is drawn as the two glyphs side by side.
    bool pairSideBySide(int a, int b)
    {
        if (!pairKnown_[a][b]) {
            pairs_[a][b] = sideBySide(a, b);
            pairKnown_[a][b] = true;
        }
        return pairs_[a][b];
    }

private:
    bool take()
    {
        const QString all = QString::fromUtf16(kCharacters, kCharacterCount);
        const QFontMetrics metrics(font);
        if (metrics.boundingRect(all).height() > metrics.height())
            return false;
        ascent = shape(QString(), font).ascent;
        for (int k = 0; k < kCharacterCount; ++k) {
            const Shaped one = shape(QString(QChar(kCharacters[k])), font);
            if (one.runs.size() > 1 || one.ascent != ascent)
                return false;
            advance[k] = one.width;
            if (one.runs.isEmpty())
                continue;
            const QGlyphRun& run = one.runs.first();
            if (run.glyphIndexes().size() != 1 || run.positions().first().x() != 0)
                return false;
            if (rawFont.isValid() && !(run.rawFont() == rawFont))
                return false;
            rawFont = run.rawFont();
            drawn[k] = true;
            glyph[k] = run.glyphIndexes().first();
        }
        return rawFont.isValid();
    }

    bool sideBySide(int a, int b) const
    {
        const QChar text[] = {QChar(kCharacters[a]), QChar(kCharacters[b])};
        const Shaped two = shape(QString(text, 2), font);
        if (two.width != advance[a] + advance[b] || two.ascent != ascent)
            return false;
        QList<quint32> expectedGlyphs;
        QList<qreal> expectedX;
        for (auto [k, x] : {std::pair{a, qreal(0)}, std::pair{b, advance[a]}}) {
            if (drawn[k]) {
                expectedGlyphs.append(glyph[k]);
                expectedX.append(x);
            }
        }
        if (expectedGlyphs.isEmpty())
            return two.runs.isEmpty();
        if (two.runs.size() != 1 || !(two.runs.first().rawFont() == rawFont)
            || two.runs.first().glyphIndexes() != expectedGlyphs)
            return false;
        const QList<QPointF> positions = two.runs.first().positions();
        for (qsizetype i = 0; i < positions.size(); ++i) {
            if (positions[i].x() != expectedX[i])
                return false;
        }
        return true;
    }

    std::array<std::bitset<kCharacterCount>, kCharacterCount> pairKnown_{};
    std::array<std::bitset<kCharacterCount>, kCharacterCount> pairs_{};
};

BoxTextPainter::BoxTextPainter() = default;
BoxTextPainter::~BoxTextPainter() = default;

BoxTextPainter::FontGlyphs& BoxTextPainter::glyphsFor(const QFont& font, int dpi)
{
    for (const auto& glyphs : fonts_) {
        if (glyphs->dpi == dpi && glyphs->font == font)
            return *glyphs;
    }
    fonts_.push_back(std::make_unique<FontGlyphs>(font, dpi));
    return *fonts_.back();
}

std::optional<BoxTextPainter::Layout> BoxTextPainter::layout(const QLineEdit* box)
{
    // The states in which QLineEdit draws a cursor, a selection, a placeholder or side widgets, or
    // lays the text out differently.
    if (box->hasFocus() || !box->isReadOnly() || box->hasSelectedText() || box->echoMode() != QLineEdit::Normal
        || box->layoutDirection() != Qt::LeftToRight || !box->inputMask().isEmpty() || !box->actions().isEmpty()
        || box->isClearButtonEnabled() || box->style()->inherits("QStyleSheetStyle"))
        return std::nullopt;
    const QString text = box->text();
    if (text.isEmpty() && !box->placeholderText().isEmpty())
        return std::nullopt;
    const QFont font = box->font();
    if (font.underline() || font.overline() || font.strikeOut())
        return std::nullopt;
    FontGlyphs& table = glyphsFor(font, box->logicalDpiY());
    if (!table.usable)
        return std::nullopt;

    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    qreal width = 0;
    int previous = -1;
    for (QChar c : text) {
        const int k = c.unicode() < kCharacterIndexes.size() ? kCharacterIndexes[c.unicode()] : -1;
        if (k < 0 || (previous >= 0 && !table.pairSideBySide(previous, k)))
            return std::nullopt;
        if (table.drawn[k]) {
            glyphs.append(table.glyph[k]);
            positions.append(QPointF(width, 0));
        }
        width += table.advance[k];
        previous = k;
    }

    // QLineEdit::initStyleOption.
    Layout layout;
    QStyle* style = box->style();
    layout.panel.initFrom(box);
    layout.panel.rect = box->contentsRect();
    layout.panel.lineWidth = box->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &layout.panel, box) : 0;
    layout.panel.midLineWidth = 0;
    layout.panel.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    layout.panel.features = QStyleOptionFrame::None;

    // Where QLineEdit puts the line and, for a text that fits, the text on it.
    const QRect r =
        style->subElementRect(QStyle::SE_LineEditContents, &layout.panel, box).marginsRemoved(box->textMargins());
    const QFontMetrics metrics = box->fontMetrics();
    // The table's characters keep within the font's height, so the line is that high.
    const int lineHeight = metrics.height();
    const Qt::Alignment alignment = QStyle::visualAlignment(Qt::LeftToRight, box->alignment());
    int top = 0;
    switch (alignment & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
        top = r.y() + r.height() - lineHeight - kVerticalMargin;
        break;
    case Qt::AlignTop:
        top = r.y() + kVerticalMargin;
        break;
    default:
        top = r.y() + (r.height() - lineHeight + 1) / 2;
        break;
    }
    const QRect lineRect(r.x() + kHorizontalMargin, top, r.width() - 2 * kHorizontalMargin, lineHeight);
    const int widthUsed = qRound(width) + 1;
    if (widthUsed > lineRect.width())
        return std::nullopt;  // scrolled after the cursor: QLineEdit's
    int scroll = 0;
    switch (alignment & ~(Qt::AlignAbsolute | Qt::AlignVertical_Mask)) {
    case Qt::AlignRight:
        scroll = widthUsed - lineRect.width() + 1;
        break;
    case Qt::AlignHCenter:
        scroll = (widthUsed - lineRect.width()) / 2;
        break;
    default:
        break;
    }
    const QPoint topLeft = lineRect.topLeft() - QPoint(scroll, qRound(table.ascent) - metrics.ascent());

    layout.clip = r;
    layout.baseline = QPointF(topLeft.x(), topLeft.y() + table.ascent);
    layout.glyphs.setRawFont(table.rawFont);
    layout.glyphs.setGlyphIndexes(glyphs);
    layout.glyphs.setPositions(positions);
    layout.color = box->palette().text().color();
    return layout;
}

void BoxTextPainter::paint(const QLineEdit* box, QPainter& painter, const Layout& layout)
{
    box->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &layout.panel, &painter, box);
    paintText(painter, layout);
}

void BoxTextPainter::paintText(QPainter& painter, const Layout& layout)
{
    painter.setClipRect(layout.clip);
    painter.setPen(layout.color);
    if (!layout.glyphs.isEmpty())
        painter.drawGlyphRun(layout.baseline, layout.glyphs);
}
