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
    return ::openTrafficWindow(trafficWindow_, prompter_, this, icon_, *session_);
}

TrendWindow* MonitorDialog::openTrendWindow()
{
    if (!trendWindow_) {
        auto* window = new TrendWindow(prompter_, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(icon_);
        PollSession* s = session_.get();
        const MonitorReadings& readings = s->readings();
        window->setParameters(readings.paramPresent());
        // The parameters shown follow a newly loaded configuration (its plan settles the minimum period).
        connect(s, &PollSession::minPollPeriodChanged, window,
                [window, &readings] { window->setParameters(readings.paramPresent()); });
        connect(s, &PollSession::valuesUpdated, window, [window, s, &readings] {
            window->addValues(s->clock().localNow().toMSecsSinceEpoch(), readings.values().valueTexts,
                              readings.physicalUnits());
        });
        trendWindow_ = window;
    }
    bringForward(trendWindow_.data());
    return trendWindow_;
}
