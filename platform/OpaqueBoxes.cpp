#include "OpaqueBoxes.h"

#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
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
    connect(box, &QObject::destroyed, this, [this](QObject* gone) {
        backdrops_.remove(gone);
        valueBoxes_.remove(gone);
        drawnHere_.remove(gone);
    });
}

void OpaqueBoxes::watchValueBox(QLineEdit* box)
{
    if (!box)
        return;
    valueBoxes_.insert(box);
    watch(box);
}

bool OpaqueBoxes::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // Runs before the box's own paint event, on the same device.
        if (!catchingUp_ && paint(static_cast<QWidget*>(watched)))
            return true;
        break;
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (drawnHere_.contains(watched))
            catchUpScroll(static_cast<QLineEdit*>(watched));
        break;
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

bool OpaqueBoxes::paint(QWidget* box)
{
    const bool opaque = box->testAttribute(Qt::WA_OpaquePaintEvent);
    if (!opaque)
        box->setAttribute(Qt::WA_OpaquePaintEvent);
    auto* valueBox = valueBoxes_.contains(box) ? static_cast<QLineEdit*>(box) : nullptr;
    const std::optional<BoxTextPainter::Layout> text = valueBox ? text_.layout(valueBox) : std::nullopt;
    if (!text)
        drawnHere_.remove(box);
    if (!opaque && !text)
        return false;
    // One painter for the picture, the panel and the text.
    QPainter painter(box);
    if (!text) {
        paintBackdrop(box, painter);
        return false;
    }
    if (opaque && box->parentWidget()) {
        paintBackdropAndPanel(valueBox, painter, text->panel);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        BoxTextPainter::paintText(painter, *text);
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        BoxTextPainter::paint(valueBox, painter, *text);
    }
    drawnHere_.insert(box);
    return true;
}

OpaqueBoxes::Backdrop& OpaqueBoxes::backdropOf(QWidget* box)
{
    const QRect placeInWindow(box->mapTo(box->window(), QPoint(0, 0)), box->size());
    Backdrop& backdrop = backdrops_[box];
    const QSize parentSize = box->parentWidget()->size();
    if (backdrop.picture.isNull() || backdrop.placeInWindow != placeInWindow || backdrop.parentSize != parentSize) {
        backdrop = Backdrop{placeInWindow, parentSize, drawBackdrop(box), QPixmap(), std::nullopt};
    }
    return backdrop;
}

void OpaqueBoxes::paintBackdrop(QWidget* box, QPainter& painter)
{
    if (!box->parentWidget())
        return;
    // A plain copy of the whole picture (the paint event's clip keeps it to the exposed part):
    // cheaper than a blend or a copy of a part.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(QPoint(0, 0), backdropOf(box).picture);
}

void OpaqueBoxes::paintBackdropAndPanel(QLineEdit* box, QPainter& painter, const QStyleOptionFrame& panel)
{
    // The panel blended over the picture once, not at every paint: the same pixels, one copy.
    Backdrop& backdrop = backdropOf(box);
    // The scale the painter draws at: the box's screen's, or a picture's taken of the window.
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = toDevice.m11();
    if (toDevice.type() > QTransform::TxScale || !qFuzzyCompare(backdrop.picture.devicePixelRatio(), ratio)) {
        // Painted finer than the box's screen: the panel is drawn at that resolution, over the
        // picture scaled up.
        paintBackdrop(box, painter);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        box->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, box);
        return;
    }
    const CachedFrameStyle::PanelKey key = CachedFrameStyle::panelKey(panel, ratio);
    if (backdrop.withPanel.isNull() || backdrop.panelKey != key) {
        backdrop.withPanel = backdrop.picture.copy();
        backdrop.withPanel.setDevicePixelRatio(backdrop.picture.devicePixelRatio());
        QPainter onPicture(&backdrop.withPanel);
        box->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &onPicture, box);
        onPicture.end();
        backdrop.panelKey = key;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(QPoint(0, 0), backdrop.withPanel);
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

void OpaqueBoxes::catchUpScroll(QLineEdit* box)
{
    // QLineEdit keeps where its text is from its own last paint and maps clicks, drags and the
    // cursor with it: before a person points into the box, it paints once (out of sight) for the
    // text shown now.
    drawnHere_.remove(box);
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    catchingUp_ = true;
    box->render(&scratch, QPoint(), QRegion(0, 0, 1, 1), QWidget::RenderFlags());
    catchingUp_ = false;
}
