#include "OpaqueBoxes.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

OpaqueBoxes::OpaqueBoxes(QObject* parent) : QObject(parent) { }

void OpaqueBoxes::watch(QWidget* box)
{
    if (!box)
        return;
    // Opaque from the second paint on: the first one is part of the window's own first paint,
    // which draws what lies under the box anyway, and the window is shown without waiting for
    // the pictures.
    box->installEventFilter(this);
    connect(box, &QObject::destroyed, this, [this](QObject* gone) { backdrops_.remove(gone); });
}

bool OpaqueBoxes::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        auto* box = static_cast<QWidget*>(watched);
        // Runs before the box's own paint event, on the same device.
        if (box->testAttribute(Qt::WA_OpaquePaintEvent))
            paintBackdrop(box);
        else
            box->setAttribute(Qt::WA_OpaquePaintEvent);
        break;
    }
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ParentChange:
        backdrops_.remove(watched);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void OpaqueBoxes::paintBackdrop(QWidget* box)
{
    QWidget* parent = box->parentWidget();
    if (!parent)
        return;
    const QRect placeInWindow(box->mapTo(box->window(), QPoint(0, 0)), box->size());
    Backdrop& backdrop = backdrops_[box];
    if (backdrop.picture.isNull() || backdrop.placeInWindow != placeInWindow || backdrop.parentSize != parent->size()) {
        backdrop.picture = drawBackdrop(box);
        backdrop.placeInWindow = placeInWindow;
        backdrop.parentSize = parent->size();
    }
    // A plain copy of the whole picture (the paint event's clip keeps it to the exposed part):
    // cheaper than a blend or a copy of a part.
    QPainter painter(box);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(QPoint(0, 0), backdrop.picture);
}

QPixmap OpaqueBoxes::drawBackdrop(QWidget* box)
{
    const qreal ratio = box->devicePixelRatioF();
    QPixmap picture(box->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // From the window down to the box's parent, each paints itself (not its children) where the box
    // is, as the window would under a box that is not opaque.
    QList<QWidget*> ancestors;
    for (QWidget* w = box->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        ancestors.prepend(w);
    for (QWidget* ancestor : ancestors) {
        const QRect place(box->mapTo(ancestor, QPoint(0, 0)), box->size());
        const QWidget::RenderFlags flags =
            ancestor->isWindow() || ancestor->autoFillBackground() ? QWidget::DrawWindowBackground : QWidget::RenderFlags();
        ancestor->render(&picture, QPoint(0, 0), QRegion(place), flags);
    }
    return picture;
}
