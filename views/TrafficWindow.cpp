#include "TrafficWindow.h"

#include "Prompter.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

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

// A label of figures is heard as it is seen: its accessible name is the text it shows, not a
// caption, so a screen reader gets the counts. Set rather than left to QLabel's default, because
// a label that takes focus (selectable) carries a name of its own.
void showText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

}  // namespace

TrafficWindow::TrafficWindow(Prompter& prompter, QWidget* parent, std::size_t capacity)
    : QDialog(parent), prompter_(prompter), model_(capacity)
{
    setObjectName(QStringLiteral("TrafficWindow"));
    setWindowTitle(tr("Обмен по линии"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setAccessibleName(windowTitle());

    auto* layout = new QVBoxLayout(this);
    statistics_ = new QLabel(this);
    statistics_->setObjectName(QStringLiteral("statistics"));
    statistics_->setTextFormat(Qt::PlainText);
    statistics_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(statistics_);

    auto* row = new QHBoxLayout;
    pause_ = button(tr("Пауза"), QStringLiteral("pauseButton"), this);
    pause_->setCheckable(true);
    QPushButton* clearButton = button(tr("Очистить"), QStringLiteral("clearButton"), this);
    QPushButton* copyButton = button(tr("Копировать"), QStringLiteral("copyButton"), this);
    QPushButton* saveButton = button(tr("Сохранить…"), QStringLiteral("saveButton"), this);
    dropped_ = new QLabel(this);
    dropped_->setObjectName(QStringLiteral("dropped"));
    for (QPushButton* b : {pause_, clearButton, copyButton, saveButton})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(dropped_);
    layout->addLayout(row);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("frames"));
    table_->setAccessibleName(tr("Кадры"));
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->setVisible(false);
    // Rows of one fixed height: the header then keeps no size per row, which at 10 000 rows
    // dropping one and adding one per frame is most of the cost of listing a frame.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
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
    showDropped();
    resize(900, 500);
}

void TrafficWindow::addFrame(const FrameRecord& frame)
{
    if (isPaused())
        return;
    pending_.push_back(frame);
    if (!flushTimer_->isActive())
        flushTimer_->start();
}

void TrafficWindow::flush()
{
    if (pending_.empty())
        return;
    // Follows the newest frame unless a person has scrolled up to read an older one.
    QScrollBar* bar = table_->verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    model_.append(std::exchange(pending_, {}));
    if (atEnd)
        table_->scrollToBottom();
}

void TrafficWindow::showStatistics(const LineStatistics::Figures& s)
{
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
    showText(statistics_, text);
}

QString TrafficWindow::statisticsText() const
{
    return statistics_->text();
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
    showText(dropped_, model_.dropped() ? tr("Отброшено старых кадров: %1").arg(model_.dropped()) : QString());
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
