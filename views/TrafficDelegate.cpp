#include "TrafficDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <bitset>
#include <functional>
#include <tuple>

namespace {

// States in which the style draws more than a plain cell: a highlight, a focus frame, a hover, an
// edit frame.
constexpr QStyle::State kStyleStates =
    QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Editing;

// Rows kept at the least, and above twice those a view shows.
constexpr std::size_t kLeastRows = 64;
// Texts laid out and kept for the cells that repeat them.
constexpr std::size_t kTextsKept = 256;

enum Kind : unsigned {
    kBackground = 1u << 0,
    kIcon = 1u << 1,
    kCut = 1u << 2,
    kInactive = 1u << 3,
    kGlyphTable = 1u << 4,
    kAlignmentShift = 5,  // the horizontal alignment's bits from here on
};

// A text laid out as one line of `width`, as QCommonStyle lays out an item's text; the layout keeps
// its glyphs, so laying it out again at another width shapes nothing. false when it takes more than
// one line.
bool layOutLine(QTextLayout& layout, int width)
{
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
    }
    const bool one = line.isValid() && !layout.createLine().isValid();
    layout.endLayout();
    return one;
}

// Whether a text is all printable ASCII, which the glyph table may stand for.
bool printableAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

}  // namespace

TrafficDelegate::TrafficDelegate(const TrafficModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model)
{ }

TrafficDelegate::~TrafficDelegate() = default;

bool TrafficDelegate::TextKey::operator<(const TextKey& other) const
{
    return std::make_tuple(size.width(), size.height(), alignment, std::cref(text))
        < std::make_tuple(other.size.width(), other.size.height(), other.alignment, std::cref(other.text));
}

// The text of a cut cell, as QFontMetrics::elidedText makes it, from the part of the text up to a
// little past the width (as long as that part is still wider than the width): the rest need not
// be shaped again.
QString TrafficDelegate::cutText(const QStyleOptionViewItem& option, const QTextLine& line, int width)
{
    QString kept = option.text;
    const int past = line.xToCursor(width) + 8;
    if (past < kept.size() && line.cursorToX(past) > width + 1)
        kept.truncate(past);
    return QFontMetrics(option.font).elidedText(kept, option.textElideMode, width);
}

// What QCommonStyle draws of an item's one-line text, and where: in `styleRect` (the style's
// SE_ItemViewItemText) or, for an item with no icon and no check box, in the rectangle
// QCommonStyle gives such an item (the text's size, rounded up, with the margins, aligned in the
// item); within the margins, cut short with the elide mode where it is wider, the line placed by
// its rounded height as the alignment says. nullopt for a text of more than one line.
std::optional<TrafficDelegate::Text> TrafficDelegate::placeText(const QStyleOptionViewItem& option,
                                                                const QRect* styleRect)
{
    const QStyle* style = option.widget->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));

    const QRect& outer = styleRect ? *styleRect : option.rect;
    int width = outer.width() - 2 * margin;
    auto whole = std::make_unique<QTextLayout>(option.text, option.font);
    whole->setTextOption(textOption);
    if (!layOutLine(*whole, width))
        return std::nullopt;
    QRect rect = outer;
    if (!styleRect && !option.showDecorationSelected) {
        const int sizeMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, option.widget) + 1;
        const QTextLine line = whole->lineAt(0);
        QSize size(qCeil(line.naturalTextWidth()) + 2 * sizeMargin, qCeil(line.height()));
        if (size.height() == 0)
            size.setHeight(option.fontMetrics.height());
        rect = QStyle::alignedRect(option.direction, option.displayAlignment, size.boundedTo(outer.size()), outer);
    }
    const QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    if (textRect.width() != width) {
        width = textRect.width();
        layOutLine(*whole, width);
    }
    const QTextLine line = whole->lineAt(0);
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                             whole->boundingRect().size().toSize(), textRect);
    Text text;
    text.origin = QPointF(textRect.x(), placed.top());
    if (line.height() + placed.top() <= textRect.top())
        return text;  // nothing of it shows
    if (line.naturalTextWidth() <= width) {
        text.layout = std::move(whole);
        return text;
    }
    auto cut = std::make_unique<QTextLayout>(cutText(option, line, width), option.font);
    cut->setTextOption(textOption);
    layOutLine(*cut, width);
    text.layout = std::move(cut);
    text.cut = true;
    return text;
}

namespace {

// A text shaped as a one-line item text is, its trailing spaces counted.
struct Shaped {
    QList<QGlyphRun> runs;
    qreal width = 0;
    qreal ascent = 0;
    qreal height = 0;
};

Shaped shapeAlone(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::ManualWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return Shaped{layout.glyphRuns(), line.naturalTextWidth(), line.ascent(), line.height()};
}

}  // namespace

// Qt's shaping of the printable ASCII characters and the ellipsis in one font: each alone, and
// each pair the first time a text holds it. A text of them whose every pair is shaped as the two
// glyphs side by side, moved apart or together by the font's kerning of the pair (no ligature,
// nothing else), is put together from the table exactly as the text layout puts it, and is not
// shaped at all: the times, lengths and frames of the list.
struct TrafficDelegate::AsciiGlyphs {
    static constexpr int kEllipsis = 0x7F - 0x20;
    static constexpr int kCount = kEllipsis + 1;

    explicit AsciiGlyphs(const QFont& f) : font(f) { take(); }

    static int indexOf(QChar c)
    {
        const char16_t u = c.unicode();
        return u >= 0x20 && u <= 0x7E ? u - 0x20 : u == 0x2026 ? kEllipsis : -1;
    }

    // How far `b` after `a` is moved from `a`'s advance; nullopt where the pair is shaped otherwise.
    std::optional<qreal> kerning(int a, int b)
    {
        if (!pairKnown_[a][b]) {
            const std::optional<qreal> shaped = pairShapedAlone(a, b);
            pairAlike_[a][b] = shaped.has_value();
            kerning_[a][b] = shaped.value_or(0);
            pairKnown_[a][b] = true;
        }
        return pairAlike_[a][b] ? std::optional<qreal>(kerning_[a][b]) : std::nullopt;
    }

    QFont font;
    bool usable = false;
    QRawFont raw;
    qreal ascent = 0;  // of a line of them
    qreal height = 0;
    std::array<bool, kCount> known{};  // false: shaped otherwise (a stand-in font, several glyphs)
    std::array<quint32, kCount> glyph{};
    std::array<qreal, kCount> advance{};
    // How far the glyph reaches past its advance: a line's natural width takes it in for its last
    // glyph (but aligns the line by the advances).
    std::array<qreal, kCount> overhang{};

private:
    static QString textOf(int k) { return QString(QChar(k == kEllipsis ? char16_t(0x2026) : char16_t(0x20 + k))); }

    void take()
    {
        const Shaped empty = shapeAlone(QString(), font);
        ascent = empty.ascent;
        height = empty.height;
        for (int k = 0; k < kCount; ++k) {
            const Shaped one = shapeAlone(textOf(k), font);
            if (one.runs.size() != 1 || one.ascent != ascent || one.height != height)
                continue;
            const QGlyphRun& run = one.runs.first();
            if (run.glyphIndexes().size() != 1 || run.positions().first() != QPointF(0, ascent)
                || (raw.isValid() && !(run.rawFont() == raw)))
                continue;
            raw = run.rawFont();
            glyph[k] = run.glyphIndexes().first();
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(run.glyphIndexes());
            if (advances.size() != 1 || one.width < advances.first().x())
                continue;
            advance[k] = advances.first().x();
            overhang[k] = one.width - advance[k];
            known[k] = true;
        }
        usable = raw.isValid();
    }

    std::optional<qreal> pairShapedAlone(int a, int b) const
    {
        const Shaped two = shapeAlone(textOf(a) + textOf(b), font);
        if (two.runs.size() != 1 || two.ascent != ascent || two.height != height)
            return std::nullopt;
        const QGlyphRun& run = two.runs.first();
        const QList<QPointF> positions = run.positions();
        if (!(run.rawFont() == raw) || run.glyphIndexes() != QList<quint32>{glyph[a], glyph[b]} || positions.size() != 2
            || positions[0] != QPointF(0, ascent) || positions[1].y() != ascent)
            return std::nullopt;
        const qreal kern = positions[1].x() - advance[a];
        if (two.width != advance[a] + kern + advance[b] + overhang[b])
            return std::nullopt;
        return kern;
    }

    std::array<std::bitset<kCount>, kCount> pairKnown_{};
    std::array<std::bitset<kCount>, kCount> pairAlike_{};
    std::array<std::array<qreal, kCount>, kCount> kerning_{};
};

// placeText for a text of ASCII from the glyph table: the same rectangle, line and cut, worked out
// from the characters' advances, the glyphs put side by side. nullopt where the table cannot
// stand for the text layout (a character or pair it does not hold; centred text; a right-aligned
// text ending in spaces, whose line Qt aligns without them).
std::optional<TrafficDelegate::Text> TrafficDelegate::placeAscii(const QStyleOptionViewItem& option, AsciiGlyphs& table,
                                                                 const CutMarks& marks)
{
    const Qt::Alignment horizontal = QStyle::visualAlignment(option.direction, option.displayAlignment)
        & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    const QString& text = option.text;
    if (!table.usable || option.direction != Qt::LeftToRight
        || (horizontal != Qt::AlignLeft && horizontal != Qt::AlignRight) || text.endsWith(QLatin1Char(' ')))
        return std::nullopt;
    const QStyle* style = option.widget->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const int widest = option.rect.width() - 2 * margin;

    // Each character's place on the line: its glyph's, and where the next one goes. Past the width
    // the text is cut, so the rest need not be looked at once it is certainly wider.
    std::vector<int> indexes;
    std::vector<qreal> ends;  // of each character, as QTextEngine::width adds them up
    qreal end = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int k = AsciiGlyphs::indexOf(text[i]);
        if (k < 0 || k == AsciiGlyphs::kEllipsis || !table.known[static_cast<std::size_t>(k)])
            return std::nullopt;
        if (!indexes.empty()) {
            const std::optional<qreal> kern = table.kerning(indexes.back(), k);
            if (!kern)
                return std::nullopt;
            end += *kern;
            ends.back() = end;
        }
        end += table.advance[static_cast<std::size_t>(k)];
        indexes.push_back(k);
        ends.push_back(end);
        if (end > widest + 2 * table.advance[static_cast<std::size_t>(k)] && i + 1 < text.size())
            break;  // wider than any cell it could get, whatever follows
    }
    const bool whole = static_cast<qsizetype>(indexes.size()) == text.size();
    const qreal natural = whole ? end + table.overhang[static_cast<std::size_t>(indexes.back())] : end;

    QRect rect = option.rect;
    if (!option.showDecorationSelected) {
        const int sizeMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, option.widget) + 1;
        QSize size(qCeil(natural) + 2 * sizeMargin, qCeil(table.height));
        if (size.height() == 0)
            size.setHeight(option.fontMetrics.height());
        rect = QStyle::alignedRect(option.direction, option.displayAlignment, size.boundedTo(rect.size()), rect);
    }
    const QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    const int width = textRect.width();
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                             QSize(std::max(width, qCeil(natural)), qCeil(table.height)), textRect);
    Text out;
    out.origin = QPointF(textRect.x(), placed.top());
    if (table.height + placed.top() <= textRect.top())
        return out;  // nothing of it shows
    if (natural > width) {
        if (option.textElideMode != Qt::ElideRight || marks.ellipsisWidth < 0)
            return std::nullopt;
        out.cut = true;
        const qreal available = width - marks.ellipsisWidth;
        if (available < 0)
            return out;  // Qt cuts it to nothing
        // As QTextEngine::elidedText: the characters before the one at whose end the width
        // reaches the available width.
        std::size_t kept = 0;
        for (std::size_t next = 1;; ++next) {
            kept = next - 1;
            if (next >= ends.size() || ends[kept] >= available)
                break;
        }
        if (!whole && kept + 1 >= ends.size())
            return std::nullopt;  // not enough of it looked at (not for a font this table stands for)
        indexes.resize(kept);
        for (const QChar c : marks.ellipsis) {
            const int k = AsciiGlyphs::indexOf(c);
            if (k < 0 || !table.known[static_cast<std::size_t>(k)])
                return std::nullopt;
            indexes.push_back(k);
        }
    } else if (!whole) {
        return std::nullopt;
    }
    // The glyphs along the line, kerned; a right-aligned line is aligned by the advances.
    std::vector<qreal> xs(indexes.size());
    qreal x = 0;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (i > 0) {
            const std::optional<qreal> kern = table.kerning(indexes[i - 1], indexes[i]);
            if (!kern)
                return std::nullopt;
            x += *kern;
        }
        xs[i] = x;
        x += table.advance[static_cast<std::size_t>(indexes[i])];
    }
    const qreal shift = horizontal == Qt::AlignRight ? width - x : 0;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(static_cast<qsizetype>(indexes.size()));
    positions.reserve(static_cast<qsizetype>(indexes.size()));
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        glyphs.append(table.glyph[static_cast<std::size_t>(indexes[i])]);
        positions.append(QPointF(shift + xs[i], table.ascent));
    }
    if (!glyphs.isEmpty()) {
        out.glyphs.setRawFont(table.raw);
        out.glyphs.setGlyphIndexes(glyphs);
        out.glyphs.setPositions(positions);
    }
    return out;
}

// Qt cuts a text with the ellipsis character where the font itself (not a font standing in for
// it) has one, else with three dots where it has a dot, else with a stand-in's ellipsis (left to
// QFontMetrics here); its width is the glyph's advance in the font.
TrafficDelegate::CutMarks TrafficDelegate::cutMarks(const QFont& font)
{
    CutMarks marks;
    const QRawFont raw = QRawFont::fromFont(font);
    const auto advance = [&raw](char16_t c) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(c)));
        if (glyphs.size() != 1 || glyphs.first() == 0)
            return qreal(-1);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        return advances.isEmpty() ? qreal(-1) : advances.first().x();
    };
    if (!raw.isValid())
        return marks;
    if (const qreal width = advance(u'\x2026'); width >= 0) {
        marks.ellipsis = QString(QChar(0x2026));
        marks.ellipsisWidth = width;
    } else if (const qreal dot = advance(u'.'); dot >= 0) {
        marks.ellipsis = QStringLiteral("...");
        marks.ellipsisWidth = 3 * dot;
    }
    return marks;
}

void TrafficDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if ((option.state & kStyleStates) || !(option.state & QStyle::State_Enabled) || !option.widget
        || index.model() != &model_ || option.direction != Qt::LeftToRight || index.column() < 0
        || index.column() >= TrafficModel::ColumnCountWithAddress) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (!sameSetting(option))
        takeSetting(option);
    const Cell* cell = setting_.usable ? &cellFor(option, index) : nullptr;
    if (!cell || !cell->own) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    drawCell(*painter, option, *cell);
}

bool TrafficDelegate::sameSetting(const QStyleOptionViewItem& option) const
{
    return setting_.style == option.widget->style() && setting_.ratio == option.widget->devicePixelRatioF()
        && setting_.font == option.font && setting_.palette == option.palette;
}

void TrafficDelegate::takeSetting(const QStyleOptionViewItem& option) const
{
    setting_.style = option.widget->style();
    setting_.ratio = option.widget->devicePixelRatioF();
    setting_.font = option.font;
    setting_.palette = option.palette;
    // A style sheet's items depend on rules and states the check of a kind cannot see.
    const QFont& f = option.font;
    setting_.usable =
        !setting_.style->inherits("QStyleSheetStyle") && !f.underline() && !f.overline() && !f.strikeOut();
    setting_.marks = cutMarks(option.font);
    setting_.ascii = std::make_shared<AsciiGlyphs>(option.font);
    texts_.clear();
    for (Row& row : rows_)
        row = Row{};
    kindsAlike_.clear();
}

TrafficDelegate::Cell& TrafficDelegate::cellFor(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const std::size_t shown = static_cast<std::size_t>(option.widget->height() / std::max(1, option.rect.height())) + 2;
    if (rows_.size() < std::max(kLeastRows, 2 * shown)) {
        rows_.clear();
        rows_.resize(std::max(kLeastRows, 4 * shown));
    }
    const std::uint64_t serial = model_.serial(index.row());
    Row& row = rows_[serial % rows_.size()];
    if (row.serial != serial) {
        row = Row{};
        row.serial = serial;
    }
    Cell& cell = row.cells[static_cast<std::size_t>(index.column())];
    if (cell.size != option.rect.size()) {
        cell = makeCell(option, index);
        laidOut_ += cell.own;
    }
    return cell;
}

TrafficDelegate::Cell TrafficDelegate::makeCell(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    opt.rect = QRect(QPoint(0, 0), option.rect.size());
    initStyleOption(&opt, index);
    Cell cell;
    cell.size = opt.rect.size();
    if (opt.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator))
        return cell;
    const QWidget* widget = opt.widget;
    const QStyle* style = widget->style();

    cell.background = opt.backgroundBrush;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>())
        cell.textColour = qvariant_cast<QBrush>(foreground).color();
    if ((opt.features & QStyleOptionViewItem::HasDecoration) && !opt.icon.isNull()) {
        cell.icon = opt.icon;
        cell.iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget);
        cell.iconAlignment = opt.decorationAlignment;
    }
    bool cut = false;
    if (!opt.text.isEmpty()) {
        // QFontMetrics cuts a text with U+009C at it, which the style does not.
        if (opt.text.contains(QChar(0x9C)))
            return cell;
        const bool plain = cell.icon.isNull()
            && (opt.decorationPosition == QStyleOptionViewItem::Left
                || opt.decorationPosition == QStyleOptionViewItem::Right);
        if (plain) {
            // Texts that repeat are laid out once for all their cells; the kept ones are bounded
            // (a full set is dropped and started again).
            const TextKey key{opt.text, opt.rect.size(), static_cast<int>(opt.displayAlignment)};
            auto found = texts_.find(key);
            if (found == texts_.end()) {
                if (texts_.size() >= kTextsKept)
                    texts_.clear();
                std::optional<Text> text;
                if (printableAscii(opt.text))
                    text = placeAscii(opt, *setting_.ascii, setting_.marks);
                if (!text)
                    text = placeText(opt, nullptr);
                found = texts_.emplace(key, std::move(text)).first;
            }
            cell.text = found->second;
        } else {
            const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
            cell.text = placeText(opt, &textRect);
        }
        if (!cell.text)
            return cell;
        cut = cell.text->cut;
    }

    cell.kind = (cell.background.style() != Qt::NoBrush ? kBackground : 0u) | (cell.icon.isNull() ? 0u : kIcon)
        | (cut ? kCut : 0u) | (cell.text && !cell.text->layout && !cell.text->glyphs.isEmpty() ? kGlyphTable : 0u)
        | (option.state & QStyle::State_Active ? 0u : kInactive)
        | (static_cast<unsigned>(opt.displayAlignment & Qt::AlignHorizontal_Mask) << kAlignmentShift);
    const auto known = kindsAlike_.find(cell.kind);
    cell.own = known != kindsAlike_.end()
        ? known->second
        : kindsAlike_.emplace(cell.kind, paintsAsStyle(option, index, cell)).first->second;
    return cell;
}

// The cell painted by QStyledItemDelegate and from what was kept, each on the view's background.
bool TrafficDelegate::paintsAsStyle(const QStyleOptionViewItem& option, const QModelIndex& index,
                                    const Cell& cell) const
{
    QStyleOptionViewItem at = option;
    at.rect = QRect(QPoint(0, 0), option.rect.size());
    const qreal ratio = option.widget->devicePixelRatioF();
    QImage styled((QSizeF(at.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    styled.setDevicePixelRatio(ratio);
    styled.fill(option.palette.color(QPalette::Base));
    QImage kept = styled.copy();
    {
        QPainter painter(&styled);
        QStyledItemDelegate::paint(&painter, at, index);
    }
    {
        QPainter painter(&kept);
        drawCell(painter, at, cell);
    }
    return kept == styled;
}

// QCommonStyle's CE_ItemViewItem for a plain cell: within the cell, the background, the icon, the
// text in the palette's (or the model's) text colour.
void TrafficDelegate::drawCell(QPainter& painter, const QStyleOptionViewItem& option, const Cell& cell)
{
    const QPoint at = option.rect.topLeft();
    painter.save();
    painter.setClipRect(option.rect, Qt::IntersectClip);
    if (cell.background.style() != Qt::NoBrush) {
        painter.setBrushOrigin(at);
        painter.fillRect(option.rect, cell.background);
    }
    if (!cell.icon.isNull())
        cell.icon.paint(&painter, cell.iconRect.translated(at), cell.iconAlignment, QIcon::Normal, QIcon::Off);
    if (cell.text && (cell.text->layout || !cell.text->glyphs.isEmpty())) {
        const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
        painter.setPen(cell.textColour ? *cell.textColour : option.palette.color(group, QPalette::Text));
        if (cell.text->layout)
            cell.text->layout->draw(&painter, at + cell.text->origin);
        else
            painter.drawGlyphRun(at + cell.text->origin, cell.text->glyphs);
    }
    painter.restore();
}
