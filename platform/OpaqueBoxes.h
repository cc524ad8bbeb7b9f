#pragma once

#include "BoxTextPainter.h"
#include "CachedFrameStyle.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QSet>

#include <optional>

class QLineEdit;
class QPainter;
class QWidget;

// Lets boxes that are repainted often paint alone. Qt repaints the window and every group box
// under a box that is not opaque, each time its text changes; that is most of the cost of a window
// whose boxes change several times a second. Each box watched here is opaque after its first
// paint: it copies a picture of what lies under it (the window's background and the group box
// frame there, drawn once) and then paints itself as usual over it. The picture is drawn again
// when the box moves or is resized, its parent is resized, or the palette, font or style changes.
class OpaqueBoxes : public QObject {
public:
    explicit OpaqueBoxes(QObject* parent = nullptr);

    void watch(QWidget* box);
    // As watch(), for a read-only box that only shows values: while it is in a state BoxTextPainter
    // draws as QLineEdit would, its panel and text are drawn here, with the painter of its
    // picture, and QLineEdit's own paint is skipped.
    void watchValueBox(QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Backdrop {
        QRect placeInWindow;
        QSize parentSize;
        QPixmap picture;
        // A value box's picture with its panel drawn over it, for the panel of that key.
        QPixmap withPanel;
        std::optional<CachedFrameStyle::PanelKey> panelKey;
    };
    bool paint(QWidget* box);
    // The picture of what lies under the box, drawn again where it no longer fits.
    Backdrop& backdropOf(QWidget* box);
    void paintBackdrop(QWidget* box, QPainter& painter);
    // A value box's backdrop and panel, in one copy.
    void paintBackdropAndPanel(QLineEdit* box, QPainter& painter, const QStyleOptionFrame& panel);
    static QPixmap drawBackdrop(QWidget* box);
    void catchUpScroll(QLineEdit* box);

    QHash<const QObject*, Backdrop> backdrops_;
    BoxTextPainter text_;
    QSet<const QObject*> valueBoxes_;
    // Value boxes whose last paint was drawn here: QLineEdit has not placed their text since.
    QSet<const QObject*> drawnHere_;
    bool catchingUp_ = false;
};
