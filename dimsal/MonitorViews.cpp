// The monitor's views beside its main window: the traffic on the line, the trend of the values
// and the transducers on the line, fed by the window's poll session.

#include "MonitorDialog.h"

#include "Clock.h"
#include "SideWindows.h"
#include "Prompter.h"
#include "TrendModule.h"

#include <QAction>
#include <QCoreApplication>

// The context menu adds these same action objects, so the key and the menu entry both end in the
// one triggered connection made here.
void MonitorDialog::addViewActions()
{
    // The window holds the actions, so that their keys work anywhere in it.
    trafficAction_ = new QAction(tr("Обмен по линии"), this);
    trafficAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(trafficAction_, &QAction::triggered, this, [this] { openTrafficWindow(); });
    trendAction_ = new QAction(tr("График"), this);
    trendAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(trendAction_, &QAction::triggered, this, [this] { openTrendWindow(); });
    lineAction_ = new QAction(tr("Линия"), this);
    lineAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(lineAction_, &QAction::triggered, this, [this] { openLineWindow(); });
    addActions({trafficAction_, trendAction_, lineAction_});
}

// Returns the window already open or a new one. The wiring lambda receives the new window as
// created, and its callbacks copy that pointer because they run after the lambda has returned.
TrafficWindow* MonitorDialog::openTrafficWindow()
{
    TrafficWindow* window = nullptr;
    if (!engine_.onOwnThread()) {
        // The leading :: is needed: inside the class the plain name finds this method, which takes
        // no arguments and hides the free function.
        window = ::openTrafficWindow(trafficWindow_, prompter_, this, icon_, session());
    } else {
        // From the engine's thread the frames and the figures come over once per event there.
        window = openWiredTrafficWindow(trafficWindow_, prompter_, this, icon_, [this](TrafficWindow* created) {
            SessionFeed<FrameRecord> frames(session(), created,
                                            [created](std::vector<FrameRecord> f) { created->addFrames(std::move(f)); });
            frames.follow(&PollSession::frameRecorded);
            SessionMirror<LineStatistics::Figures> figures(
                session(), created, [](PollSession& s) { return s.statistics().figures(); },
                [created](const LineStatistics::Figures& f) { created->showStatistics(f); });
            figures.follow(&PollSession::statisticsChanged);
            // Following starts before the first figures are taken, so a change in between is not
            // lost. The call waits for its result, which is why the lambda may hold the local
            // figures by reference.
            created->showStatistics(engine_.call([&figures](PollSession&) { return figures.takeNow(); }));
        });
    }
    // Set on every opening, because showLineInViews reaches only a window that exists when the
    // line changes.
    window->setAddressShown(shown_.lineCount > 1);
    return window;
}

LineWindow* MonitorDialog::openLineWindow()
{
    if (!lineWindow_) {
        auto* window = new LineWindow(engine_, prompter_, this);
        // Closing deletes the window, which empties the QPointer, so the next request builds a
        // fresh one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(icon_);
        lineWindow_ = window;
    }
    bringForward(lineWindow_.data());
    return lineWindow_;
}

void MonitorDialog::showLineInViews()
{
    // With several transducers the traffic tells them apart, and the trend draws the one shown.
    const bool several = shown_.lineCount > 1;
    if (trafficWindow_)
        trafficWindow_->setAddressShown(several);
    // The test is on trendWindow_, since trendView_ is a plain pointer that keeps its old value
    // after the dialog is deleted.
    if (trendWindow_) {
        trendView_->setParameters(engine_.call([](PollSession& s) { return s.readings().paramPresent(); }));
        trendView_->setSource(shown_.address, several);
    }
}

bool MonitorDialog::drawnInTrend(const PollSession::Reading& reading) const
{
    // Alone on the line, a reading is drawn whatever its address. With three transducers and
    // address 5 shown, a reading from 7 is left out.
    return shown_.lineCount < 2 || reading.address == shown_.address;
}

TrendView* MonitorDialog::openTrendWindow()
{
    if (!trendWindow_) {
        // A maker set by setTrendMaker or kept from an earlier opening skips the loading. After a
        // failure it stays null, so the next request tries the module again.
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
        // Asks the session anew at each use, so the later signal gets the current set and not the
        // one from opening.
        const auto parameters = [this] {
            return engine_.call([](PollSession& s) { return s.readings().paramPresent(); });
        };
        view->setParameters(parameters());
        view->setSource(shown_.address, shown_.lineCount > 1);
        // The parameters shown follow a newly loaded configuration (its plan settles the minimum period).
        connect(&session(), &PollSession::minPollPeriodChanged, window,
                [view, parameters] { view->setParameters(parameters()); });
        // The filter reads shown_ when a reading is drawn, not when it was taken, so a batch
        // handed over after a switch is judged by the transducer shown now.
        const auto draw = [this, view](const PollSession::Reading& r) {
            if (drawnInTrend(r))
                view->addValues(r.timeMs, r.texts, r.physical);
        };
        if (engine_.onOwnThread()) {
            SessionFeed<PollSession::Reading> readings(session(), window, [draw](std::vector<PollSession::Reading> rs) {
                for (const PollSession::Reading& r : rs)
                    draw(r);
            });
            readings.follow(&PollSession::readingTaken);
        } else {
            // With the dialog as context the connection ends when it is deleted, and draw is not
            // called with a view that is gone.
            connect(&session(), &PollSession::readingTaken, window, draw);
        }
        // Both are set together, as trendWindow() hands out the view only while the dialog's
        // pointer is set.
        trendWindow_ = window;
        trendView_ = view;
    }
    bringForward(trendWindow_.data());
    return trendView_;
}
