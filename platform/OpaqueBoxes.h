#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QRect>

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Backdrop {
        QRect placeInWindow;
        QSize parentSize;
        QPixmap picture;
    };
    void paintBackdrop(QWidget* box);
    static QPixmap drawBackdrop(QWidget* box);

    QHash<const QObject*, Backdrop> backdrops_;
};
