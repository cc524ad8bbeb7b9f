#pragma once

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>

class QStyleOptionFrame;

// The application's style, except that the panel of a line edit (its frame and background) is drawn
// once per size, state and palette and then copied from a pixmap. A window whose read-only boxes
// change their text several times a second repaints every box; the styled panel (antialiased
// rounded rectangles in the Fusion style) was most of that cost. Set it on those boxes; it looks
// like the style it stands in for, to the rounding of one blend (a level of a colour channel at
// the antialiased edges).
class CachedFrameStyle : public QProxyStyle {
public:
    CachedFrameStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // Everything the base style looks at for a panel: two boxes that agree on it draw the same pixels.
    struct PanelKey {
        int width = 0;
        int height = 0;
        int lineWidth = 0;
        uint state = 0;
        uint features = 0;
        int direction = 0;
        qint64 palette = 0;
        int ratioPercent = 100;
        bool operator==(const PanelKey&) const = default;
    };
    static PanelKey panelKey(const QStyleOptionFrame& frame, qreal devicePixelRatio);

private:
    // Enough for every box state of a window or two; a window that makes more starts afresh.
    static constexpr qsizetype kMaxPanels = 256;
    mutable QHash<PanelKey, QPixmap> panels_;
};

size_t qHash(const CachedFrameStyle::PanelKey& key, size_t seed = 0);
