// The monitor's views beside its main window: the traffic on the line and the trend of the
// values, fed by the window's poll session.

#include "MonitorDialog.h"

#include "Clock.h"
#include "TrafficWindow.h"
#include "TrendWindow.h"

#include <QAction>

namespace {

LineSummary summaryOf(const LineStatistics& statistics)
{
    LineSummary summary;
    summary.counts.requests = statistics.requests();
    summary.counts.good = statistics.good();
    summary.counts.noReply = statistics.noReply();
    summary.counts.badChecksum = statistics.badChecksum();
    summary.counts.exceptions = statistics.exceptionTotal();
    summary.counts.malformed = statistics.malformed();
    if (const auto times = statistics.responseTimes())
        summary.responseTimes = std::array{times->min, times->median, times->p95, times->max};
    return summary;
}

// Opens a view once; asked again, brings it forward.
template <typename Window> void bringForward(Window* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void MonitorDialog::addViewActions()
{
    // The window holds the actions, so that their keys work anywhere in it.
    trafficAction_ = new QAction(tr("Обмен по линии"), this);
    trafficAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(trafficAction_, &QAction::triggered, this, [this] { openTrafficWindow(); });
    trendAction_ = new QAction(tr("График"), this);
    trendAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(trendAction_, &QAction::triggered, this, [this] { openTrendWindow(); });
    addActions({trafficAction_, trendAction_});
}

TrafficWindow* MonitorDialog::openTrafficWindow()
{
    if (!trafficWindow_) {
        auto* window = new TrafficWindow(prompter_, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(icon_);
        PollSession* s = session_.get();
        // Connected only while the window lives: the session records no frame without it.
        connect(s, &PollSession::frameRecorded, window, &TrafficWindow::addFrame);
        const auto showStatistics = [window, s] { window->showSummary(summaryOf(s->statistics())); };
        connect(s, &PollSession::statisticsChanged, window, showStatistics);
        connect(s, &PollSession::pollingChanged, window, showStatistics);
        // A request is counted as it goes out, after the reply before it was judged.
        connect(s, &PollSession::countersChanged, window, showStatistics);
        showStatistics();
        trafficWindow_ = window;
    }
    bringForward(trafficWindow_.data());
    return trafficWindow_;
}

TrendWindow* MonitorDialog::openTrendWindow()
{
    if (!trendWindow_) {
        auto* window = new TrendWindow(prompter_, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(icon_);
        PollSession* s = session_.get();
        window->setParameters(s->paramPresent());
        // The parameters shown follow a newly loaded configuration (its plan settles the minimum period).
        connect(s, &PollSession::minPollPeriodChanged, window,
                [window, s] { window->setParameters(s->paramPresent()); });
        connect(s, &PollSession::valuesUpdated, window, [window, s] {
            window->addValues(s->clock().localNow().toMSecsSinceEpoch(), s->values().valueTexts, s->physicalUnits());
        });
        trendWindow_ = window;
    }
    bringForward(trendWindow_.data());
    return trendWindow_;
}
