#include "BoxTextPainter.h"
#include "CachedFrameStyle.h"
#include "OpaqueBoxes.h"

#include "TestApp.h"

#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QHashFunctions>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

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

// Counts the paint events that reach a box's own paintEvent: installed before OpaqueBoxes, it sees
// only those its filter lets through.
class OwnPaints : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            ++counts[watched];
        }
        return false;
    }
    int count = 0;
    QHash<const QObject*, int> counts;
};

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
// change and after the window is resized. Value boxes, which also draw their own text, show exactly
// what opaque boxes show.
TEST(OpaqueBoxes, TheWindowLooksTheSame)
{
    testApp();
    QWidget plain, opaque, valueBoxWindow;
    QList<QLineEdit*> plainBoxes = makeForm(plain), opaqueBoxes = makeForm(opaque),
                      valueBoxes = makeForm(valueBoxWindow);
    OwnPaints ownPaints;
    OpaqueBoxes watcher;
    for (QLineEdit* box : opaqueBoxes)
        watcher.watch(box);
    for (QLineEdit* box : valueBoxes) {
        box->installEventFilter(&ownPaints);
        watcher.watchValueBox(box);
    }
    auto shown = [](QWidget& window) {
        QCoreApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    auto expectSame = [&](const char* when) {
        const QImage plainImage = shown(plain);
        EXPECT_LE(largestDifference(shown(opaque), plainImage), kRounding) << when;
        EXPECT_EQ(largestDifference(shown(valueBoxWindow), shown(opaque)), 0) << when << ", value boxes";
    };
    const QList<QList<QLineEdit*>*> forms = {&plainBoxes, &opaqueBoxes, &valueBoxes};
    plain.show();
    opaque.show();
    valueBoxWindow.show();
    expectSame("shown");
    for (QList<QLineEdit*>* boxes : forms) {
        (*boxes)[1]->setText(QStringLiteral("230,5"));
        (*boxes)[2]->setText(QStringLiteral("-0,75"));
        (*boxes)[3]->setText(QStringLiteral("16"));
    }
    expectSame("after texts changed");
    for (QWidget* window : {&plain, &opaque, &valueBoxWindow}) {
        window->resize(300, 240);
        shown(*window);
    }
    for (QList<QLineEdit*>* boxes : forms)
        (*boxes)[0]->setText(QStringLiteral("7,5"));
    expectSame("after a resize");
    // The read-only boxes never needed QLineEdit's paint; the editable one always did.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(ownPaints.counts.value(valueBoxes[k]), 0) << "box " << k;
    EXPECT_GE(ownPaints.counts.value(valueBoxes[3]), 3);
}

namespace {

// One box on a window of its own, painted by QLineEdit or watched as a value box.
struct BoxWindow {
    QWidget window;
    QLineEdit* box = nullptr;
    OwnPaints ownPaints;
    std::unique_ptr<OpaqueBoxes> watcher;

    BoxWindow(bool valueBox, QStyle* style, QSize boxSize)
    {
        box = new QLineEdit(&window);
        box->setReadOnly(true);
        box->setStyle(style);
        box->setFocusPolicy(Qt::NoFocus);
        box->setGeometry(QRect(QPoint(5, 4), boxSize));
        box->installEventFilter(&ownPaints);
        if (valueBox) {
            watcher = std::make_unique<OpaqueBoxes>();
            watcher->watchValueBox(box);
        }
        window.resize(boxSize + QSize(10, 8));
    }
};

// The window as it renders at a device pixel ratio, over a background of its own.
QImage rendered(QWidget& window, qreal ratio)
{
    QImage image((QSizeF(window.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(200, 210, 220));
    window.render(&image);
    return image;
}

// Fills a line edit's panel with a colour of its option's state, rectangle and line width, so a
// panel drawn from an option other than QLineEdit's shows.
class OptionColouredStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override
    {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (element != PE_PanelLineEdit || !frame) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const size_t key = qHashMulti(0, static_cast<uint>(option->state), option->rect.x(), option->rect.y(),
                                      option->rect.width(), option->rect.height(), frame->lineWidth,
                                      frame->midLineWidth, static_cast<uint>(frame->features));
        painter->fillRect(option->rect, QColor::fromRgb(static_cast<QRgb>(key) | 0xff000000u));
    }
};

enum class Drawn { Here, ByQLineEdit };

struct TextCase {
    const char* name;
    QString text;
    Qt::Alignment alignment;
    // Changes the box further (palette, state, font, size), on both sides alike.
    std::function<void(QLineEdit&)> setUp;
    Drawn drawn;
};

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;

// The narrowest box width at which the text fits on the value box's line, by the painter's own
// reckoning: the case at that width and one pixel less show whether the reckoning is QLineEdit's.
int fittingWidth(const QString& text, QStyle* style)
{
    BoxTextPainter painter;
    QLineEdit box;
    box.setReadOnly(true);
    box.setStyle(style);
    box.setAlignment(kRight);
    box.setText(text);
    for (int width = 10; width < 400; ++width) {
        box.resize(width, 22);
        if (painter.layout(&box))
            return width;
    }
    return 0;
}

}  // namespace

// A value box draws its panel and text itself, to the pixel as QLineEdit draws them, in every state
// it is used in, and leaves the states it does not reproduce to QLineEdit. Each case is painted
// twice (the second time over the picture of what lies under the box, after the text changed back
// and forth), at device pixel ratios 1 and 2, with the application's style, with the cached frame
// and with a style that shows the panel's option.
TEST(ValueBoxes, DrawTheirTextAsQLineEditDoes)
{
    testApp();
    const QString wide = QStringLiteral("-12345.678");
    const int filling = fittingWidth(wide, QApplication::style());
    ASSERT_GT(filling, 20);
    const auto sized = [](int width) { return [width](QLineEdit& box) { box.resize(width, box.height()); }; };
    const TextCase cases[] = {
        {"short number", QStringLiteral("12.345"), kRight, nullptr, Drawn::Here},
        {"empty", QString(), kRight, nullptr, Drawn::Here},
        {"minus sign", QStringLiteral("-0.125"), kRight, nullptr, Drawn::Here},
        {"counter", QStringLiteral("1234567"), kRight, nullptr, Drawn::Here},
        {"time with spaces", QStringLiteral("01 : 59 : 07"), kRight, nullptr, Drawn::Here},
        {"comma and plus", QStringLiteral("+1,5"), kRight, nullptr, Drawn::Here},
        {"left", QStringLiteral("230.5"), Qt::AlignLeft | Qt::AlignVCenter, nullptr, Drawn::Here},
        {"centred", QStringLiteral("230.5"), Qt::AlignHCenter | Qt::AlignVCenter, nullptr, Drawn::Here},
        {"top", QStringLiteral("7"), Qt::AlignRight | Qt::AlignTop, nullptr, Drawn::Here},
        {"bottom", QStringLiteral("7"), Qt::AlignLeft | Qt::AlignBottom, nullptr, Drawn::Here},
        {"black palette", QStringLiteral("-17.5"), kRight, [](QLineEdit& box) { box.setPalette(blackPalette()); },
         Drawn::Here},
        {"coloured text", QStringLiteral("-3.5"), kRight,
         [](QLineEdit& box) {
             QPalette palette = box.palette();
             palette.setColor(QPalette::Text, QColor(160, 20, 40));
             palette.setColor(QPalette::WindowText, QColor(20, 120, 40));
             box.setPalette(palette);
         },
         Drawn::Here},
        {"disabled", QStringLiteral("3.14"), kRight, [](QLineEdit& box) { box.setEnabled(false); }, Drawn::Here},
        {"bold, larger font", QStringLiteral("-48.25"), kRight,
         [](QLineEdit& box) {
             QFont font = box.font();
             font.setPointSize(13);
             font.setBold(true);
             box.setFont(font);
             box.resize(box.width(), 30);
         },
         Drawn::Here},
        {"letter spacing", QStringLiteral("-48.25"), kRight,
         [](QLineEdit& box) {
             QFont font = box.font();
             font.setLetterSpacing(QFont::AbsoluteSpacing, 1.25);
             box.setFont(font);
         },
         Drawn::Here},
        {"no frame", QStringLiteral("99.9"), kRight, [](QLineEdit& box) { box.setFrame(false); }, Drawn::Here},
        {"text margins", QStringLiteral("99.9"), kRight, [](QLineEdit& box) { box.setTextMargins(3, 1, 6, 0); },
         Drawn::Here},
        {"contents margins", QStringLiteral("99.9"), kRight,
         [](QLineEdit& box) { box.setContentsMargins(2, 1, 4, 2); }, Drawn::Here},
        {"exactly filling", wide, kRight, sized(filling), Drawn::Here},
        {"one pixel short", wide, kRight, sized(filling - 1), Drawn::ByQLineEdit},
        {"overflowing", QStringLiteral("123456789012345678901234567890"), kRight, nullptr, Drawn::ByQLineEdit},
        {"placeholder", QString(), kRight, [](QLineEdit& box) { box.setPlaceholderText(QStringLiteral("нет")); },
         Drawn::ByQLineEdit},
        {"right to left", QStringLiteral("12.5"), kRight,
         [](QLineEdit& box) { box.setLayoutDirection(Qt::RightToLeft); }, Drawn::ByQLineEdit},
        {"letters", QStringLiteral("nan"), kRight, nullptr, Drawn::ByQLineEdit},
        {"editable", QStringLiteral("250"), kRight, [](QLineEdit& box) { box.setReadOnly(false); },
         Drawn::ByQLineEdit},
        {"selected", QStringLiteral("250.5"), kRight, [](QLineEdit& box) { box.setSelection(1, 3); },
         Drawn::ByQLineEdit},
    };
    CachedFrameStyle cachedStyle;
    OptionColouredStyle colouredStyle;
    for (QStyle* style : {QApplication::style(), static_cast<QStyle*>(&cachedStyle), static_cast<QStyle*>(&colouredStyle)}) {
        for (const TextCase& c : cases) {
            for (qreal ratio : {1.0, 2.0}) {
                BoxWindow plain(false, style, QSize(90, 22)), valueBox(true, style, QSize(90, 22));
                QList<QImage> plainImages, valueBoxImages;
                // Of the case's text, painted over the picture.
                int ownPaintsOfText = -1;
                for (BoxWindow* side : {&plain, &valueBox}) {
                    QLineEdit& box = *side->box;
                    const auto show = [&](const QString& text) {
                        box.setText(text);
                        if (c.setUp)
                            c.setUp(box);
                        side->window.resize(box.size() + QSize(10, 8));
                        return rendered(side->window, ratio);
                    };
                    box.setAlignment(c.alignment);
                    QList<QImage>& images = side == &plain ? plainImages : valueBoxImages;
                    images.append(show(c.text));
                    show(QStringLiteral("1"));
                    const int before = side->ownPaints.count;
                    images.append(show(c.text));
                    if (side == &valueBox)
                        ownPaintsOfText = side->ownPaints.count - before;

                }
                const std::string where = std::string(c.name) + ", ratio " + std::to_string(ratio) + ", "
                    + (style == &cachedStyle ? "cached frame"
                                                    : style == &colouredStyle ? "panels coloured by option"
                                                                              : "application style");
                for (int paint : {0, 1})
                    EXPECT_EQ(largestDifference(valueBoxImages[paint], plainImages[paint]), 0)
                        << where << ", paint " << paint + 1;
                EXPECT_EQ(ownPaintsOfText, c.drawn == Drawn::Here ? 0 : 1) << where << ": painted by the wrong one";
            }
        }
    }
}

// A box with the focus or a selection shows it, as QLineEdit paints it: the focus frame, the
// highlighted characters.
TEST(ValueBoxes, AFocusedOrSelectedBoxIsQLineEditsOwn)
{
    testApp();
    struct Marked {
        const char* name;
        std::function<void(BoxWindow&)> mark;
    };
    const Marked states[] = {
        {"focused",
         [](BoxWindow& side) {
             side.window.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&side.window));
             side.box->setFocus();
             ASSERT_TRUE(side.box->hasFocus());
         }},
        {"selected", [](BoxWindow& side) { side.box->setSelection(1, 3); }},
    };
    for (const Marked& state : states) {
        QImage unmarked, marked[2];
        int ownPaints[2] = {};
        for (int valueBox : {0, 1}) {
            BoxWindow side(valueBox != 0, QApplication::style(), QSize(90, 22));
            side.box->setFocusPolicy(Qt::StrongFocus);
            side.box->setAlignment(kRight);
            side.box->setText(QStringLiteral("-230.5"));
            side.window.show();
            if (valueBox == 0)
                unmarked = rendered(side.window, 1.0);
            state.mark(side);
            const int before = side.ownPaints.count;
            marked[valueBox] = rendered(side.window, 1.0);
            ownPaints[valueBox] = side.ownPaints.count - before;
        }
        EXPECT_GT(largestDifference(marked[0], unmarked), 0) << state.name << ": not shown at all";
        EXPECT_EQ(largestDifference(marked[1], marked[0]), 0) << state.name;
        EXPECT_EQ(ownPaints[1], 1) << state.name << ": not painted by QLineEdit";
    }
}

// QLineEdit maps a click to a character by where its own last paint put the text. A click, a double
// click or a drag into a value box whose text changed while it drew the text itself lands on the
// character it lands on in a box QLineEdit painted all along, with or without taking the focus.
TEST(ValueBoxes, PointingIntoABoxFindsTheCharacterShown)
{
    testApp();
    struct Pointing {
        Qt::Alignment alignment;
        int fromRight;  // where the click lands, within the text
    };
    for (Qt::FocusPolicy policy : {Qt::NoFocus, Qt::StrongFocus}) {
        for (const Pointing pointing : {Pointing{kRight, 30}, Pointing{Qt::AlignHCenter | Qt::AlignVCenter, 50}}) {
            const Qt::Alignment alignment = pointing.alignment;
            BoxWindow plain(false, QApplication::style(), QSize(120, 22)),
                valueBox(true, QApplication::style(), QSize(120, 22));
            struct Found {
                int cursor = -1;
                QString selected;
            } found[2];
            for (BoxWindow* side : {&plain, &valueBox}) {
                QLineEdit& box = *side->box;
                box.setAlignment(alignment);
                side->window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&side->window));
                for (const char* text : {"1.5", "-1234.5", "77"}) {
                    box.setText(QString::fromLatin1(text));
                    QCoreApplication::processEvents();
                }
                box.setText(QStringLiteral("-12.5 : 3"));
                QCoreApplication::processEvents();
                // Only now can it take the focus: a click gives it.
                box.setFocusPolicy(policy);
                if (policy != Qt::NoFocus) {
                    side->window.activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&side->window));
                    ASSERT_FALSE(box.hasFocus());
                }
                const QPoint inText(box.width() - pointing.fromRight, box.height() / 2);
                QTest::mouseClick(&box, Qt::LeftButton, {}, inText);
                ASSERT_EQ(box.hasFocus(), policy != Qt::NoFocus);
                const int cursor = box.cursorPosition();
                QTest::mouseDClick(&box, Qt::LeftButton, {}, inText);
                found[side == &valueBox] = Found{cursor, box.selectedText()};
            }
            const std::string where = std::string(policy == Qt::NoFocus ? "no focus" : "focus")
                + (alignment & Qt::AlignRight ? ", right" : ", centred");
            EXPECT_GT(found[0].cursor, 0) << where;
            EXPECT_EQ(found[1].cursor, found[0].cursor) << where;
            EXPECT_FALSE(found[0].selected.isEmpty()) << where;
            EXPECT_EQ(found[1].selected, found[0].selected) << where;
        }
    }
}
