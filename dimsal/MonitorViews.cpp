// The monitor's views beside its main window: the traffic on the line and the trend of the
// values, fed by the window's poll session.

#include "MonitorDialog.h"

#include "Clock.h"
#include "SideWindows.h"
#include "TrendWindow.h"

#include <QAction>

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
    return ::openTrafficWindow(trafficWindow_, prompter_, this, icon_, session(), [this] {
        return engine_.call([](PollSession& s) { return s.statistics().figures(); });
    });
}

TrendWindow* MonitorDialog::openTrendWindow()
{
    if (!trendWindow_) {
        auto* window = new TrendWindow(prompter_, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(icon_);
        const auto parameters = [this] {
            return engine_.call([](PollSession& s) { return s.readings().paramPresent(); });
        };
        window->setParameters(parameters());
        // The parameters shown follow a newly loaded configuration (its plan settles the minimum period).
        connect(&session(), &PollSession::minPollPeriodChanged, window,
                [window, parameters] { window->setParameters(parameters()); });
        connect(&session(), &PollSession::readingTaken, window, [window](const PollSession::Reading& r) {
            window->addValues(r.timeMs, r.texts, r.physical);
        });
        trendWindow_ = window;
    }
    bringForward(trendWindow_.data());
    return trendWindow_;
}
