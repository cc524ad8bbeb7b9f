// "Найти преобразователи" over a real simulator on a real pty: the list fills as transducers
// answer, progress moves, a cancel stops the scan, and a found transducer joins the line from a
// new file of its model or from a file the user picks.

#include "MonitorFixture.h"
#include "Clock.h"
#include "ScanWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>

namespace {

class ScanWindowTest : public MonitorFixture {
protected:
    // The window first, while the engine and the clock it uses are still there.
    void TearDown() override
    {
        window.reset();
        MonitorFixture::TearDown();
    }

    void openOn(const std::vector<std::string>& simArgs)
    {
        sim.emplace(simArgs);
        mapComPort(1, sim->devicePath());
        // A scan waits on the wire in real time: the window's engine gets the system's clock.
        dialog = std::make_unique<MonitorDialog>(prompter, systemClock);
        useLinkedTrend();
        dialog->show();
        window = std::make_unique<ScanWindow>(dialog->engine(), prompter);
        window->show();
    }
    bool waitUntil(const std::function<bool()>& done, int ms = 20000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    template <typename T> T* child() { return window->findChild<T*>(); }

    SystemClock systemClock;
    std::optional<SimProcess> sim;
    std::unique_ptr<ScanWindow> window;
};

}  // namespace

// At the line's settings, the whole range: both transducers listed as they answer, the progress
// full at the end, and the line's own settings back on the port for polling.
TEST_F(ScanWindowTest, ListsTheTransducersAsTheyAnswer)
{
    openOn({"--transducer", "3", "--transducer", "17"});
    child<QLineEdit>()->setText(QStringLiteral("1-20"));
    window->startScan();
    EXPECT_TRUE(window->isScanning()) << (prompter.boxes.empty() ? "" : prompter.boxes[0].text.toStdString());
    ASSERT_TRUE(waitUntil([&] { return !window->isScanning(); }));
    ASSERT_EQ(window->findings().size(), 2u);
    EXPECT_EQ(window->findings()[0].probe.address, 3);
    EXPECT_EQ(window->findings()[1].probe.address, 17);
    EXPECT_EQ(window->findings()[1].probe.settings, 0x15);
    auto* table = child<QTableWidget>();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, ScanWindow::AddressColumn)->text(), "17");
    EXPECT_EQ(table->item(1, ScanWindow::SettingsColumn)->text(), "0x15");
    EXPECT_EQ(child<QProgressBar>()->value(), child<QProgressBar>()->maximum());
    EXPECT_TRUE(prompter.boxes.empty());
}

// A cancel stops the scan within the probe in flight; polling refuses to share the line with it.
TEST_F(ScanWindowTest, ACancelStopsTheScan)
{
    openOn({"--address", "200"});
    child<QComboBox>()->setCurrentIndex(1);  // every setting: far too long to wait for
    window->startScan();
    ASSERT_TRUE(waitUntil([&] { return child<QProgressBar>()->value() >= 3; }));
    window->cancelScan();
    ASSERT_TRUE(waitUntil([&] { return !window->isScanning(); }, 2000));
    const int asked = child<QProgressBar>()->maximum();
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(window->findings().empty());
    EXPECT_FALSE(session().isScanning());

    // While polling, the line is not lent.
    loadConfig(401, 0x15);
    dialog->startPolling();
    window->startScan();
    EXPECT_FALSE(window->isScanning());
    ASSERT_FALSE(prompter.boxes.empty());
    EXPECT_TRUE(prompter.boxes.back().text.contains(QStringLiteral("Остановите опрос")));
}

// "Добавить": a new file of the model picked, at the address and settings the transducer was
// found at, joins the line; with no configuration yet it becomes the line's first.
TEST_F(ScanWindowTest, AFoundTransducerJoinsTheLine)
{
    openOn({"--transducer", "3:300", "--transducer", "17:401"});
    child<QLineEdit>()->setText(QStringLiteral("3,17"));
    window->startScan();
    ASSERT_TRUE(waitUntil([&] { return !window->isScanning(); }));
    ASSERT_EQ(window->findings().size(), 2u);

    prompter.choose(home.path() + QStringLiteral("/found-3.dat"));
    window->addFound(0, 300);
    prompter.choose(home.path() + QStringLiteral("/found-17.dat"));
    window->addFound(1, 401);
    EXPECT_TRUE(prompter.boxes.empty()) << prompter.boxes.front().text.toStdString();
    ASSERT_EQ(session().transducerCount(), 2u);
    EXPECT_EQ(session().transducer(0).address(), 3);
    EXPECT_EQ(session().transducer(1).address(), 17);
    EXPECT_EQ(session().transducer(1).readings().plan().deviceId, 401u);

    // The same address again is refused with the line's own words.
    prompter.choose(home.path() + QStringLiteral("/found-17.dat"));
    window->addFound(1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].text.contains(QStringLiteral("адрес 17 уже опрашивается")));
}
