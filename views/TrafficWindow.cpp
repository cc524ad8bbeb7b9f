#include "TrafficWindow.h"

#include "Prompter.h"
#include "SideWindow.h"
#include "TrafficTable.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QGlyphRun>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kFlushMs = 200;

QString milliseconds(std::chrono::microseconds time)
{
    return QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 1)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(QString(text).remove(QLatin1Char('&')).remove(QStringLiteral("…")));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// A label of figures that change at every reply, laid out by this box alone. In the window's
// layout, each new text would have the layout ask the label its size again (a text layout of all
// of it) and lay the window out, where only a figure gaining a digit or a line coming can change
// that size: the box asks the label then, and only then.
//
// A label whose text can be selected keeps it in a text document, which it fills and lays out
// again at every new text before painting it: several times the cost of laying out the lines. The
// box paints such a label's lines itself, to the pixel as the document would, as long as nothing
// of the text is selected and the label is in the state this window keeps it in (the document is
// brought up to date by the label when a person selects); and at a new text it has repainted only
// where figures changed, not all of the label as QLabel would.
class TrafficWindow::FiguresBox : public QWidget {
public:
    FiguresBox(const QString& name, QWidget* parent) : QWidget(parent), label_(new QLabel(this))
    {
        label_->setObjectName(name);
        label_->installEventFilter(this);
        setSizePolicy(label_->sizePolicy());
    }

    QLabel* label() const { return label_; }
    QString text() const { return label_->text(); }

    // A label of figures is heard as it is seen: its accessible name is the text it shows, not a
    // caption, so a screen reader gets the counts. Set rather than left to QLabel's default,
    // because a label that takes focus (selectable) carries a name of its own.
    void setText(const QString& text)
    {
        if (text == label_->text())
            return;
        if (label_->isVisible() && paintsAsDocument()) {
            // QLabel repaints all of itself at a new text; of lines drawn here only the figures
            // that changed need be (held back, the label's own repaint is asked for them alone).
            const QRect area = label_->contentsRect();
            if (!lines_.fit(label_->text(), label_->font(), area.width()))
                lines_ = layOut(label_->text(), nullptr);
            Lines next = layOut(text, &lines_);
            const QRegion changed = changedRegion(lines_, next);
            lines_ = std::move(next);
            label_->setAttribute(Qt::WA_UpdatesDisabled);
            label_->setText(text);
            label_->setAttribute(Qt::WA_UpdatesDisabled, false);
            label_->update(changed);
        } else {
            label_->setText(text);
        }
        label_->setAccessibleName(text);
        const Shape shape{text.size(), text.count(QLatin1Char('\n'))};
        if (shape != shape_) {
            shape_ = shape;
            forgetSize();
        }
    }

    QSize sizeHint() const override
    {
        takeSize();
        return sizeHint_;
    }
    QSize minimumSizeHint() const override
    {
        takeSize();
        return minimumSizeHint_;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != label_ || event->type() != QEvent::Paint || !paintsAsDocument())
            return false;
        paintLines(static_cast<QPaintEvent*>(event)->rect());
        return true;
    }

protected:
    void resizeEvent(QResizeEvent*) override { label_->setGeometry(rect()); }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            sizeHint_ = QSize();
        QWidget::changeEvent(event);
    }

private:
    using Shape = std::pair<qsizetype, qsizetype>;  // characters, line breaks

    void forgetSize()
    {
        sizeHint_ = QSize();
        updateGeometry();
    }
    void takeSize() const
    {
        if (!sizeHint_.isValid()) {
            sizeHint_ = label_->sizeHint();
            minimumSizeHint_ = label_->minimumSizeHint();
        }
    }

    // The label paints plain text from its document, one block a line, none of it selected, in
    // its text colour, with no frame, margin or indent around it and no word wrap.
    bool paintsAsDocument() const
    {
        const QLabel& l = *label_;
        return l.textFormat() == Qt::PlainText && l.textInteractionFlags() != Qt::NoTextInteraction
            && !l.hasSelectedText() && !l.hasFocus() && l.isEnabled() && !l.wordWrap() && l.margin() == 0
            && l.indent() < 0 && l.frameWidth() == 0 && l.layoutDirection() == Qt::LeftToRight
            && (l.alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignLeft && !l.style()->inherits("QStyleSheetStyle");
    }

    // A piece of a line shaped on its own: words and separators (which stay from text to text) or
    // a figure.
    struct Piece {
        QList<QGlyphRun> runs;  // from the piece's start, on its baseline
        std::vector<qreal> xs;  // where each character starts, then where the piece ends
        qreal ascent = 0;
        qreal height = 0;
    };
    // One line of the label as its document lays it out. Put together from its pieces, each placed
    // after the one before at its advance and the font's kerning of the two characters that meet;
    // where that cannot stand for the line (a ligature, a stand-in font), the line laid out whole.
    struct Line {
        QString text;
        std::vector<std::pair<qreal, std::shared_ptr<const Piece>>> pieces;  // and where each starts
        std::shared_ptr<const QTextLayout> whole;
        std::vector<qreal> xs;  // where each character starts, then where the line ends
        qreal y = 0;
        qreal height = 0;
    };
    struct Lines {
        QFont font;
        int width = -1;
        std::vector<Line> lines;
        qreal height = 0;

        bool fit(const QString& text, const QFont& f, int w) const
        {
            if (f != font || w != width)
                return false;
            const QStringList texts = text.split(QLatin1Char('\n'));
            if (static_cast<std::size_t>(texts.size()) != lines.size())
                return false;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                if (lines[k].text != texts[static_cast<qsizetype>(k)])
                    return false;
            }
            return true;
        }
    };

    static bool isFigure(QChar c) { return c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.'); }

    QTextOption lineOption(bool trailingSpaces) const
    {
        QTextOption option;
        option.setAlignment(label_->alignment());
        option.setWrapMode(QTextOption::ManualWrap);
        if (trailingSpaces)
            option.setFlags(QTextOption::IncludeTrailingSpaces);
        return option;
    }

    std::shared_ptr<const Piece> pieceFor(const QString& text, const QFont& font) const
    {
        if (const auto found = pieces_.find(text); found != pieces_.end())
            return found->second;
        QTextLayout layout(text, font);
        layout.setTextOption(lineOption(true));
        layout.setCacheEnabled(true);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        auto piece = std::make_shared<Piece>();
        piece->runs = layout.glyphRuns();
        for (int i = 0; i <= text.size(); ++i)
            piece->xs.push_back(line.cursorToX(i));
        piece->ascent = line.ascent();
        piece->height = line.height();
        if (pieces_.size() >= kPiecesKept)
            pieces_.clear();
        pieces_.emplace(text, piece);
        return piece;
    }

    // How far `b` after `a` is moved from `a`'s advance, where the two are shaped as their glyphs
    // alone side by side.
    std::optional<qreal> kerning(QChar a, QChar b, const QFont& font) const
    {
        const std::pair<char16_t, char16_t> key{a.unicode(), b.unicode()};
        if (const auto found = kernings_.find(key); found != kernings_.end())
            return found->second;
        std::optional<qreal> kern;
        const std::shared_ptr<const Piece> first = pieceFor(QString(a), font);
        const std::shared_ptr<const Piece> second = pieceFor(QString(b), font);
        const std::shared_ptr<const Piece> both = pieceFor(QString(a) + b, font);
        if (first->runs.size() == 1 && second->runs.size() == 1 && both->runs.size() == 1
            && first->runs[0].glyphIndexes().size() == 1 && second->runs[0].glyphIndexes().size() == 1
            && both->runs[0].glyphIndexes()
                == QList<quint32>{first->runs[0].glyphIndexes()[0], second->runs[0].glyphIndexes()[0]}
            && both->runs[0].rawFont() == first->runs[0].rawFont()
            && both->runs[0].rawFont() == second->runs[0].rawFont()) {
            const QList<QPointF> positions = both->runs[0].positions();
            if (positions[0] == first->runs[0].positions()[0] && positions[1].y() == positions[0].y())
                kern = positions[1].x() - first->xs[1];
        }
        kernings_.emplace(key, kern);
        return kern;
    }

    Line layOutLine(const QString& text, const QFont& font, int width) const
    {
        Line line;
        line.text = text;
        qreal x = 0;
        for (qsizetype from = 0; from < text.size();) {
            qsizetype to = from + 1;
            while (to < text.size() && isFigure(text[to]) == isFigure(text[from]))
                ++to;
            if (from > 0) {
                const std::optional<qreal> kern = kerning(text[from - 1], text[from], font);
                if (!kern) {
                    line.pieces.clear();
                    break;
                }
                x += *kern;
            }
            std::shared_ptr<const Piece> piece = pieceFor(text.mid(from, to - from), font);
            if (!line.pieces.empty()
                && (piece->ascent != line.pieces.front().second->ascent
                    || piece->height != line.pieces.front().second->height)) {
                line.pieces.clear();
                break;
            }
            for (qsizetype i = 0; i < to - from; ++i)
                line.xs.push_back(x + piece->xs[static_cast<std::size_t>(i)]);
            line.pieces.emplace_back(x, piece);
            x += piece->xs.back();
            from = to;
        }
        if (!text.isEmpty() && line.pieces.empty()) {
            auto whole = std::make_shared<QTextLayout>(text, font);
            whole->setTextOption(lineOption(false));
            whole->setCacheEnabled(true);
            whole->beginLayout();
            QTextLine l = whole->createLine();
            l.setLineWidth(width);
            l.setPosition(QPointF(0, 0));
            whole->endLayout();
            line.xs.clear();
            for (int i = 0; i <= text.size(); ++i)
                line.xs.push_back(l.cursorToX(i));
            line.height = l.height();
            line.whole = std::move(whole);
            return line;
        }
        line.xs.push_back(x);
        line.height = line.pieces.empty() ? pieceFor(QString(), font)->height : line.pieces.front().second->height;
        return line;
    }

    // A line whose text stays is taken from `previous`, not put together again.
    Lines layOut(const QString& text, const Lines* previous) const
    {
        Lines lines;
        lines.font = label_->font();
        lines.width = label_->contentsRect().width();
        const bool reuse = previous && previous->font == lines.font && previous->width == lines.width;
        if (!reuse) {
            pieces_.clear();
            kernings_.clear();
        }
        const QStringList texts = text.split(QLatin1Char('\n'));
        for (qsizetype k = 0; k < texts.size(); ++k) {
            const auto at = static_cast<std::size_t>(k);
            Line line = reuse && at < previous->lines.size() && previous->lines[at].text == texts[k]
                ? previous->lines[at]
                : layOutLine(texts[k], lines.font, lines.width);
            line.y = lines.height;
            lines.height += line.height;
            lines.lines.push_back(std::move(line));
        }
        return lines;
    }

    // Where the lines go: their block centred, or aligned, in the label as it places its document.
    QPoint placed(const Lines& lines) const
    {
        const QRect area = label_->contentsRect();
        qreal top = 0;
        if (label_->alignment() & Qt::AlignVCenter)
            top = std::max((area.height() - lines.height) / 2, qreal(0));
        else if (label_->alignment() & Qt::AlignBottom)
            top = std::max(area.height() - lines.height, qreal(0));
        return QRectF(area.x(), area.y() + top, area.width(), area.height()).toAlignedRect().topLeft();
    }

    // Where the pixels of `after` can differ from those of `before`: around each run of characters
    // that changed (to the end of its line where the line's length changed, for the rest moved),
    // a few pixels wider than the characters for glyphs reaching past them; the whole label where
    // the lines themselves changed.
    QRegion changedRegion(const Lines& before, const Lines& after) const
    {
        const QRect area = label_->contentsRect();
        if (before.lines.size() != after.lines.size() || before.height != after.height)
            return area;
        const QPoint at = placed(after);
        QRegion region;
        for (std::size_t k = 0; k < after.lines.size(); ++k) {
            const Line& was = before.lines[k];
            const Line& is = after.lines[k];
            const QString& old = was.text;
            const QString& now = is.text;
            if (old == now)
                continue;
            const auto mark = [&](qsizetype from, qsizetype to) {
                const auto i = static_cast<std::size_t>(from);
                const qreal left = std::min(was.xs[i], is.xs[i]);
                const qreal right = old.size() == now.size()
                    ? std::max(was.xs[static_cast<std::size_t>(to)], is.xs[static_cast<std::size_t>(to)])
                    : std::max(was.xs.back(), is.xs.back());
                region += QRectF(at.x() + left - kReach, at.y() + is.y - kReach, right - left + 2 * kReach,
                                 is.height + 2 * kReach)
                              .toAlignedRect();
            };
            if (old.size() != now.size()) {
                qsizetype first = 0;
                while (first < old.size() && first < now.size() && old[first] == now[first])
                    ++first;
                mark(first, now.size());
                continue;
            }
            for (qsizetype i = 0; i < now.size();) {
                if (old[i] == now[i]) {
                    ++i;
                    continue;
                }
                qsizetype j = i + 1;
                while (j < now.size() && old[j] != now[j])
                    ++j;
                mark(i, j);
                i = j;
            }
        }
        return region & area;
    }

    // What the label's document draws: the lines, in the label's text colour, clipped to where the
    // label draws its document; of the pieces only those reaching into `dirty`.
    void paintLines(const QRect& dirty)
    {
        const QRect area = label_->contentsRect();
        if (!lines_.fit(label_->text(), label_->font(), area.width()))
            lines_ = layOut(label_->text(), &lines_);
        const QPoint at = placed(lines_);
        QPainter painter(label_);
        painter.translate(at);
        painter.setClipRect(QRect(QPoint(0, 0), area.size()));
        painter.setPen(label_->palette().color(label_->foregroundRole()));
        for (const Line& line : lines_.lines) {
            if (line.whole) {
                line.whole->draw(&painter, QPointF(0, line.y));
                continue;
            }
            for (const auto& [x, piece] : line.pieces) {
                const QRectF reach(at.x() + x - kReach, at.y() + line.y - kReach, piece->xs.back() + 2 * kReach,
                                   line.height + 2 * kReach);
                if (!reach.intersects(dirty))
                    continue;
                for (const QGlyphRun& run : piece->runs)
                    painter.drawGlyphRun(QPointF(x, line.y), run);
            }
        }
    }

    static constexpr std::size_t kPiecesKept = 256;
    static constexpr int kReach = 3;  // of glyphs past their characters' advances

    QLabel* label_;
    Shape shape_{-1, -1};
    mutable QSize sizeHint_;
    mutable QSize minimumSizeHint_;
    Lines lines_;
    mutable std::map<QString, std::shared_ptr<const Piece>> pieces_;
    mutable std::map<std::pair<char16_t, char16_t>, std::optional<qreal>> kernings_;
};

TrafficWindow::TrafficWindow(Prompter& prompter, QWidget* parent, std::size_t capacity)
    : QDialog(parent), prompter_(prompter), model_(capacity)
{
    setUpSideWindow(*this, QStringLiteral("TrafficWindow"), tr("Обмен по линии"));

    auto* layout = new QVBoxLayout(this);
    statistics_ = new FiguresBox(QStringLiteral("statistics"), this);
    statistics_->label()->setTextFormat(Qt::PlainText);
    statistics_->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(statistics_);

    auto* row = new QHBoxLayout;
    pause_ = button(tr("Пауза"), QStringLiteral("pauseButton"), this);
    pause_->setCheckable(true);
    QPushButton* clearButton = button(tr("Очистить"), QStringLiteral("clearButton"), this);
    QPushButton* copyButton = button(tr("Копировать"), QStringLiteral("copyButton"), this);
    QPushButton* saveButton = button(tr("Сохранить…"), QStringLiteral("saveButton"), this);
    dropped_ = new FiguresBox(QStringLiteral("dropped"), this);
    for (QPushButton* b : {pause_, clearButton, copyButton, saveButton})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(dropped_);
    layout->addLayout(row);

    table_ = new TrafficTable(model_, this);
    table_->setObjectName(QStringLiteral("frames"));
    table_->setAccessibleName(tr("Кадры"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(TrafficModel::TimeColumn, 100);
    table_->setColumnWidth(TrafficModel::DirectionColumn, 90);
    table_->setColumnWidth(TrafficModel::LengthColumn, 50);
    table_->setColumnWidth(TrafficModel::FrameColumn, 340);
    layout->addWidget(table_, 1);

    auto* copyAction = new QAction(this);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table_->addAction(copyAction);
    connect(copyAction, &QAction::triggered, this, &TrafficWindow::copySelection);
    connect(pause_, &QPushButton::toggled, this, &TrafficWindow::setPaused);
    connect(clearButton, &QPushButton::clicked, this, &TrafficWindow::clear);
    connect(copyButton, &QPushButton::clicked, this, &TrafficWindow::copySelection);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(&model_, &TrafficModel::droppedChanged, this, [this] { showDropped(); });

    flushTimer_ = new QTimer(this);
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(kFlushMs);
    connect(flushTimer_, &QTimer::timeout, this, &TrafficWindow::flush);

    showStatistics(LineStatistics::Figures{});
    flush();
    showDropped();
    resize(900, 500);
}

void TrafficWindow::addFrame(const FrameRecord& frame)
{
    addFrames({frame});
}

void TrafficWindow::addFrames(std::vector<FrameRecord> frames)
{
    if (isPaused() || frames.empty())
        return;
    pending_.insert(pending_.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
    if (!flushTimer_->isActive())
        flushTimer_->start();
}

void TrafficWindow::flush()
{
    if (std::exchange(figuresPending_, false))
        statistics_->setText(statisticsText());
    if (pending_.empty())
        return;
    table_->append(std::exchange(pending_, {}));
}

void TrafficWindow::showStatistics(const LineStatistics::Figures& figures)
{
    figures_ = figures;
    figuresPending_ = true;
    if (!flushTimer_->isActive())
        flushTimer_->start();
}

QString TrafficWindow::statisticsText() const
{
    const LineStatistics::Figures& s = figures_;
    QString text = tr("Запросов: %1   Верных ответов: %2   Нет ответа: %3   Ошибок контрольной суммы: %4   "
                      "Исключений: %5   Искажённых: %6")
                       .arg(s.requests)
                       .arg(s.good)
                       .arg(s.noReply)
                       .arg(s.badChecksum)
                       .arg(s.exceptionTotal)
                       .arg(s.malformed);
    if (const auto& t = s.responseTimes) {
        text += QLatin1Char('\n')
            + tr("Время ответа, мс: мин. %1   медиана %2   95 %: %3   макс. %4")
                  .arg(milliseconds(t->min), milliseconds(t->median), milliseconds(t->p95), milliseconds(t->max));
    }
    return text;
}

void TrafficWindow::setAddressShown(bool shown)
{
    if (shown == model_.addressShown())
        return;
    model_.setAddressShown(shown);
    if (!shown)
        return;
    // Beside the direction it says at a glance which transducer a row is about; the model keeps it
    // last so that the other columns keep their numbers.
    QHeaderView* header = table_->horizontalHeader();
    header->moveSection(header->visualIndex(TrafficModel::AddressColumn), TrafficModel::DirectionColumn + 1);
    table_->setColumnWidth(TrafficModel::AddressColumn, 60);
}

void TrafficWindow::setPaused(bool paused)
{
    if (pause_->isChecked() != paused)
        pause_->setChecked(paused);  // comes back here through toggled
}

bool TrafficWindow::isPaused() const
{
    return pause_->isChecked();
}

void TrafficWindow::clear()
{
    pending_.clear();
    model_.clear();
}

void TrafficWindow::showDropped()
{
    dropped_->setText(model_.dropped() ? tr("Отброшено старых кадров: %1").arg(model_.dropped()) : QString());
}

void TrafficWindow::copySelection()
{
    flush();
    QList<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (!rows.isEmpty())
        QGuiApplication::clipboard()->setText(model_.text(rows));
}

bool TrafficWindow::save()
{
    FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("*.txt *.csv");
    request.defaultSuffix = QStringLiteral("txt");
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, request);
    if (!chosen || chosen->path.isEmpty())
        return false;
    flush();
    const bool csv = chosen->path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    const QString text = csv ? model_.csv(model_.allRows()) : model_.text(model_.allRows());
    QSaveFile file(chosen->path);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    prompter_.message(this, tr("Не удалось сохранить файл %1").arg(chosen->path), windowTitle(), PromptButtons::Ok,
                      PromptIcon::Exclamation);
    return false;
}
