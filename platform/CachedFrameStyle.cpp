/*
 * Line edit panels are looked up by a key made from the frame option and the paint device's pixel
 * ratio. On a miss the base style draws the panel into a pixmap, which is stored; hit or miss,
 * that pixmap is then copied to the painter. Other primitives go straight to the base style.
 */
#include "CachedFrameStyle.h"

#include <QHashFunctions>
#include <QPainter>
#include <QStyleOptionFrame>

CachedFrameStyle::CachedFrameStyle() = default;

size_t qHash(const CachedFrameStyle::PanelKey& key, size_t seed)
{
    return qHashMulti(seed, key.width, key.height, key.lineWidth, key.state, key.features, key.direction, key.palette,
                      key.ratioPercent);
}

CachedFrameStyle::PanelKey CachedFrameStyle::panelKey(const QStyleOptionFrame& frame, qreal devicePixelRatio)
{
    // The position is left out, so equal boxes in different places share one pixmap; a ratio of
    // 1.25 becomes 125.
    return PanelKey{frame.rect.width(),
                    frame.rect.height(),
                    frame.lineWidth,
                    static_cast<uint>(frame.state),
                    static_cast<uint>(frame.features),
                    static_cast<int>(frame.direction),
                    frame.palette.cacheKey(),
                    qRound(devicePixelRatio * 100)};
}

void CachedFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // An empty rectangle would give a null pixmap, which cannot be painted on.
    if (element != PE_PanelLineEdit || !frame || option->rect.isEmpty()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const PanelKey key = panelKey(*frame, ratio);
    auto found = panels_.constFind(key);
    if (found == panels_.cend()) {
        if (panels_.size() >= kMaxPanels)
            panels_.clear();
        // Sized in device pixels: 100 by 20 at ratio 1.5 gives 150 by 30.
        QPixmap panel(option->rect.size() * ratio);
        panel.setDevicePixelRatio(ratio);
        panel.fill(Qt::transparent);
        QStyleOptionFrame atOrigin(*frame);
        // The key has no position, so the stored panel must not depend on one.
        atOrigin.rect.moveTo(0, 0);
        QPainter onPanel(&panel);
        QProxyStyle::drawPrimitive(element, &atOrigin, &onPanel, widget);
        onPanel.end();
        found = panels_.insert(key, panel);
    }
    painter->drawPixmap(option->rect.topLeft(), *found);
}
