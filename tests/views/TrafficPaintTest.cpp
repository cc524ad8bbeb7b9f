// How the traffic view paints: every cell drawn from what was kept of its frame is, to the pixel,
// what QStyledItemDelegate paints, and is worked out once, not at each paint; a batch of frames
// paints only the rows that show them (and of the scroll bar, only about its handle), the rows
// kept moved as they are, so that the window shows what a plain QTableView repainting everything
// shows; the figures above the list are what their QLabel shows, repainted only where they change.
#include "LineStatistics.h"
#include "ReplyVerdict.h"
#include "ScriptedPrompter.h"
#include "TestApp.h"
#include "TrafficDelegate.h"
#include "TrafficModel.h"
#include "TrafficTable.h"
#include "TrafficWindow.h"

#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Frame `n` of a run: a request, then a good reply, a reply with a bad checksum (coloured, with
// an icon), an RTU reply too long for its column, an exception with its meaning in Russian.
FrameRecord runFrame(int n)
{
    FrameRecord f;
    f.timeMs = 1773483630045 + 50LL * n;
    f.direction = FrameDirection::Received;
    switch (n % 5) {
    case 0:
        f.direction = FrameDirection::Sent;
        f.bytes = {':', '0', '1', '0', '4', '0', '0', '0', '0', '0', '0', '1', 'A', 'E', '1', '\r', '\n'};
        break;
    case 1:
        f.verdict = FrameVerdict::Good;
        f.bytes = {':', '0', '1', '0', '4', '0', '2', '1', '2', '3', '4', 'B', '4', '\r', '\n'};
        break;
    case 2:
        f.verdict = FrameVerdict::BadChecksum;
        f.bytes = {':', '0', '1', '0', '4', '0', '2', '1', '2', '3', '4', 'B', '5', '\r', '\n'};
        f.expectedChecksum = "B4";
        f.receivedChecksum = "B5";
        break;
    case 3:
        f.verdict = FrameVerdict::Good;
        f.rtu = true;
        for (int i = 0; i < 57; ++i)
            f.bytes.push_back(static_cast<std::uint8_t>(i * 37 + n));
        break;
    default:
        f.verdict = FrameVerdict::Exception;
        f.bytes = {':', '0', '1', '8', '4', '0', '2', '7', '9', '\r', '\n'};
        f.exceptionCode = 2;
        f.meaning = "Недопустимый адрес данных";
        break;
    }
    return f;
}

std::vector<FrameRecord> runFrames(int first, int count)
{
    std::vector<FrameRecord> frames;
    for (int n = first; n < first + count; ++n)
        frames.push_back(runFrame(n));
    return frames;
}

// Pixels that differ; -1 when the sizes do.
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column)
            differing += x.pixel(column, row) != y.pixel(column, row);
    }
    return differing;
}

bool waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// The list as the traffic window sets it up, beside a plain QTableView (QStyledItemDelegate, every
// change of the row count a full repaint) set up alike over the same model, in one window.
struct SideBySide {
    TrafficModel model;
    QWidget window;
    TrafficTable* list = nullptr;
    QTableView* plain = nullptr;

    SideBySide(std::size_t capacity, const std::array<int, 4>& widths, QSize tableSize) : model(capacity)
    {
        auto* layout = new QHBoxLayout(&window);
        list = new TrafficTable(model, &window);
        plain = new QTableView(&window);
        plain->setModel(&model);
        plain->setWordWrap(false);
        plain->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        plain->verticalHeader()->setDefaultSectionSize(list->verticalHeader()->defaultSectionSize());
        for (QTableView* table : {static_cast<QTableView*>(list), plain}) {
            table->setSelectionBehavior(QAbstractItemView::SelectRows);
            table->setSelectionMode(QAbstractItemView::ExtendedSelection);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->verticalHeader()->setVisible(false);
            table->horizontalHeader()->setStretchLastSection(true);
            for (int column = 0; column < 4; ++column)
                table->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
            table->setFixedSize(tableSize);
            // Only one of them can have the focus, which shows on the current cell: neither has
            // it unless a test gives it.
            table->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(table);
        }
    }

    const TrafficDelegate& delegate() const { return *static_cast<TrafficDelegate*>(list->itemDelegate()); }
    int rowHeight() const { return list->verticalHeader()->defaultSectionSize(); }

    void show()
    {
        window.show();
        ASSERT_TRUE(waitFor([this] { return window.isActiveWindow(); }));
    }

    // What the window shows of `table`'s viewport (or its scroll bar): its part of the window's
    // backing store, after the repaints due.
    QImage shown(QTableView* table) { return shownPart(table->viewport()); }
    QImage shownPart(QWidget* part)
    {
        // A resized column is laid out at a zero timer and painted after: a few rounds of events.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        const QImage whole = window.screen()->grabWindow(window.winId()).toImage();
        return whole.copy(QRect(part->mapTo(&window, QPoint(0, 0)), part->size()));
    }
};

// The region of the paint events a widget gets.
class Painted : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion region;
};

// The same as the style's, but items drawn their own way.
class OwnItemsStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_ItemViewItem)
            painter->fillRect(option->rect.adjusted(2, 2, -2, -2), QBrush(Qt::blue, Qt::Dense6Pattern));
    }
};

struct CellsCase {
    const char* what;
    std::array<int, 4> widths;  // of the columns but the last, which takes the rest
    QSize tableSize;
    bool ownStyle;  // the tables' style draws items its own way
};

void PrintTo(const CellsCase& c, std::ostream* os)
{
    *os << c.what;
}

class Cells : public ::testing::TestWithParam<CellsCase> {
protected:
    void SetUp() override { testApp(); }
};

// Six frames, one row selected, another cell current: unselected cells are the list's own (its
// texts cut short with "…" where the columns are narrow), the selected ones and the focused one
// the style's, each as QStyledItemDelegate draws it. Painted again, no cell is laid out again.
TEST_P(Cells, PaintAsTheDefaultDelegateAndAreLaidOutOnce)
{
    const CellsCase& c = GetParam();
    constexpr int kRows = 6;
    SideBySide s(TrafficModel::kCapacity, c.widths, c.tableSize);
    OwnItemsStyle style;
    if (c.ownStyle) {
        s.list->setStyle(&style);
        s.plain->setStyle(&style);
    }
    s.model.append(runFrames(0, kRows));
    for (QTableView* table : {static_cast<QTableView*>(s.list), s.plain}) {
        table->selectRow(1);
        table->selectionModel()->setCurrentIndex(s.model.index(3, TrafficModel::FrameColumn),
                                                 QItemSelectionModel::NoUpdate);
    }
    s.show();
    const QImage listed = s.shown(s.list);
    EXPECT_EQ(differingPixels(listed, s.shown(s.plain)), 0);
    // Every unselected cell, the current one too while the list has no focus, was laid out here,
    // none when the style draws items its own way.
    const std::size_t own = c.ownStyle ? 0 : (kRows - 1) * TrafficModel::ColumnCount;
    EXPECT_EQ(s.delegate().cellsLaidOut(), own);

    for (QTableView* table : {static_cast<QTableView*>(s.list), s.plain})
        table->setFocusPolicy(Qt::StrongFocus);
    s.list->setFocus();
    ASSERT_TRUE(waitFor([&s] { return s.list->hasFocus(); }));
    const QImage focusedList = s.list->viewport()->grab().toImage();
    s.plain->setFocus();
    ASSERT_TRUE(waitFor([&s] { return s.plain->hasFocus(); }));
    EXPECT_EQ(differingPixels(focusedList, s.plain->viewport()->grab().toImage()), 0) << "focused";
    EXPECT_EQ(s.delegate().cellsLaidOut(), own) << "laid out again";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Cells,
    ::testing::Values(CellsCase{"as_the_window_opens", {100, 90, 50, 340}, QSize(760, 220), false},
                      CellsCase{"narrow_columns", {40, 35, 14, 60}, QSize(260, 220), false},
                      CellsCase{"style_drawing_items_its_own_way", {100, 90, 50, 340}, QSize(760, 220), true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(CellsAfterAResize, AreLaidOutAgainInTheirColumnOnly)
{
    testApp();
    SideBySide s(TrafficModel::kCapacity, {100, 90, 50, 340}, QSize(760, 220));
    s.model.append(runFrames(0, 4));
    s.show();
    s.shown(s.list);
    const std::size_t before = s.delegate().cellsLaidOut();
    s.list->setColumnWidth(TrafficModel::FrameColumn, 200);
    s.plain->setColumnWidth(TrafficModel::FrameColumn, 200);
    EXPECT_EQ(differingPixels(s.shown(s.list), s.shown(s.plain)), 0);
    // The frame column narrower, the verdict column (the rest of the width) wider.
    EXPECT_EQ(s.delegate().cellsLaidOut(), before + 2 * 4);
}

struct BatchCase {
    const char* what;
    std::size_t capacity;
    int listedBefore;
    bool scrolledUp;  // a person scrolled to the top to read the oldest frames
    bool selection;   // a row of those listed before is selected
    int rowsPaintedAtMost;  // by each batch of three
    bool barStill;          // the scroll bar's handle stays where it is, to the pixel (else only
                            // about its handle is the bar repainted)
};

void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.what;
}

class Batches : public ::testing::TestWithParam<BatchCase> {
protected:
    void SetUp() override { testApp(); }
};

// A list of about ten rows, four batches of three frames each: after each, the list and its scroll
// bar show what the plain table's show at the same scroll position, having painted no more than the
// rows they must.
TEST_P(Batches, ShowWhatAFullRepaintShowsAndPaintOnlyTheNewRows)
{
    const BatchCase& c = GetParam();
    constexpr int kBatch = 3;
    SideBySide s(c.capacity, {100, 90, 50, 340}, QSize(760, 260));
    s.model.append(runFrames(0, c.listedBefore));
    if (c.selection) {
        s.list->selectRow(c.listedBefore - 4);
        s.plain->selectRow(c.listedBefore - 4);
    }
    s.show();
    QScrollBar* bar = s.list->verticalScrollBar();
    if (c.scrolledUp)
        bar->setValue(0);
    else
        s.list->scrollToBottom();
    s.plain->verticalScrollBar()->setValue(bar->value());
    ASSERT_EQ(differingPixels(s.shown(s.list), s.shown(s.plain)), 0) << "before";

    Painted painted, barPainted;
    s.list->viewport()->installEventFilter(&painted);
    bar->installEventFilter(&barPainted);
    int listed = c.listedBefore;
    QRegion barPaintedAll;
    for (int batch = 1; batch <= 4; ++batch) {
        painted.region = QRegion();
        barPainted.region = QRegion();
        s.list->append(runFrames(listed, kBatch));
        listed += kBatch;
        QCoreApplication::processEvents();  // the plain table lays its rows out later
        s.plain->verticalScrollBar()->setValue(bar->value());
        const QImage shown = s.shown(s.list);
        EXPECT_EQ(differingPixels(shown, s.shown(s.plain)), 0) << "batch " << batch;
        const int rowsPainted = (painted.region.boundingRect().height() + s.rowHeight() - 1) / s.rowHeight();
        EXPECT_LE(rowsPainted, c.rowsPaintedAtMost) << "batch " << batch;
        EXPECT_EQ(differingPixels(s.shownPart(bar), s.shownPart(s.plain->verticalScrollBar())), 0)
            << "scroll bar, batch " << batch;
        EXPECT_LT(barPainted.region.boundingRect().height(), bar->height() * 3 / 4) << "batch " << batch;
        barPaintedAll += barPainted.region;
    }
    if (c.barStill) {
        EXPECT_TRUE(barPaintedAll.isEmpty());
    }
    EXPECT_EQ(bar->value(), c.scrolledUp ? 0 : bar->maximum());
}

INSTANTIATE_TEST_SUITE_P(Table, Batches,
                         ::testing::Values(BatchCase{"short_list", 1000, 1, false, false, 3, true},
                                           BatchCase{"following", 1000, 30, false, false, 3, false},
                                           BatchCase{"following_a_long_list", 10000, 2000, false, false, 3, true},
                                           BatchCase{"following_dropping_the_oldest", 30, 30, false, false, 3, true},
                                           BatchCase{"following_with_a_selection", 30, 30, false, true, 3, true},
                                           BatchCase{"scrolled_up", 1000, 30, true, false, 0, false},
                                           BatchCase{"scrolled_up_dropping_the_oldest", 30, 30, true, true, 4, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// Changes other than a batch (a clear, frames appended to the model directly) are QTableView's.
TEST(ListChanges, OutsideABatchShowWhatAFullRepaintShows)
{
    testApp();
    SideBySide s(30, {100, 90, 50, 340}, QSize(760, 260));
    s.model.append(runFrames(0, 40));
    s.show();
    s.list->scrollToBottom();
    s.plain->scrollToBottom();
    EXPECT_EQ(differingPixels(s.shown(s.list), s.shown(s.plain)), 0) << "appended";
    s.model.clear();
    EXPECT_EQ(differingPixels(s.shown(s.list), s.shown(s.plain)), 0) << "cleared";
    s.list->append(runFrames(40, 5));
    QCoreApplication::processEvents();
    s.plain->verticalScrollBar()->setValue(s.list->verticalScrollBar()->value());
    EXPECT_EQ(differingPixels(s.shown(s.list), s.shown(s.plain)), 0) << "a batch after the clear";
}

// What `widget`'s window shows of it: its part of the window's backing store, after the repaints
// due.
QImage shownOf(QWidget* widget)
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    QWidget* window = widget->window();
    const QImage whole = window->screen()->grabWindow(window->winId()).toImage();
    return whole.copy(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
}

// The line's figures above the list, as the window shows them, beside a QLabel of theirs painting
// itself: to the pixel the same, with both lines, after figures change (when only the figures that
// changed are repainted), and with part of the text selected (which the label paints itself).
TEST(Figures, AreShownAsTheirLabelShowsThem)
{
    testApp();
    ScriptedPrompter prompter;
    TrafficWindow window(prompter);
    window.show();
    LineStatistics statistics;
    ReplyVerdict good;
    good.kind = FrameVerdict::Good;
    const auto reply = [&](int milliseconds) {
        statistics.countRequest();
        statistics.countReply(good);
        statistics.addResponseTime(std::chrono::microseconds(1000 * milliseconds));
    };
    for (int k = 1; k <= 3; ++k)
        reply(k);
    auto* shown = window.findChild<QLabel*>(QStringLiteral("statistics"));
    ASSERT_NE(shown, nullptr);
    QWidget referenceWindow;
    auto* reference = new QLabel(&referenceWindow);
    reference->setTextFormat(Qt::PlainText);
    reference->setTextInteractionFlags(Qt::TextSelectableByMouse);
    referenceWindow.show();
    Painted painted;
    shown->installEventFilter(&painted);

    const auto expectAlike = [&](const char* when) {
        window.flush();
        const QImage onScreen = shownOf(shown);
        reference->setText(shown->text());
        reference->setGeometry(QRect(QPoint(0, 0), shown->size()));
        EXPECT_EQ(differingPixels(onScreen, reference->grab().toImage()), 0) << when;
    };
    window.showStatistics(statistics.figures());
    expectAlike("two lines");
    EXPECT_TRUE(shown->text().contains(QLatin1Char('\n')));

    painted.region = QRegion();
    reply(2);  // the counts change, the times do not
    window.showStatistics(statistics.figures());
    expectAlike("two figures changed");
    EXPECT_FALSE(painted.region.isEmpty());
    EXPECT_LT(painted.region.boundingRect().width(), shown->width() / 2);
    EXPECT_LT(painted.region.boundingRect().height(), shown->height());

    reply(3);
    reply(3);  // the median moves from 2,0 to 2,5
    window.showStatistics(statistics.figures());
    expectAlike("figures of both lines changed");

    for (int k = 0; k < 95; ++k)
        reply(40);  // the counts gain a digit, the times change
    window.showStatistics(statistics.figures());
    expectAlike("figures grew");

    shown->setSelection(3, 12);
    reference->setSelection(3, 12);
    expectAlike("a part selected");
}

}  // namespace
