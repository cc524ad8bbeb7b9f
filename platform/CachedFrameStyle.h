#pragma once

#include <QProxyStyle>

class QPixmap;

// The application's style, except that two things are drawn once per size, state, palette and
// text and then copied from a pixmap: the panel of a line edit (its frame and background) and a
// group box (frame and title). A window whose read-only boxes change their text several times a
// second repaints every box, and under each box the part of the group box it sits in; the styled
// frames (antialiased rounded rectangles, a scaled border image, the title measured again) are most
// of that cost. Set it on those boxes and group boxes; it looks like the style it stands in for, to
// the rounding of one blend (a level of a colour channel at the antialiased edges).
class CachedFrameStyle : public QProxyStyle {
public:
    CachedFrameStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    // Draws `option` through `draw` into a pixmap kept under `key` (with the option's common
    // fields added), then copies it to the painter; the painter's clip picks the part to show.
    template <typename Draw>
    void drawCached(QString key, const QStyleOption& option, QPainter* painter, const QWidget* widget,
                    Draw draw) const;
};
