// The monitor as the program runs it: the poll engine on a thread of its own, on real timers and
// the system clock, the window taking what it announces by queued signals. The behaviours are
// tested in detail with the engine on the test's thread (PollCycleTest and the session's tests);
// here, that they hold across the threads and that the engine does not wait for the window.

#include "Clock.h"
#include "FrameCodec.h"
#include "LineWindow.h"
#include "LogReader.h"
#include "MonitorFixture.h"
#include "ValueBoxes.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace {

class EngineThread : public MonitorFixture {
protected:
    template <typename Work> auto onEngine(Work&& work) { return dialog->engine().call(std::forward<Work>(work)); }
    unsigned replies() { return onEngine([](PollSession& s) { return s.replyCount(); }); }
};

TEST_F(EngineThread, TheCycleRunsOnItsOwnThreadAndTheWindowAndViewsShowIt)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    openOnOwnThread();
    loadConfig(300, 0x15);
    ASSERT_EQ(control<QLineEdit>(1091)->text(), "200");
    TrafficWindow* traffic = dialog->openTrafficWindow();
    TrendView* trend = dialog->openTrendWindow();

    control<QCheckBox>(1097)->click();  // the log
    control<QPushButton>(1094)->click();
    ASSERT_TRUE(prompter.boxes.empty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(control<QLineEdit>(1090)->isReadOnly()) << "the polling controls, by the queued state";
    ASSERT_TRUE(runWindowUntil([&] { return control<QLineEdit>(1051)->text().toUInt() >= 3; }))
        << "replies shown: " << control<QLineEdit>(1051)->text().toStdString();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();

    control<QPushButton>(1095)->click();
    const unsigned judged = replies();
    runWindowUntil([&] {
        return !control<QLineEdit>(1090)->isReadOnly() && control<QLineEdit>(1051)->text() == QString::number(judged);
    });
    EXPECT_FALSE(control<QLineEdit>(1090)->isReadOnly()) << "the controls were given back";
    EXPECT_EQ(control<QLineEdit>(1051)->text(), QString::number(judged)) << "the last counts are shown";
    EXPECT_EQ(control<QLineEdit>(1015)->text(),
              onEngine([](PollSession& s) { return s.readings().values().valueTexts[4]; }));

    // Every frame and figure crossed to the views.
    runWindowUntil([&] { return traffic->model().rowCount() >= static_cast<int>(2 * judged); });
    EXPECT_GE(traffic->model().rowCount(), static_cast<int>(2 * judged));
    EXPECT_TRUE(traffic->statisticsText().contains(QStringLiteral("Верных ответов: %1").arg(judged)))
        << traffic->statisticsText().toStdString();
    EXPECT_GT(trend->pointCount(), 0u);

    // The log was written on the engine's side, a row for every good reply.
    ASSERT_EQ(logFiles().size(), 1);
    QFile file(home.path() + "/PlorinTXT/" + logFiles().front());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const LogReadResult log = readMeasurementLog(file.readAll());
    ASSERT_TRUE(log.ok) << log.error.toStdString();
    EXPECT_EQ(log.contents.timesMs.size(), judged);
}

// The point of the thread: a window that runs no event for several periods does not hold the
// cycle back, and once it runs it shows every count.
TEST_F(EngineThread, TicksGoOnWhileTheWindowIsBusyAndNoCountIsLost)
{
    SimProcess sim({"--model", "300"});
    mapComPort(1, sim.devicePath());
    openOnOwnThread();
    loadConfig(300, 0x15);
    // What the trend takes: every reading, each with the texts of its own reply.
    std::vector<PollSession::Reading> readings;
    QObject::connect(&dialog->session(), &PollSession::readingTaken, dialog.get(),
                     [&](const PollSession::Reading& r) { readings.push_back(r); });
    control<QPushButton>(1094)->click();
    ASSERT_TRUE(runWindowUntil([&] { return replies() >= 1; }));

    // The window's thread is busy: no event of the window runs meanwhile.
    const unsigned before = replies();
    QElapsedTimer busy;
    busy.start();
    while (replies() < before + 2 && busy.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_GE(replies(), before + 2) << "two ticks went by while the window was busy";

    control<QPushButton>(1095)->click();
    const unsigned judged = replies();
    const unsigned requests = onEngine([](PollSession& s) { return s.requestCount(); });
    runWindowUntil([&] { return control<QLineEdit>(1051)->text() == QString::number(judged); });
    EXPECT_EQ(control<QLineEdit>(1051)->text(), QString::number(judged));
    EXPECT_EQ(control<QLineEdit>(1052)->text(), QString::number(requests));
    EXPECT_TRUE(prompter.boxes.empty());
    ASSERT_EQ(readings.size(), judged) << "a reading for every reply, none taken twice";
    for (std::size_t i = 1; i < readings.size(); ++i)
        EXPECT_GT(readings[i].timeMs, readings[i - 1].timeMs) << "reading " << i;
}

TEST_F(EngineThread, AFailedReplyStopsTheCycleAndTheWindowShowsItsBox)
{
    PtyPeer peer;  // stays silent
    mapComPort(1, peer.slavePath());
    openOnOwnThread();
    loadConfig(300, 0x15);
    control<QPushButton>(1094)->click();
    EXPECT_EQ(peer.receiveText(), ":01040000001AE1\r\n");

    ASSERT_TRUE(runWindowUntil([&] { return !prompter.boxes.empty(); }));
    EXPECT_EQ(prompter.boxes[0].text, "Буфер обмена пуст");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(onEngine([](PollSession& s) { return s.state(); }), PollSession::State::Stopped);
    EXPECT_FALSE(control<QLineEdit>(1090)->isReadOnly()) << "the controls were given back";
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

// Several transducers: the line view, the main window and the trend follow the line across the
// threads, and a transducer chosen in the line view is the one they show.
TEST_F(EngineThread, TheLineViewTheWindowAndTheTrendFollowALineOfSeveral)
{
    SimProcess sim({"--transducer", "1:401", "--transducer", "2:300", "--save-config",
                    (home.path() + "/line.dat").toStdString()});
    mapComPort(1, sim.devicePath());
    openOnOwnThread();
    LineWindow* line = dialog->openLineWindow();
    for (const int address : {1, 2}) {
        prompter.choose(home.path() + QStringLiteral("/line-%1.dat").arg(address));
        line->addButton()->click();
    }
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    auto* trend = static_cast<TrendWindow*>(dialog->openTrendWindow());
    // What the line announced is shown (the period the line needs), as between a person's clicks.
    QCoreApplication::processEvents();
    control<QPushButton>(1094)->click();
    line->table()->selectRow(1);
    line->showButton()->click();

    const auto good = [line](int row) { return line->table()->item(row, LineWindow::GoodColumn)->text().toUInt(); };
    ASSERT_TRUE(runWindowUntil([&] { return good(0) >= 3 && good(1) >= 3; }))
        << good(0) << " " << good(1) << " " << line->table()->item(0, LineWindow::StateColumn)->text().toStdString();
    EXPECT_EQ(line->table()->item(0, LineWindow::StateColumn)->text(), "опрос");
    EXPECT_EQ(line->table()->item(1, LineWindow::StateColumn)->text(), "опрос");
    ASSERT_NE(trend->curve(0), nullptr);
    EXPECT_EQ(trend->curve(0)->name(), "Ua @2");
    EXPECT_GT(trend->pointCount(), 0u);

    control<QPushButton>(1095)->click();
    const QString shownUa = onEngine([](PollSession& s) { return s.transducer(1).readings().values().valueTexts[0]; });
    QLineEdit* uaBox = control<QLineEdit>(kParameterControls[0].valueBox);
    runWindowUntil([&] { return uaBox->text() == shownUa; });
    EXPECT_EQ(uaBox->text(), shownUa) << "the main window shows the transducer chosen";
    EXPECT_TRUE(prompter.boxes.empty());
}

}  // namespace
