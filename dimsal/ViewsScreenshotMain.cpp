// dimsal-views-screenshot CONFIG.dat TRAFFIC.png TREND.png [SECONDS]
//
// Pictures of the monitor's views at work: loads CONFIG.dat, opens "Обмен по линии" and
// "График", polls the transducer on COM1 (the caller maps COM1 to a qzv-sim that spoils some
// replies), saves the traffic view once a bad frame is listed, and the trend after SECONDS of
// polling (60 by default). Exits 0 when both pictures show what they should.

#include "Clock.h"
#include "ControlIds.h"
#include "MonitorDialog.h"
#include "Prompter.h"
#include "TrafficWindow.h"
#include "TrendWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QThread>

#include <cstdio>

namespace {

// Answers the file dialog with the configuration; the boxes of spoilt replies are only counted.
class ViewsPrompter : public Prompter {
public:
    explicit ViewsPrompter(QString configPath) : configPath_(std::move(configPath)) { }
    PromptAnswer message(QWidget*, const QString&, const QString&, PromptButtons, PromptIcon) override
    {
        return PromptAnswer::Ok;
    }
    std::optional<ChosenFile> chooseFile(QWidget*, const FileDialogRequest&) override
    {
        const QFileInfo info(configPath_);
        return ChosenFile{info.fileName(), info.absoluteFilePath()};
    }

private:
    QString configPath_;
};

void runFor(qint64 ms, const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: dimsal-views-screenshot CONFIG.dat TRAFFIC.png TREND.png [SECONDS]\n");
        return 2;
    }
    const int seconds = argc == 5 ? std::atoi(argv[4]) : 60;
    ViewsPrompter prompter(QString::fromLocal8Bit(argv[1]));
    SystemClock clock;
    MonitorDialog dialog(prompter, clock);
    dialog.show();
    QApplication::processEvents();
    dialog.loadConfigFile();
    PollSession& session = dialog.session();
    if (session.readings().plan().pollList.isEmpty()) {
        std::fprintf(stderr, "dimsal-views-screenshot: the configuration did not load\n");
        return 1;
    }
    findControlAs<QPushButton>(&dialog, 1114)->click();  // physical units
    TrafficWindow* traffic = dialog.openTrafficWindow();
    dialog.setTrendMaker(&TrendWindow::make);
    auto* trend = static_cast<TrendWindow*>(dialog.openTrendWindow());
    trend->setWindowMinutes(1);
    // A spoilt reply is listed and counted; polling goes on.
    session.setStopOnFailure(false);
    findControlAs<QPushButton>(&dialog, 1094)->click();  // "Старт"

    runFor(30000, [&] { return session.statistics().failures() > 0 && session.statistics().good() >= 2; });
    runFor(1500, [] { return false; });  // the next good replies come in below the bad one
    traffic->flush();
    QApplication::processEvents();
    const bool badListed = session.statistics().failures() > 0;
    const bool trafficSaved = traffic->grab().save(QString::fromLocal8Bit(argv[2]), "PNG");

    runFor(qint64(seconds) * 1000, [] { return false; });
    trend->redraw();
    QApplication::processEvents();
    const bool trendSaved = trend->grab().save(QString::fromLocal8Bit(argv[3]), "PNG");
    const unsigned good = session.statistics().good();
    dialog.stopPolling();
    std::fprintf(stderr, "dimsal-views-screenshot: %u good replies, %u failures, %zu trend points\n", good,
                 session.statistics().failures(), trend->pointCount());
    if (!badListed || good < 3) {
        std::fprintf(stderr, "dimsal-views-screenshot: no bad frame, or too few good replies\n");
        return 1;
    }
    return trafficSaved && trendSaved ? 0 : 1;
}
