/*
 * Keeps a table with one row for each transducer of a poll session, and passes the buttons'
 * requests on to that session. Data flows one way: engine_.call runs rowsOf against the session,
 * the finished rows come back by value, and showRows writes them into the table. Session signals
 * either refresh at once or start a single-shot timer that gathers a burst into one refresh.
 * Adding, removing and showing change the session and then read it again, so the table is not
 * edited directly. Row r stands for transducer r, which is how a selection becomes a session
 * index.
 */
#include "LineWindow.h"

#include "ModbusMaster.h"
#include "PollEngine.h"
#include "Prompter.h"
#include "ScanWindow.h"
#include "SideWindow.h"

#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The table follows the line at most this often: a refresh at every reply of a fast line would
// cost the window more than the eye gains.
constexpr int kRefreshMs = 250;

// As the traffic view shows response times: milliseconds to a tenth, with a decimal comma.
QString milliseconds(std::chrono::microseconds time)
{
    // QString::number always writes a decimal point, whatever the system locale, so the
    // replacement has a fixed character to find: 12345 µs becomes 12.345, then "12.3", then
    // "12,3".
    return QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 1)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

// The session's own state comes first: while it is stopped or waiting for the port, all its
// transducers show that, whatever their last replies were.
LineWindow::Row::State stateOf(const PollSession& session, const LineTransducer& transducer)
{
    using State = LineWindow::Row::State;
    switch (session.state()) {
    case PollSession::State::Stopped:
        return State::NotPolled;
    case PollSession::State::WaitingForPort:
        return State::WaitingForPort;
    case PollSession::State::Polling:
        break;
    }
    // Silence is tested before the last failure, so a transducer that counts as silent shows as
    // not answering even if a failure is recorded too.
    if (transducer.notAnswering(session.silentTurns()))
        return State::NotAnswering;
    return transducer.lastFailure() ? State::Failed : State::Polling;
}

}  // namespace

LineWindow::LineWindow(PollEngine& engine, Prompter& prompter, QWidget* parent)
    : QDialog(parent), engine_(engine), prompter_(prompter)
{
    setUpSideWindow(*this, QStringLiteral("LineWindow"), tr("Линия"));

    auto* layout = new QVBoxLayout(this);
    auto* tableLabel = new QLabel(tr("Преобразователи на линии"), this);
    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("transducers"));
    table_->setAccessibleName(tableLabel->text());
    tableLabel->setBuddy(table_);
    // The labels stand in the order of Column: seven fixed headings, then the four glance
    // parameters. A new column needs its place in both.
    table_->setHorizontalHeaderLabels({tr("Адрес"), tr("Модель"), tr("Файл"), tr("Состояние"), tr("Верных ответов"),
                                       tr("Сбоев"), tr("Время ответа, мс"), kShortNames[kGlanceParameters[0]],
                                       kShortNames[kGlanceParameters[1]], kShortNames[kGlanceParameters[2]],
                                       kShortNames[kGlanceParameters[3]]});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(StateColumn, 220);
    layout->addWidget(tableLabel);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    add_ = sideWindowButton(tr("Добавить…"), QStringLiteral("addButton"), this);
    remove_ = sideWindowButton(tr("Удалить"), QStringLiteral("removeButton"), this);
    show_ = sideWindowButton(tr("Показать"), QStringLiteral("showButton"), this);
    find_ = sideWindowButton(tr("Найти преобразователи…"), QStringLiteral("findButton"), this);
    for (QPushButton* b : {add_, remove_, show_, find_})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(add_, &QPushButton::clicked, this, [this] { addTransducer(); });
    connect(remove_, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(show_, &QPushButton::clicked, this, [this] { showSelected(); });
    connect(find_, &QPushButton::clicked, this, [this] { findTransducers(); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    // The first click of a double click has already selected the row, so showSelected finds it
    // without being given the cell.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { showSelected(); });

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(kRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { refresh(); });

    // A transducer that joins or leaves shows at once; replies and failures come in often and wait
    // for the next refresh.
    PollSession* session = &engine_.session();
    // With this window as the context object, the lambdas run on its thread even when the engine
    // emits from another one, and the connections end with the window.
    connect(session, &PollSession::transducersChanged, this, [this] { refresh(); });
    // The braced list needs a single pointer type, so only signals of one signature can join this
    // loop.
    for (auto signal : {&PollSession::turnEnded, &PollSession::countersChanged, &PollSession::minPollPeriodChanged})
        connect(session, signal, this, [this] { refreshSoon(); });
    connect(session, &PollSession::transducerReplied, this, [this] { refreshSoon(); });
    connect(session, &PollSession::transducerFailed, this, [this] { refreshSoon(); });
    connect(session, &PollSession::stateChanged, this, [this] { refreshSoon(); });

    // The first refresh uses the table, the buttons and the timer, so it has to come after all of
    // them are created.
    refresh();
    resize(900, 300);
}

LineWindow::~LineWindow() = default;

// ---------------------------------------------------------------- the rows

std::vector<LineWindow::Row> LineWindow::rowsOf(PollSession& session)
{
    std::vector<Row> rows;
    rows.reserve(session.transducerCount());
    for (std::size_t i = 0; i < session.transducerCount(); ++i) {
        const LineTransducer& transducer = session.transducer(i);
        const MonitorReadings& readings = transducer.readings();
        Row row;
        row.address = transducer.address();
        row.configPath = transducer.configPath();
        row.model = readings.plan().deviceId;
        row.fileName = readings.configName();
        row.state = stateOf(session, transducer);
        // stateOf gives Failed only when a last failure is present, which makes the dereference
        // valid; in other states the field keeps its default.
        if (row.state == Row::State::Failed)
            row.lastFailure = *transducer.lastFailure();
        row.good = transducer.statistics().good();
        row.failed = transducer.statistics().failures();
        row.responseTime = transducer.statistics().lastResponseTime();
        // k is the place among the value columns and j the parameter's index in the session: k = 2
        // gives j = 14, shown in column 7 + 2 = 9. A parameter that is not present leaves an empty
        // text, which also clears what the cell showed before.
        for (std::size_t k = 0; k < kGlanceParameters.size(); ++k) {
            const auto j = static_cast<std::size_t>(kGlanceParameters[k]);
            if (readings.paramPresent()[j])
                row.values[k] = readings.values().valueTexts[j];
        }
        row.shown = i == session.shownIndex();
        rows.push_back(std::move(row));
    }
    return rows;
}

void LineWindow::refresh()
{
    // This reading covers whatever the timer was waiting for. A signal that arrives later starts
    // it anew.
    refreshTimer_->stop();
    showRows(engine_.call([](PollSession& s) { return rowsOf(s); }));
}

bool LineWindow::refreshPending() const
{
    return refreshTimer_->isActive();
}

void LineWindow::refreshSoon()
{
    // A running timer is left alone. Restarting it at each signal would keep pushing the timeout
    // away, and a fast line would never be shown; as it is, signals at 0, 100 and 200 ms give one
    // refresh at 250 ms.
    if (!refreshTimer_->isActive())
        refreshTimer_->start();
}

void LineWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    refresh();
}

void LineWindow::showRows(const std::vector<Row>& rows)
{
    const int count = static_cast<int>(rows.size());
    if (table_->rowCount() != count)
        table_->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        const Row& row = rows[static_cast<std::size_t>(r)];
        setCell(r, AddressColumn, QString::number(row.address));
        setCell(r, ModelColumn, row.configPath.isEmpty() ? QString() : QString::number(row.model));
        setCell(r, FileColumn, row.fileName);
        // setCell must come first: the table has no item for a cell that was never filled, and
        // item() would return null.
        table_->item(r, FileColumn)->setToolTip(row.configPath);
        setCell(r, StateColumn, stateText(row));
        setCell(r, GoodColumn, QString::number(row.good));
        setCell(r, FailedColumn, QString::number(row.failed));
        setCell(r, ResponseColumn, row.responseTime ? milliseconds(*row.responseTime) : QString());
        for (std::size_t k = 0; k < row.values.size(); ++k)
            setCell(r, FirstValueColumn + static_cast<int>(k), row.values[k]);
        // The transducer the main window shows stands out.
        for (int c = 0; c < ColumnCount; ++c) {
            // The item exists by now: the seven fixed columns and the four values filled above
            // make up all eleven of ColumnCount.
            QTableWidgetItem* item = table_->item(r, c);
            if (item->font().bold() != row.shown) {
                QFont font = item->font();
                font.setBold(row.shown);
                item->setFont(font);
            }
        }
    }
    // Only a table without a current row gets one, so a refresh does not move a person's
    // selection.
    if (table_->currentRow() < 0 && count > 0)
        table_->selectRow(0);
    // The row count can change while the selection stays: a second transducer joining must enable
    // the remove button, though no selection signal comes.
    updateButtons();
}

void LineWindow::setCell(int row, int column, const QString& text)
{
    QTableWidgetItem* item = table_->item(row, column);
    if (!item) {
        item = new QTableWidgetItem(text);
        // Alignment is set once, when the cell is created; later refreshes change only the text.
        if (column != FileColumn && column != StateColumn)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table takes ownership of the item.
        table_->setItem(row, column, item);
    } else if (item->text() != text) {
        // Only a changed text is written, so an unchanged cell causes no repaint at each refresh.
        item->setText(text);
    }
}

QString LineWindow::stateText(const Row& row)
{
    switch (row.state) {
    case Row::State::NotPolled:
        return tr("не опрашивается");
    case Row::State::WaitingForPort:
        return tr("ожидание порта");
    case Row::State::Polling:
        return tr("опрос");
    case Row::State::NotAnswering:
        return tr("не отвечает");
    case Row::State::Failed:
        // The core gives the message in its source words; shown, it is translated.
        return QCoreApplication::translate("ModbusMaster", replyStatusMessage(row.lastFailure).toUtf8().constData());
    }
    return {};
}

// ---------------------------------------------------------------- the buttons

std::optional<std::size_t> LineWindow::selectedIndex() const
{
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // Whole rows are selected, one at a time, so any selected item gives the row. It serves as the
    // session's index because rowsOf keeps the session's order; sorting the table would break
    // that.
    return static_cast<std::size_t>(selected.first()->row());
}

void LineWindow::updateButtons()
{
    const bool selected = selectedIndex().has_value();
    // Removal needs at least two rows, so one transducer remains on the line.
    remove_->setEnabled(selected && table_->rowCount() > 1);
    show_->setEnabled(selected);
}

void LineWindow::addTransducer()
{
    // A dialog that yields no file, or an empty path, leaves the line as it was.
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, configFileRequest(false, QString()));
    if (!chosen || chosen->path.isEmpty())
        return;
    // The call hands back the lambda's result, so it has finished by then and may capture the
    // chosen file by reference.
    const PollSession::AddResult result =
        engine_.call([&](PollSession& s) { return s.addTransducer(chosen->fileName, chosen->path); });
    if (result.outcome != PollSession::AddOutcome::Added)
        tellRefusal(prompter_, this, chosen->fileName, result);
    refresh();
}

// Static, with the prompter and parent passed in, so that the main window can report a refused
// replacement in the same words. Added shows no box.
void LineWindow::tellRefusal(Prompter& prompter, QWidget* parent, const QString& fileName,
                             const PollSession::AddResult& result)
{
    QString text;
    switch (result.outcome) {
    case PollSession::AddOutcome::Added:
        return;
    case PollSession::AddOutcome::CannotOpen:
        // Deliberate: the box says "create", as the main window's does for a file it cannot open.
        text = tr("Не могу создать файл ");
        break;
    case PollSession::AddOutcome::Incomplete:
        text = tr("Файл конфигурации неполон или поврежден:\n") + fileName + QLatin1Char('\n') + result.incompleteField;
        break;
    case PollSession::AddOutcome::Conflict:
        text = conflictText(fileName, result.conflict);
        break;
    }
    prompter.message(parent, text, tr("Ой"), PromptButtons::Ok, PromptIcon::Exclamation);
}

QString LineWindow::conflictText(const QString& fileName, const LineConflict& conflict)
{
    using Setting = LineConflict::Setting;
    QString setting;
    // An address conflict has a sentence of its own; the other settings only choose the word for
    // the shared sentence below. With texts "19200" and "9600", a baud conflict reads "скорость в
    // нём 19200, на линии 9600".
    switch (conflict.setting) {
    case Setting::None:
        return {};
    case Setting::Address:
        return tr("Файл %1 нельзя добавить на линию: адрес %2 уже опрашивается.").arg(fileName, conflict.fileText);
    case Setting::Baud:
        setting = tr("скорость");
        break;
    case Setting::Parity:
        setting = tr("чётность");
        break;
    case Setting::StopBits:
        setting = tr("стоповые биты");
        break;
    case Setting::Framing:
        setting = tr("режим");
        break;
    }
    // One arg() call with all the texts fills the places in a single pass, so a file name that
    // itself contains "%2" stays intact. Chained calls would substitute into it.
    return tr("Файл %1 нельзя добавить на линию: %2 в нём %3, на линии %4.")
        .arg(fileName, setting, conflict.fileText, conflict.lineText);
}

ScanWindow* LineWindow::findTransducers()
{
    if (!scanWindow_) {
        scanWindow_ = new ScanWindow(engine_, prompter_, this);
        // Closing deletes the scan window and the QPointer then becomes null by itself, so the
        // next request builds a new one. The returned pointer is therefore good only while that
        // window is open.
        scanWindow_->setAttribute(Qt::WA_DeleteOnClose);
        scanWindow_->setWindowIcon(windowIcon());
    }
    scanWindow_->show();
    scanWindow_->raise();
    scanWindow_->activateWindow();
    return scanWindow_;
}

void LineWindow::removeSelected()
{
    const std::optional<std::size_t> index = selectedIndex();
    if (!index)
        return;
    engine_.call([i = *index](PollSession& s) { s.removeTransducer(i); });
    refresh();
}

void LineWindow::showSelected()
{
    const std::optional<std::size_t> index = selectedIndex();
    if (!index)
        return;
    // The refresh that follows moves the bold font to the row now shown.
    engine_.call([i = *index](PollSession& s) { s.showTransducer(i); });
    refresh();
}
