// The monitor's views beside its main window: the traffic on the line and the trend of the
// values, fed by the window's poll session.

#include "MonitorDialog.h"

#include "Clock.h"
#include "SideWindows.h"
#include "Prompter.h"
#include "TrendModule.h"

#include <QAction>
#include <QCoreApplication>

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

TrendView* MonitorDialog::openTrendWindow()
{
    if (!trendWindow_) {
        if (!trendMaker_) {
            const TrendModule module = loadTrendModule(QCoreApplication::applicationDirPath());
            if (!module.maker) {
                prompter_.message(this, tr("Не удалось открыть график: %1").arg(module.error), tr("График"),
                                  PromptButtons::Ok, PromptIcon::Exclamation);
                return nullptr;
            }
            trendMaker_ = module.maker;
        }
        TrendView* view = trendMaker_(prompter_, this);
        QDialog* window = view->dialog();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(icon_);
        const auto parameters = [this] {
            return engine_.call([](PollSession& s) { return s.readings().paramPresent(); });
        };
        view->setParameters(parameters());
        // The parameters shown follow a newly loaded configuration (its plan settles the minimum period).
        connect(&session(), &PollSession::minPollPeriodChanged, window,
                [view, parameters] { view->setParameters(parameters()); });
        connect(&session(), &PollSession::readingTaken, window,
                [view](const PollSession::Reading& r) { view->addValues(r.timeMs, r.texts, r.physical); });
        trendWindow_ = window;
        trendView_ = view;
    }
    bringForward(trendWindow_.data());
    return trendView_;
}
