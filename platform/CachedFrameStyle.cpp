#include "CachedFrameStyle.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QWidget>

CachedFrameStyle::CachedFrameStyle() = default;

template <typename Draw>
void CachedFrameStyle::drawCached(QString key, const QStyleOption& option, QPainter* painter, const QWidget* widget,
                                  Draw draw) const
{
    // Everything the base style looks at is in the key: two controls that agree on it draw the
    // same pixels.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    key += QStringLiteral("-%1x%2-%3-%4-%5-%6")
               .arg(option.rect.width())
               .arg(option.rect.height())
               .arg(static_cast<uint>(option.state))
               .arg(static_cast<int>(option.direction))
               .arg(option.palette.cacheKey())
               .arg(qRound(ratio * 100));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(option.rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter onPixmap(&pixmap);
        if (widget)
            onPixmap.setFont(widget->font());  // as QStylePainter does for the title
        draw(&onPixmap, QRect(QPoint(0, 0), option.rect.size()));
        onPixmap.end();
        QPixmapCache::insert(key, pixmap);
    }
    painter->drawPixmap(option.rect.topLeft(), pixmap);
}

void CachedFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_PanelLineEdit || !frame || option->rect.isEmpty()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QString key = QStringLiteral("qzv-line-edit-%1-%2").arg(frame->lineWidth).arg(static_cast<uint>(frame->features));
    drawCached(key, *option, painter, widget, [&](QPainter* onPixmap, const QRect& rect) {
        QStyleOptionFrame atOrigin(*frame);
        atOrigin.rect = rect;
        QProxyStyle::drawPrimitive(element, &atOrigin, onPixmap, widget);
    });
}

void CachedFrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget) const
{
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // The title is placed by the widget's own rectangle: only a whole group box is cached.
    if (control != CC_GroupBox || !group || !widget || option->rect != widget->rect() || option->rect.isEmpty()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QString key = QStringLiteral("qzv-group-box-%1-%2-%3-%4-%5-%6-%7-")
                            .arg(static_cast<uint>(group->subControls))
                            .arg(static_cast<uint>(group->activeSubControls))
                            .arg(static_cast<uint>(group->features))
                            .arg(static_cast<uint>(group->textAlignment))
                            .arg(group->lineWidth)
                            .arg(group->midLineWidth)
                            .arg(group->textColor.rgba())
        + group->text + widget->font().key();
    drawCached(key, *option, painter, widget, [&](QPainter* onPixmap, const QRect& rect) {
        QStyleOptionGroupBox atOrigin(*group);
        atOrigin.rect = rect;
        QProxyStyle::drawComplexControl(control, &atOrigin, onPixmap, widget);
    });
}
