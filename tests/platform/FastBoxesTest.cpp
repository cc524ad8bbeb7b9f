#include "CachedFrameStyle.h"
#include "OpaqueBoxes.h"

#include "TestApp.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

QImage blankImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 210, 220));
    return image;
}

QPalette blackPalette()
{
    QPalette black = QApplication::palette();
    for (auto role : {QPalette::Base, QPalette::Text, QPalette::Window})
        black.setColor(role, Qt::black);
    return black;
}

// The largest difference of any colour channel of any pixel; images of other sizes differ by 255.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// A small form: three read-only boxes in a group box (one black, as the monitor shows a parameter
// its configuration leaves out) and one box straight on the window. Its boxes, in that order.
QList<QLineEdit*> makeForm(QWidget& window)
{
    QList<QLineEdit*> boxes;
    auto* layout = new QVBoxLayout(&window);
    auto* group = new QGroupBox(QStringLiteral("Ток, А"), &window);
    layout->addWidget(group);
    auto* inGroup = new QVBoxLayout(group);
    for (int k = 0; k < 3; ++k) {
        auto* box = new QLineEdit(group);
        box->setReadOnly(true);
        box->setText(QStringLiteral("1%1,25").arg(k));
        inGroup->addWidget(box);
        boxes.append(box);
    }
    auto* outside = new QLineEdit(QStringLiteral("15"), &window);
    layout->addWidget(outside);
    boxes.append(outside);
    boxes[2]->setPalette(blackPalette());
    // Only one of two windows can be active; a focus frame would tell them apart.
    for (QLineEdit* box : boxes)
        box->setFocusPolicy(Qt::NoFocus);
    window.resize(220, 180);
    return boxes;
}

// Blending a drawn pixmap rounds once more than drawing in place: a level of a channel, no more.
constexpr int kRounding = 1;

struct PanelCase {
    const char* name;
    QStyle::State state;
    bool black;
    QRect rect;
};

}  // namespace

// The copy from the pixmap must be the pixels the style draws itself (to the rounding of a blend), for every state the boxes
// take, at an offset inside the painted area, and on the first (drawn) and second (copied) use.
TEST(CachedFrameStyle, LineEditPanelsAreTheStylesOwnPixels)
{
    testApp();
    CachedFrameStyle cached;
    const PanelCase cases[] = {
        {"enabled", QStyle::State_Enabled, false, QRect(3, 4, 81, 21)},
        {"read-only", QStyle::State_Enabled | QStyle::State_ReadOnly, false, QRect(0, 0, 81, 21)},
        {"focused", QStyle::State_Enabled | QStyle::State_HasFocus, false, QRect(5, 2, 60, 24)},
        {"disabled", QStyle::State_None, false, QRect(1, 1, 81, 21)},
        {"black palette", QStyle::State_Enabled | QStyle::State_ReadOnly, true, QRect(3, 4, 81, 21)},
    };
    for (const PanelCase& c : cases) {
        QStyleOptionFrame option;
        option.state = c.state;
        option.rect = c.rect;
        option.palette = c.black ? blackPalette() : QApplication::palette();
        option.lineWidth = 1;
        QImage expected = blankImage(QSize(100, 32));
        {
            QPainter p(&expected);
            QApplication::style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p);
        }
        for (int use = 1; use <= 2; ++use) {
            QImage actual = blankImage(QSize(100, 32));
            {
                QPainter p(&actual);
                cached.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p);
            }
            EXPECT_LE(largestDifference(actual, expected), kRounding) << c.name << ", use " << use;
        }
    }
}

// A window of boxes in group boxes looks the same with the cached style, also after the texts
// change (only the box is repainted then, over the group box part under it).
TEST(CachedFrameStyle, AFormLooksTheSame)
{
    testApp();
    QWidget plain, cachedWindow;
    QList<QLineEdit*> plainBoxes = makeForm(plain), cachedBoxes = makeForm(cachedWindow);
    CachedFrameStyle style;
    for (QWidget* w : cachedWindow.findChildren<QWidget*>())
        w->setStyle(&style);
    plain.show();
    cachedWindow.show();
    EXPECT_LE(largestDifference(cachedWindow.grab().toImage(), plain.grab().toImage()), kRounding);
    for (QList<QLineEdit*>* boxes : {&plainBoxes, &cachedBoxes})
        (*boxes)[1]->setText(QStringLiteral("230,5"));
    EXPECT_LE(largestDifference(cachedWindow.grab().toImage(), plain.grab().toImage()), kRounding) << "after a text changed";
}

// Opaque boxes paint alone over a picture of what lies under them: what the window shows (its
// backing store, repainted a box at a time) must be what it shows without them, also after texts
// change and after the window is resized.
TEST(OpaqueBoxes, TheWindowLooksTheSame)
{
    testApp();
    QWidget plain, opaque;
    QList<QLineEdit*> plainBoxes = makeForm(plain), opaqueBoxes = makeForm(opaque);
    OpaqueBoxes watcher;
    for (QLineEdit* box : opaqueBoxes)
        watcher.watch(box);
    auto shown = [](QWidget& window) {
        QCoreApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    plain.show();
    opaque.show();
    EXPECT_LE(largestDifference(shown(opaque), shown(plain)), kRounding);
    for (QList<QLineEdit*>* boxes : {&plainBoxes, &opaqueBoxes}) {
        (*boxes)[1]->setText(QStringLiteral("230,5"));
        (*boxes)[3]->setText(QStringLiteral("16"));
    }
    EXPECT_LE(largestDifference(shown(opaque), shown(plain)), kRounding) << "after texts changed";
    plain.resize(300, 240);
    opaque.resize(300, 240);
    shown(plain);
    shown(opaque);
    for (QList<QLineEdit*>* boxes : {&plainBoxes, &opaqueBoxes})
        (*boxes)[0]->setText(QStringLiteral("7,5"));
    EXPECT_LE(largestDifference(shown(opaque), shown(plain)), kRounding) << "after a resize";
}
