// "Линия" and the monitor with several transducers on one line. qzv-sim is the line (transducers
// at 1, 2 and 7, their files saved as the configuration tool saves them); they join through the
// line view's "Добавить…", and each turn is driven as the engine's timers would drive it: the tick,
// then each exchange judged once its reply is on the line, the next request after the silent
// interval. What the session itself does with a line is tested with the session.

#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "LineWindow.h"
#include "LogReader.h"
#include "MonitorDialog.h"
#include "MonitorFixture.h"
#include "PollSessionSeam.h"
#include "PtyPeer.h"
#include "ReplyWait.h"
#include "SettingsPanels.h"
#include "TrafficWindow.h"
#include "TrendWindow.h"
#include "ValueBoxes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <array>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr qint64 kPeriodMs = 500;
// From a request going out to its reply being judged, on the test's clock.
constexpr qint64 kExchangeMs = 40;

class LineView : public MonitorFixture {
protected:
    // qzv-sim with transducers 401 at 1, 300 at 2 and 100 at 7 on COM1, their files line-1.dat,
    // line-2.dat and line-7.dat in HOME; the monitor and its line view open.
    void openLine()
    {
        sim = std::make_unique<SimProcess>(std::vector<std::string>{
            "--transducer", "1:401", "--transducer", "2:300", "--transducer", "7:100", "--save-config",
            (home.path() + "/line.dat").toStdString()});
        mapComPort(1, sim->devicePath());
        open();
        line = dialog->openLineWindow();
    }
    QString lineFile(int address) const { return home.path() + QStringLiteral("/line-%1.dat").arg(address); }

    // "Добавить…" with `path` chosen in the file dialog.
    void add(const QString& path)
    {
        prompter.choose(path);
        line->addButton()->click();
    }
    void addTheThree()
    {
        for (const int address : {1, 2, 7})
            add(lineFile(address));
    }

    // The turn in progress to its end: each transducer's reply waited for (none from those that
    // are not there) and judged, then the next request.
    void finishTurn(const std::set<int>& absent = {})
    {
        PollSessionSeam seam(session());
        const std::size_t count = session().transducerCount();
        for (std::size_t i = 0; i < count; ++i) {
            const LineTransducer& transducer = session().transducer(i);
            if (!absent.contains(transducer.address()))
                waitForReplyBytes(session(), transducer.readings().replyLength(session().line().rtuMode()));
            clock.advanceMs(kExchangeMs);
            seam.fireExchangeTimer();  // the reply is judged
            if (i + 1 < count)
                seam.fireExchangeTimer();  // the silent interval is over: the next request
        }
        QCoreApplication::processEvents();
    }
    // The next tick starts a turn, and it runs to its end.
    void nextTurn(const std::set<int>& absent = {})
    {
        clock.advanceMs(kPeriodMs - kExchangeMs * static_cast<qint64>(session().transducerCount()));
        PollSessionSeam(session()).fireTick();
        finishTurn(absent);
    }

    // The refresh the replies have made due.
    void waitForLineView()
    {
        QElapsedTimer waited;
        waited.start();
        while (line->refreshPending() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_FALSE(line->refreshPending());
    }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = line->table()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    void select(int row) { line->table()->selectRow(row); }
    QLineEdit* valueBox(int parameter) { return control<QLineEdit>(kParameterControls[parameter].valueBox); }
    bool paintedBlack(int parameter) { return valueBox(parameter)->palette().color(QPalette::Base) == Qt::black; }

    std::unique_ptr<SimProcess> sim;
    LineWindow* line = nullptr;
};

// ---------------------------------------------------------------- a line of three

TEST_F(LineView, ListsEachTransducerWithItsStateCountsAndValuesAndEachKeepsItsOwnLog)
{
    openLine();
    addTheThree();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    ASSERT_EQ(session().transducerCount(), 3u);
    TrafficWindow* traffic = dialog->openTrafficWindow();
    control<QCheckBox>(1097)->click();  // save the log
    dialog->startPolling();
    finishTurn();
    nextTurn();
    nextTurn();
    waitForLineView();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();

    struct Expected {
        const char* address;
        const char* model;
        const char* file;
        std::array<bool, 4> hasValue;  // Ua, Ia, P, f in the model's default plan
    };
    const Expected expected[] = {{"1", "401", "line-1.dat", {true, true, true, true}},
                                 {"2", "300", "line-2.dat", {true, true, true, false}},
                                 {"7", "100", "line-7.dat", {true, true, false, false}}};
    ASSERT_EQ(line->table()->rowCount(), 3);
    const QRegularExpression oneDecimal(QStringLiteral("^\\d+,\\d$"));
    for (int r = 0; r < 3; ++r) {
        const Expected& e = expected[r];
        EXPECT_EQ(cell(r, LineWindow::AddressColumn), e.address);
        EXPECT_EQ(cell(r, LineWindow::ModelColumn), e.model);
        EXPECT_EQ(cell(r, LineWindow::FileColumn), e.file);
        EXPECT_EQ(cell(r, LineWindow::StateColumn), "опрос");
        EXPECT_EQ(cell(r, LineWindow::GoodColumn), "3");
        EXPECT_EQ(cell(r, LineWindow::FailedColumn), "0");
        EXPECT_TRUE(oneDecimal.match(cell(r, LineWindow::ResponseColumn)).hasMatch())
            << cell(r, LineWindow::ResponseColumn).toStdString();
        // Each row shows its own transducer's values, not those of the one the window shows.
        const MonitorValues& values = session().transducer(static_cast<std::size_t>(r)).readings().values();
        for (std::size_t k = 0; k < 4; ++k) {
            const QString shown = cell(r, LineWindow::FirstValueColumn + static_cast<int>(k));
            if (e.hasValue[k]) {
                EXPECT_FALSE(shown.isEmpty()) << r << " " << k;
                EXPECT_EQ(shown, values.valueTexts[static_cast<std::size_t>(LineWindow::kGlanceParameters[k])]);
            } else {
                EXPECT_TRUE(shown.isEmpty()) << r << " " << k << " " << shown.toStdString();
            }
        }
        // The main window shows the first.
        EXPECT_EQ(line->table()->item(r, LineWindow::AddressColumn)->font().bold(), r == 0) << r;
    }
    EXPECT_EQ(line->table()->horizontalHeaderItem(LineWindow::FirstValueColumn)->text(), "Ua");

    // The traffic tells the transducers apart: each reply by the address it was asked of.
    const TrafficModel& model = traffic->model();
    ASSERT_EQ(model.columnCount(), static_cast<int>(TrafficModel::ColumnCountWithAddress));
    EXPECT_EQ(model.headerData(TrafficModel::AddressColumn, Qt::Horizontal).toString(), "Адрес");
    EXPECT_EQ(traffic->table()->horizontalHeader()->visualIndex(TrafficModel::AddressColumn),
              TrafficModel::DirectionColumn + 1);
    QStringList replyAddresses;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.frame(row).direction == FrameDirection::Received)
            replyAddresses << model.data(model.index(row, TrafficModel::AddressColumn)).toString();
    }
    EXPECT_EQ(replyAddresses, QStringList({"1", "2", "7", "1", "2", "7", "1", "2", "7"}));
    EXPECT_TRUE(model.csv({0}).startsWith("\"Время\",\"Направление\",\"Адрес\",\"Длина\""));

    // One log per transducer, named by its address, a row for each of its good replies.
    dialog->stopPolling();
    const QStringList logs = logFiles();
    ASSERT_EQ(logs.size(), 3) << logs.join(' ').toStdString();
    for (const char* address : {"1", "2", "7"}) {
        const QStringList named = logs.filter(QRegularExpression(QStringLiteral("-%1\\.txt$").arg(address)));
        ASSERT_EQ(named.size(), 1) << address;
        QFile log(home.path() + "/PlorinTXT/" + named[0]);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const LogReadResult read = readMeasurementLog(log.readAll());
        ASSERT_TRUE(read.ok) << read.error.toStdString();
        EXPECT_EQ(read.contents.timesMs.size(), 3u) << address;
    }
    // Stopped, no transducer is polled.
    waitForLineView();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(cell(r, LineWindow::StateColumn), "не опрашивается") << r;
}

TEST_F(LineView, TheTransducerChosenIsShownInTheBoxesThePanelsAndTheTrend)
{
    openLine();
    addTheThree();
    auto* trend = static_cast<TrendWindow*>(dialog->openTrendWindow());
    ASSERT_NE(trend->curve(0), nullptr);
    EXPECT_EQ(trend->curve(0)->name(), "Ua @1");
    EXPECT_FALSE(paintedBlack(kFrequencyIndex));  // model 401 polls the frequency
    dialog->startPolling();
    finishTurn();
    nextTurn();
    ASSERT_NE(trend->series(0), nullptr);
    EXPECT_EQ(trend->series(0)->size(), 2u);  // the first transducer's replies only

    // Shown: its values, its black boxes, its file's name in the open file panel.
    dialog->openPanel(MonitorDialog::PanelKind::File);
    select(1);
    line->showButton()->click();
    EXPECT_EQ(session().shownIndex(), 1u);
    const MonitorValues& second = session().transducer(1).readings().values();
    for (const int j : {0, 4, 14})
        EXPECT_EQ(valueBox(j)->text(), second.valueTexts[static_cast<std::size_t>(j)]) << j;
    EXPECT_TRUE(paintedBlack(kFrequencyIndex));  // model 300 does not
    ASSERT_NE(dialog->panel<FilePanel>(), nullptr);
    EXPECT_EQ(dialog->panel<FilePanel>()->fileName(), "line-2.dat");
    EXPECT_TRUE(line->table()->item(1, LineWindow::AddressColumn)->font().bold());
    EXPECT_FALSE(line->table()->item(0, LineWindow::AddressColumn)->font().bold());

    // The trend starts afresh with it and draws nothing of the others.
    EXPECT_EQ(trend->curve(0)->name(), "Ua @2");
    EXPECT_EQ(trend->series(0)->size(), 0u);
    std::vector<double> drawn;
    for (int i = 0; i < 2; ++i) {
        nextTurn();
        drawn.push_back(session().transducer(1).readings().values().valueTexts[0].toDouble());
    }
    ASSERT_EQ(trend->series(0)->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_DOUBLE_EQ(trend->series(0)->points()[i].value, drawn[i]) << i;

    // The open address box follows as well.
    dialog->openPanel(MonitorDialog::PanelKind::Modbus);
    ASSERT_NE(dialog->panel<ModbusPanel>(), nullptr);
    EXPECT_EQ(findControlAs<QLineEdit>(dialog->panel<ModbusPanel>(), 1091)->text(), "2");
    select(2);
    line->showButton()->click();
    ASSERT_NE(dialog->panel<ModbusPanel>(), nullptr);
    EXPECT_EQ(findControlAs<QLineEdit>(dialog->panel<ModbusPanel>(), 1091)->text(), "7");
    EXPECT_EQ(session().slaveAddress(), 7);
    nextTurn();
    dialog->stopPolling();
    EXPECT_EQ(trend->curve(0)->name(), "Ua @7");
    EXPECT_EQ(trend->series(0)->size(), 1u);

    // Left alone on the line, the shown transducer keeps its curves, under their plain names.
    const std::size_t points = trend->series(0)->size();
    for (int row : {1, 0}) {
        select(row);
        line->removeButton()->click();
    }
    ASSERT_EQ(session().transducerCount(), 1u);
    EXPECT_EQ(session().slaveAddress(), 7);
    EXPECT_EQ(trend->curve(0)->name(), "Ua");
    EXPECT_EQ(trend->series(0)->size(), points);
    EXPECT_EQ(dialog->openTrafficWindow()->model().columnCount(), static_cast<int>(TrafficModel::ColumnCount));
}

TEST_F(LineView, ATransducerThatIsNotThereFailsEachTurnWithoutABoxWhileTheOthersGoOn)
{
    openLine();
    const QString absent = home.path() + "/absent.dat";
    {
        // Its file, from a run of its own: nobody answers at 9 on the line.
        const SimProcess alone({"--transducer", "9:401", "--save-config", absent.toStdString()});
    }
    addTheThree();
    add(absent);
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    ASSERT_EQ(line->table()->rowCount(), 4);
    EXPECT_EQ(cell(3, LineWindow::AddressColumn), "9");

    const std::set<int> notThere{9};
    dialog->startPolling();
    finishTurn(notThere);
    waitForLineView();
    // Until it has missed three turns, its state is what the last exchange ended with.
    EXPECT_EQ(cell(3, LineWindow::StateColumn), "Буфер обмена пуст");
    EXPECT_EQ(cell(3, LineWindow::FailedColumn), "1");
    for (int turn = 2; turn <= 3; ++turn)
        nextTurn(notThere);
    waitForLineView();
    EXPECT_EQ(cell(3, LineWindow::StateColumn), "не отвечает");
    EXPECT_EQ(cell(3, LineWindow::GoodColumn), "0");
    EXPECT_EQ(cell(3, LineWindow::FailedColumn), "3");
    EXPECT_EQ(cell(3, LineWindow::ResponseColumn), "");
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(r, LineWindow::StateColumn), "опрос") << r;
        EXPECT_EQ(cell(r, LineWindow::GoodColumn), "3") << r;
        EXPECT_EQ(cell(r, LineWindow::FailedColumn), "0") << r;
    }
    EXPECT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    EXPECT_EQ(session().state(), PollSession::State::Polling);
    // The window counts the line: every good reply and every request of the three turns.
    QCoreApplication::processEvents();
    EXPECT_EQ(control<QLineEdit>(kRepliesBox)->text(), "9");
    EXPECT_EQ(control<QLineEdit>(kRequestsBox)->text(), "12");

    // Shown in the main window, it tells no box either, and its boxes keep their opening values.
    select(3);
    line->showButton()->click();
    const QString ua = valueBox(0)->text();
    nextTurn(notThere);
    EXPECT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    EXPECT_EQ(valueBox(0)->text(), ua);
}

TEST_F(LineView, OpensFromItsKeyNamesItsControlsAndKeepsTheLastTransducer)
{
    openLine();
    EXPECT_EQ(dialog->lineAction()->text(), "Линия");
    EXPECT_EQ(dialog->lineAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    line->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog->lineWindow(), nullptr);
    dialog->lineAction()->trigger();
    line = dialog->lineWindow();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(dialog->openLineWindow(), line);
    EXPECT_EQ(line->windowTitle(), "Линия");
    // Every control is named for screen readers by the text it shows.
    EXPECT_EQ(line->table()->accessibleName(), "Преобразователи на линии");
    EXPECT_EQ(line->addButton()->accessibleName(), "Добавить");
    EXPECT_EQ(line->removeButton()->accessibleName(), "Удалить");
    EXPECT_EQ(line->showButton()->accessibleName(), "Показать");
    for (QWidget* w : line->findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus && !w->objectName().startsWith(QLatin1String("qt_"))
            && w->isVisibleTo(line) && w->parentWidget() == line) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        }
    }

    // The monitor's opening transducer, before any file: the only one, and it stays.
    ASSERT_EQ(line->table()->rowCount(), 1);
    select(0);
    EXPECT_FALSE(line->removeButton()->isEnabled());
    EXPECT_EQ(dialog->openTrafficWindow()->model().columnCount(), static_cast<int>(TrafficModel::ColumnCount));

    // The first file becomes its own; the others join it.
    addTheThree();
    ASSERT_EQ(line->table()->rowCount(), 3);
    EXPECT_EQ(session().readings().configName(), "line-1.dat");
    EXPECT_EQ(dialog->trafficWindow()->model().columnCount(), static_cast<int>(TrafficModel::ColumnCountWithAddress));
    select(1);
    EXPECT_TRUE(line->removeButton()->isEnabled());
    line->removeButton()->click();
    ASSERT_EQ(line->table()->rowCount(), 2);
    EXPECT_EQ(cell(1, LineWindow::AddressColumn), "7");
    select(0);
    line->removeButton()->click();
    ASSERT_EQ(line->table()->rowCount(), 1);
    EXPECT_EQ(cell(0, LineWindow::AddressColumn), "7");
    select(0);
    EXPECT_FALSE(line->removeButton()->isEnabled());
    line->removeSelected();
    EXPECT_EQ(session().transducerCount(), 1u);
    // The main window shows the one left.
    EXPECT_EQ(session().slaveAddress(), 7);
    EXPECT_EQ(session().readings().configName(), "line-7.dat");
    EXPECT_EQ(dialog->trafficWindow()->model().columnCount(), static_cast<int>(TrafficModel::ColumnCount));
}

// ---------------------------------------------------------------- files the line refuses

enum class FileKind { Written, Truncated, Missing };

struct RefusalCase {
    const char* what;
    FileKind kind;
    std::uint8_t link;  // Written: its line settings (address 1, as the first file's)
    const char* text;   // Truncated: followed by the field reading stopped at
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.what;
}

class LineRefusal : public LineView, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(LineRefusal, IsToldInABoxAndTheLineStaysAsItWas)
{
    const RefusalCase& c = GetParam();
    PtyPeer peer;
    mapComPort(1, peer.slavePath());
    open();
    line = dialog->openLineWindow();
    add(writeConfig(401, 0x15, NetworkMode::FourWire, QStringLiteral("first.dat")));  // 9600, two stop bits, ASCII
    ASSERT_TRUE(prompter.boxes.empty());

    QString path = home.path() + "/other.dat";
    QString expected = QString::fromUtf8(c.text);
    if (c.kind == FileKind::Written) {
        path = writeConfig(300, c.link, NetworkMode::FourWire, QStringLiteral("other.dat"));
    } else if (c.kind == FileKind::Truncated) {
        QByteArray bytes = encodeConfigFile(
            makeConfigFileContents(300, defaultRegisterMap(*findDeviceModel(300)), {5, 0x15, 2, NetworkMode::FourWire}));
        bytes.chop(3);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        expected += decodeConfigFile(bytes).incompleteField;
    }
    add(path);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, expected);
    EXPECT_EQ(prompter.boxes[0].caption, "Ой");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    EXPECT_EQ(session().transducerCount(), 1u);
    EXPECT_EQ(line->table()->rowCount(), 1);
    EXPECT_EQ(session().readings().configName(), "first.dat");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineRefusal,
    ::testing::Values(
        RefusalCase{"speed", FileKind::Written, 0x17,
                    "Файл other.dat нельзя добавить на линию: скорость в нём 19200, на линии 9600."},
        RefusalCase{"parity", FileKind::Written, 0x55,
                    "Файл other.dat нельзя добавить на линию: чётность в нём ЧЕТ, на линии НЕТ."},
        RefusalCase{"stop_bits", FileKind::Written, 0x05,
                    "Файл other.dat нельзя добавить на линию: стоповые биты в нём 1, на линии 2."},
        RefusalCase{"framing", FileKind::Written, 0x95,
                    "Файл other.dat нельзя добавить на линию: режим в нём RTU, на линии ASCII."},
        RefusalCase{"address_polled_already", FileKind::Written, 0x15,
                    "Файл other.dat нельзя добавить на линию: адрес 1 уже опрашивается."},
        RefusalCase{"cannot_be_opened", FileKind::Missing, 0, "Не могу создать файл "},
        RefusalCase{"incomplete", FileKind::Truncated, 0, "Файл конфигурации неполон или поврежден:\nother.dat\n"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

// On a line of several, the main window's own file-open keeps to the rule of the line: a file of
// other settings is refused and the transducer shown stays; one that fits takes its place.
TEST_F(LineView, TheMainWindowsFileKeepsToTheRuleOfTheLine)
{
    openLine();
    addTheThree();
    ASSERT_EQ(session().transducerCount(), 3u);
    prompter.choose(writeConfig(300, 0x17, NetworkMode::FourWire, QStringLiteral("fast.dat")));  // 19200, address 1
    dialog->loadConfigFile();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].text.contains(QStringLiteral("скорость"))) << prompter.boxes[0].text.toStdString();
    EXPECT_EQ(session().transducer(0).readings().plan().deviceId, 401u);

    prompter.choose(writeConfig(300, 0x15, NetworkMode::FourWire, QStringLiteral("same.dat")));  // address 1 again
    dialog->loadConfigFile();
    EXPECT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(session().transducerCount(), 3u);
    EXPECT_EQ(session().transducer(0).readings().plan().deviceId, 300u);
    EXPECT_EQ(session().transducer(0).readings().configName(), QStringLiteral("same.dat"));
}
