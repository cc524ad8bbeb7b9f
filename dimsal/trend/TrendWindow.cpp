#include "TrendWindow.h"

#include "LogFormat.h"
#include "Prompter.h"
#include "SideWindow.h"
#include "TrendDecimation.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPixmap>
#include <QPen>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {

// The curves follow the replies this often at most: redrawing at every reply of a short period
// would cost the poll cycle more than the eye gains.
constexpr int kRedrawMs = 250;
// A log larger than this is not read (a day at the shortest period is some 300 MB).
constexpr qint64 kMaxLogBytes = 512LL * 1024 * 1024;

// The index is not checked here: callers pass 0 to kValueBoxCount - 1.
QString parameterName(int j)
{
    return kShortNames[static_cast<std::size_t>(j)];
}

// The parameter of a log column: its header name (LogFormat's), -1 for none.
int parameterOfColumn(const QString& name)
{
    for (int j = 0; j < kValueBoxCount; ++j) {
        if (logHeaderName(j) == name)
            return j;
    }
    return -1;
}

double valueOf(QString text)
{
    text.replace(u',', u'.');
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

using Points = std::span<const TrendSeries::Point>;

// Both ends are included. The points must be in time order for the binary searches; the second
// search starts at the first hit, so a reversed range gives an empty span rather than an invalid
// one. The result looks into `all` and is good until that vector changes.
Points pointsWithin(const std::vector<TrendSeries::Point>& all, std::int64_t fromMs, std::int64_t toMs)
{
    const auto first = std::lower_bound(all.begin(), all.end(), fromMs,
                                        [](const TrendSeries::Point& p, std::int64_t t) { return p.timeMs < t; });
    const auto last = std::upper_bound(first, all.end(), toMs,
                                       [](std::int64_t t, const TrendSeries::Point& p) { return t < p.timeMs; });
    return Points(first, last);
}

// The last point with a value before `t`, and the first after it: zoomed in, they carry the line
// on to the plot's edges.
const TrendSeries::Point* valuedBefore(Points points, std::int64_t t)
{
    // Lands on the first point at or after `t` and walks back over points without a value. With
    // points at 10, 20 (NaN) and 30 and `t` 30, it skips 20 and returns the one at 10.
    auto p = std::lower_bound(points.begin(), points.end(), t,
                              [](const TrendSeries::Point& q, std::int64_t u) { return q.timeMs < u; });
    while (p != points.begin()) {
        --p;
        if (!std::isnan(p->value))
            return &*p;
    }
    return nullptr;
}

// The mirror of valuedBefore(): a point exactly at `t` is passed over in both, as it already lies
// inside the axis.
const TrendSeries::Point* valuedAfter(Points points, std::int64_t t)
{
    auto p = std::upper_bound(points.begin(), points.end(), t,
                              [](std::int64_t u, const TrendSeries::Point& q) { return u < q.timeMs; });
    for (; p != points.end(); ++p) {
        if (!std::isnan(p->value))
            return &*p;
    }
    return nullptr;
}

}  // namespace

TrendWindow::TrendWindow(Prompter& prompter, QWidget* parent, std::size_t capacity)
    : QDialog(parent), prompter_(prompter), capacity_(capacity)
{
    setUpSideWindow(*this, QStringLiteral("TrendWindow"), tr("График"));

    auto* layout = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;
    auto* listLabel = new QLabel(tr("Параметры"), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("parameters"));
    list_->setAccessibleName(tr("Параметры"));
    listLabel->setBuddy(list_);
    list_->setMaximumWidth(110);
    side->addWidget(listLabel);
    side->addWidget(list_, 1);

    auto* windowLabel = new QLabel(tr("Окно времени"), this);
    windowCombo_ = new QComboBox(this);
    windowCombo_->setObjectName(QStringLiteral("timeWindow"));
    windowCombo_->setAccessibleName(tr("Окно времени"));
    windowLabel->setBuddy(windowCombo_);
    for (const int minutes : kWindowMinutes)
        windowCombo_->addItem(tr("%1 мин").arg(minutes), minutes);
    windowCombo_->setCurrentIndex(1);
    side->addWidget(windowLabel);
    side->addWidget(windowCombo_);

    pause_ = sideWindowButton(tr("Пауза"), QStringLiteral("pauseButton"), this);
    pause_->setCheckable(true);
    QPushButton* save = sideWindowButton(tr("Сохранить PNG…"), QStringLiteral("savePngButton"), this);
    QPushButton* open = sideWindowButton(tr("Открыть журнал…"), QStringLiteral("openLogButton"), this);
    for (QPushButton* b : {pause_, save, open})
        side->addWidget(b);
    layout->addLayout(side);

    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
    timeAxis_ = new QDateTimeAxis(chart_);
    timeAxis_->setFormat(QStringLiteral("hh:mm:ss"));
    timeAxis_->setTitleText(tr("Время"));
    valueAxis_ = new QValueAxis(chart_);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(QStringLiteral("chart"));
    chartView_->setAccessibleName(tr("График"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    // A drawn rectangle zooms in; the right button zooms out again.
    chartView_->setRubberBand(QChartView::RectangleRubberBand);
    layout->addWidget(chartView_, 1);
    updateAxisTitle();

    redrawTimer_ = new QTimer(this);
    redrawTimer_->setInterval(kRedrawMs);
    connect(redrawTimer_, &QTimer::timeout, this, [this] {
        if (redrawDue())
            redraw();
        else if (refine_)
            drawCurvesOverTheTimeAxis();
    });
    redrawTimer_->start();
    // A zoom or a wider plot would show the reduced curves coarser than its pixels.
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, [this] {
        if (!drawingSpan_)
            refine_ = spanTaken_;
    });
    connect(chart_, &QChart::plotAreaChanged, this,
            [this] { refine_ = refine_ || (spanTaken_ && plotColumns() != drawnColumns_); });

    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        onItemChanged(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    });
    connect(windowCombo_, &QComboBox::currentIndexChanged, this, [this] {
        chart_->zoomReset();
        redraw();
    });
    connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
        if (!paused)
            redraw();
    });
    connect(save, &QPushButton::clicked, this, [this] { savePng(); });
    connect(open, &QPushButton::clicked, this, [this] { openLog(); });

    resize(900, 500);
}

TrendWindow::~TrendWindow() = default;

// ---------------------------------------------------------------- the list

void TrendWindow::rebuildList(const std::array<bool, kValueBoxCount>& offered)
{
    // The same offer again changes nothing, so repeated calls do not disturb the list.
    if (listBuilt_ && offered == offered_)
        return;
    // The first list checks Ua, Ub and Uc; a later one keeps what was checked.
    std::array<bool, kValueBoxCount> wanted = checked_;
    if (!listBuilt_)
        wanted = {true, true, true};
    listBuilt_ = true;
    offered_ = offered;
    // Filling the list would emit itemChanged for the new items; with signals blocked,
    // onItemChanged() is called once per parameter, by the loop below.
    const QSignalBlocker block(list_);
    list_->clear();
    for (int j = 0; j < kValueBoxCount; ++j) {
        const bool checked = offered_[static_cast<std::size_t>(j)] && wanted[static_cast<std::size_t>(j)];
        if (offered_[static_cast<std::size_t>(j)]) {
            auto* item = new QListWidgetItem(parameterName(j), list_);
            item->setData(Qt::UserRole, j);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        }
        // Called for parameters not offered as well, with false: that removes their curve and, in
        // a live window, their stored points.
        onItemChanged(j, checked);
    }
}

void TrendWindow::setParameters(const ParamPresent& present)
{
    if (isLog_)
        return;
    std::array<bool, kValueBoxCount> offered{};
    for (int j = 0; j < kValueBoxCount; ++j)
        offered[static_cast<std::size_t>(j)] = present[static_cast<std::size_t>(j)] != 0;
    rebuildList(offered);
}

// The one place where a check mark takes effect, whether it comes from the user, setChecked() or
// rebuildList(). In a live window checking creates an empty series, so a curve begins at the
// moment it was checked, and unchecking discards its points. In a log window the series stay,
// since the file is not read again, and only the curve comes and goes.
void TrendWindow::onItemChanged(int parameter, bool checked)
{
    if (parameter < 0 || parameter >= kValueBoxCount)
        return;
    const auto j = static_cast<std::size_t>(parameter);
    checked_[j] = checked;
    if (!isLog_) {
        // Live points are kept for the checked parameters only: what nobody looks at costs nothing.
        if (checked && !series_[j])
            series_[j] = std::make_unique<TrendSeries>(capacity_);
        else if (!checked)
            series_[j].reset();
    }
    // Needs the series made above: a parameter without one gets no curve, even when checked.
    showCurve(parameter, checked && series_[j]);
    dirty_ = true;
}

void TrendWindow::showCurve(int parameter, bool shown)
{
    // A reference to the array's slot, so that creating and deleting the curve update curves_
    // itself.
    QLineSeries*& curve = curves_[static_cast<std::size_t>(parameter)];
    if (shown && !curve) {
        curve = new QLineSeries(chart_);
        curve->setName(curveName(parameter));
        // The series has to be in the chart before attachAxis() can tie it to the chart's axes.
        chart_->addSeries(curve);
        // A hairline: a wider pen is stroked into an outline at every redraw, a third of its cost.
        QPen pen = curve->pen();
        pen.setCosmetic(true);
        pen.setWidth(1);
        curve->setPen(pen);
        curve->attachAxis(timeAxis_);
        curve->attachAxis(valueAxis_);
    } else if (!shown && curve) {
        // removeSeries() gives ownership back to the caller, so the curve is deleted here.
        chart_->removeSeries(curve);
        delete curve;
        curve = nullptr;
    }
}

// With a named source at address 5, "Ua" becomes "Ua @5".
QString TrendWindow::curveName(int parameter) const
{
    if (!sourceNamed_ || !source_)
        return parameterName(parameter);
    return QStringLiteral("%1 @%2").arg(parameterName(parameter)).arg(*source_);
}

void TrendWindow::setSource(int address, bool named)
{
    if (isLog_)
        return;
    // Points of two transducers must not join into one curve, so a new address empties the series.
    // The first address set has nothing to part from and clears nothing.
    if (source_ && *source_ != address) {
        clearSeries();
        dirty_ = true;
    }
    source_ = address;
    sourceNamed_ = named;
    for (int j = 0; j < kValueBoxCount; ++j) {
        if (QLineSeries* curve = curves_[static_cast<std::size_t>(j)])
            curve->setName(curveName(j));
    }
}

// Empties the series but keeps the objects, because an existing series is what marks a live
// parameter as being recorded.
void TrendWindow::clearSeries()
{
    for (auto& s : series_) {
        if (s)
            s->clear();
    }
}

// Works through the list item, whose itemChanged signal leads to onItemChanged(); the list and the
// curves cannot part this way. A parameter not in the list is ignored.
void TrendWindow::setChecked(int parameter, bool checked)
{
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (item->data(Qt::UserRole).toInt() == parameter)
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

bool TrendWindow::isChecked(int parameter) const
{
    return parameter >= 0 && parameter < kValueBoxCount && checked_[static_cast<std::size_t>(parameter)];
}

QStringList TrendWindow::listedNames() const
{
    QStringList names;
    for (int i = 0; i < list_->count(); ++i)
        names << list_->item(i)->text();
    return names;
}

// Null for an index out of range and for a parameter without a series, which in a live window
// means an unchecked one. Unchecking there also ends the life of a pointer returned earlier.
const TrendSeries* TrendWindow::series(int parameter) const
{
    return parameter >= 0 && parameter < kValueBoxCount ? series_[static_cast<std::size_t>(parameter)].get() : nullptr;
}

QLineSeries* TrendWindow::curve(int parameter) const
{
    return parameter >= 0 && parameter < kValueBoxCount ? curves_[static_cast<std::size_t>(parameter)] : nullptr;
}

std::size_t TrendWindow::pointCount() const
{
    std::size_t total = 0;
    for (const auto& s : series_) {
        if (s)
            total += s->size();
    }
    return total;
}

// ---------------------------------------------------------------- points

void TrendWindow::addValues(std::int64_t timeMs, const std::array<QString, kValueBoxCount>& texts, bool physical)
{
    if (isLog_)
        return;
    // Codes and physical values do not share a scale, so a change of units drops the older points
    // before the new one is added.
    if (unitsKnown_ && physical != physical_)
        clearSeries();
    const bool retitle = !unitsKnown_ || physical != physical_;
    physical_ = physical;
    unitsKnown_ = true;
    if (retitle)
        updateAxisTitle();
    for (int j = 0; j < kValueBoxCount; ++j) {
        // `texts` is indexed by parameter. Unchecked parameters have no series and are skipped; a
        // text without a number is still appended, as NaN.
        if (TrendSeries* s = series_[static_cast<std::size_t>(j)].get())
            s->append(timeMs, valueOf(texts[static_cast<std::size_t>(j)]));
    }
    newestMs_ = timeMs;
    pointsPending_ = true;
    // A change of units asks for a full redraw at the next tick; a plain new point leaves it to
    // redrawDue() to decide.
    dirty_ = dirty_ || retitle;
}

bool TrendWindow::redrawDue() const
{
    if (isPaused())
        return false;
    // With no span drawn yet there is no pixel column to measure against, so the first point is
    // drawn at the next tick.
    if (dirty_ || !spanTaken_)
        return dirty_ || pointsPending_;
    if (!pointsPending_)
        return false;
    // New points wait until the newest has moved on by a pixel column: drawn sooner, the curves
    // would look the same, and each redraw of a long window costs milliseconds.
    const std::int64_t columnMs = std::int64_t{windowMinutes()} * 60 * 1000 / std::max(1, drawnColumns_);
    return newestMs_ - spanToMs_ >= columnMs;
}

void TrendWindow::showLog(const LogContents& log, const QString& name, std::int64_t timeBaseMs)
{
    // Set before the list is rebuilt: otherwise onItemChanged() would treat the window as live and
    // throw away the series of unchecked parameters.
    isLog_ = true;
    // Deliberate: a log does not say its units; the values are drawn as written.
    unitsKnown_ = false;
    setWindowTitle(tr("График: %1").arg(name));
    std::array<bool, kValueBoxCount> offered{};
    for (auto& s : series_)
        s.reset();
    for (qsizetype c = 0; c < log.columns.size() && static_cast<std::size_t>(c) < log.values.size(); ++c) {
        const int j = parameterOfColumn(log.columns[c]);
        // Columns that name no parameter are skipped, and of two columns with the same name the
        // first counts.
        if (j < 0 || offered[static_cast<std::size_t>(j)])
            continue;
        offered[static_cast<std::size_t>(j)] = true;
        // Every row of a log is drawn: it was read whole anyway.
        auto s = std::make_unique<TrendSeries>(std::max(capacity_, log.timesMs.size()));
        const std::vector<double>& values = log.values[static_cast<std::size_t>(c)];
        // Stops at the shorter of the two, so a column with fewer values than there are times is
        // not read past its end.
        for (std::size_t row = 0; row < log.timesMs.size() && row < values.size(); ++row)
            s->append(timeBaseMs + log.timesMs[row], values[row]);
        series_[static_cast<std::size_t>(j)] = std::move(s);
    }
    // Makes rebuildList() start from the default check marks. It has to come after the series are
    // filled, as a log's curves appear just for series that exist.
    listBuilt_ = false;
    rebuildList(offered);
    updateAxisTitle();
    redraw();
}

// The log gets a new window and this one keeps its own curves. Null means the choice was cancelled
// or the file could not be used; the latter is also told to the user. The returned window deletes
// itself when closed, so the caller must not delete it or keep the pointer beyond that.
TrendWindow* TrendWindow::openLog()
{
    FileDialogRequest request;
    request.filter = QStringLiteral("*.txt");
    request.defaultSuffix.clear();
    request.confirmOverwrite = false;
    request.directory = QDir::homePath() + QStringLiteral("/PlorinTXT");
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, request);
    if (!chosen || chosen->path.isEmpty())
        return nullptr;
    QFile file(chosen->path);
    QString error;
    LogReadResult read;
    if (!file.open(QIODevice::ReadOnly))
        error = tr("Не удалось открыть файл %1").arg(chosen->path);
    else if (file.size() > kMaxLogBytes)
        error = tr("Файл %1 слишком велик").arg(chosen->path);
    else
        read = readMeasurementLog(file.readAll());
    if (error.isEmpty() && !read.ok)
        error = read.error;
    if (!error.isEmpty()) {
        prompter_.message(this, error, tr("График"), PromptButtons::Ok, PromptIcon::Exclamation);
        return nullptr;
    }
    // The rows carry times of day; they are drawn on the day the file was last written.
    const QDateTime day(QFileInfo(file).lastModified().date(), QTime(0, 0));
    // Sharing this window's parent lets the log window outlive this one; without a parent it
    // belongs to this window and goes with it.
    auto* window = new TrendWindow(prompter_, parentWidget() ? parentWidget() : this, capacity_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showLog(read.contents, chosen->fileName, day.toMSecsSinceEpoch());
    window->show();
    return window;
}

// ---------------------------------------------------------------- controls

void TrendWindow::setWindowMinutes(int minutes)
{
    // findData() gives -1 for a length that is not offered, and the choice then stays as it was.
    const int index = windowCombo_->findData(minutes);
    if (index >= 0)
        windowCombo_->setCurrentIndex(index);
}

int TrendWindow::windowMinutes() const
{
    return windowCombo_->currentData().toInt();
}

void TrendWindow::setPaused(bool paused)
{
    pause_->setChecked(paused);
}

bool TrendWindow::isPaused() const
{
    return pause_->isChecked();
}

void TrendWindow::updateAxisTitle()
{
    valueAxis_->setTitleText(isLog_ || !unitsKnown_ ? QString() : physical_ ? tr("Физ. ед.") : tr("Код"));
}

void TrendWindow::redraw()
{
    dirty_ = false;
    pointsPending_ = false;
    // The time span: the last minutes up to the newest point, or a whole log.
    std::int64_t newest = std::numeric_limits<std::int64_t>::min();
    std::int64_t oldest = std::numeric_limits<std::int64_t>::max();
    for (int j = 0; j < kValueBoxCount; ++j) {
        const TrendSeries* s = curves_[static_cast<std::size_t>(j)] ? series(j) : nullptr;
        if (s && s->size()) {
            newest = std::max(newest, s->points().back().timeMs);
            oldest = std::min(oldest, s->points().front().timeMs);
        }
    }
    if (newest == std::numeric_limits<std::int64_t>::min()) {
        spanTaken_ = false;
        refine_ = false;
        for (QLineSeries* curve : curves_) {
            if (curve)
                curve->clear();
        }
        return;
    }
    const std::int64_t from = isLog_ ? oldest : newest - std::int64_t{windowMinutes()} * 60 * 1000;
    spanTaken_ = true;
    spanFromMs_ = from;
    spanToMs_ = newest;
    // A zoomed picture is left as the person drew it.
    if (chart_->isZoomed()) {
        drawCurvesOverTheTimeAxis();
        return;
    }
    // Qt Charts works a curve's hit-test outline out again at every change of its points and at
    // every change of an axis. The points go in quietly, over the span the time axis is about to
    // show, and the axes' change has it done; with both axes as they were, the points' own signal.
    const std::int64_t to = std::max(newest, from + 1000);
    auto [low, high] = drawCurves(from, to, true);
    if (low > high) {
        low = 0;
        high = 1;
    }
    const double margin = high > low ? (high - low) * 0.05 : std::max(1.0, std::abs(high) * 0.05);
    const QDateTime timeFrom = QDateTime::fromMSecsSinceEpoch(from);
    const QDateTime timeTo = QDateTime::fromMSecsSinceEpoch(to);
    const bool axesAsTheyWere = timeAxis_->min() == timeFrom && timeAxis_->max() == timeTo
        && valueAxis_->min() == low - margin && valueAxis_->max() == high + margin;
    drawingSpan_ = true;
    timeAxis_->setRange(timeFrom, timeTo);
    drawingSpan_ = false;
    timeAxis_->setFormat(isLog_ && newest - from > 24LL * 3600 * 1000 ? QStringLiteral("dd.MM hh:mm")
                                                                      : QStringLiteral("hh:mm:ss"));
    valueAxis_->setRange(low - margin, high + margin);
    if (axesAsTheyWere) {
        for (QLineSeries* curve : curves_) {
            if (curve)
                emit curve->pointsReplaced();
        }
    }
}

// The curves from the span last taken, over the time axis from `axisFrom` to `axisTo`, each reduced
// to the plot's columns; the lowest and highest value drawn inside the axis. Every column keeps its
// lowest and highest point, so these are those of all the span's points. `quietly`: the curves' own
// signal is held back, and the caller has the chart take the new points.
std::pair<double, double> TrendWindow::drawCurves(std::int64_t axisFrom, std::int64_t axisTo, bool quietly)
{
    refine_ = false;
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    if (!spanTaken_)
        return {low, high};
    drawnColumns_ = plotColumns();
    for (int j = 0; j < kValueBoxCount; ++j) {
        QLineSeries* curve = curves_[static_cast<std::size_t>(j)];
        const TrendSeries* s = series(j);
        if (!curve || !s)
            continue;
        const Points span = pointsWithin(s->points(), spanFromMs_, spanToMs_);
        const std::vector<TrendSeries::Point> drawn = trendPointsToDraw(span, axisFrom, axisTo, drawnColumns_);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(drawn.size()) + 2);
        if (const TrendSeries::Point* p = valuedBefore(span, axisFrom))
            points.append(QPointF(static_cast<double>(p->timeMs), p->value));
        for (const TrendSeries::Point& p : drawn) {
            points.append(QPointF(static_cast<double>(p.timeMs), p.value));
            low = std::min(low, p.value);
            high = std::max(high, p.value);
        }
        if (const TrendSeries::Point* p = valuedAfter(span, axisTo))
            points.append(QPointF(static_cast<double>(p->timeMs), p->value));
        const QSignalBlocker quiet(quietly ? curve : nullptr);
        curve->replace(points);
    }
    return {low, high};
}

// The curves over the time axis as it stands: zoomed, or after a zoom or a resize.
void TrendWindow::drawCurvesOverTheTimeAxis()
{
    drawCurves(timeAxis_->min().toMSecsSinceEpoch(), timeAxis_->max().toMSecsSinceEpoch(), false);
}

// One column for each device pixel across the plot. Before the first layout the plot has no width
// yet: as wide as the screen, the widest it can become, until the layout has the curves drawn again
// at the plot's own width.
int TrendWindow::plotColumns() const
{
    const double ratio = devicePixelRatioF();
    const double width = chart_->plotArea().width();
    // A plot 700.5 wide at a ratio of 1.5 gives 1050.75, rounded up to 1051 columns.
    if (width >= 1)
        return static_cast<int>(std::ceil(width * ratio));
    const QScreen* s = screen();
    return std::max(1, static_cast<int>(std::ceil((s ? s->geometry().width() : 1920) * ratio)));
}

// Saves the chart view as it looks now, zoom included, without the list and buttons. False covers
// both a cancelled choice and a failed write; a message appears just for the failure.
bool TrendWindow::savePng()
{
    FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("*.png");
    request.defaultSuffix = QStringLiteral("png");
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, request);
    if (!chosen || chosen->path.isEmpty())
        return false;
    if (chartView_->grab().save(chosen->path, "PNG"))
        return true;
    prompter_.message(this, tr("Не удалось сохранить файл %1").arg(chosen->path), tr("График"), PromptButtons::Ok,
                      PromptIcon::Exclamation);
    return false;
}

// Lets the module's entry point create a live window through the TrendView type, with the default
// capacity. A given parent owns the window; without one, the caller does.
TrendView* TrendWindow::make(Prompter& prompter, QWidget* parent)
{
    return new TrendWindow(prompter, parent);
}
