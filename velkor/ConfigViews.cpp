// The configuration tool's view beside its main window: the traffic of the exchange.

#include "ConfigDialog.h"

#include "TrafficWindow.h"

#include <QAction>

void ConfigDialog::addViewActions()
{
    // The window holds the action, so that Ctrl+T works anywhere in it.
    trafficAction_ = new QAction(tr("Обмен по линии"), this);
    trafficAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(trafficAction_, &QAction::triggered, this, [this] { openTrafficWindow(); });
    addAction(trafficAction_);
}

TrafficWindow* ConfigDialog::openTrafficWindow()
{
    if (!trafficWindow_) {
        auto* window = new TrafficWindow(prompter_, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(icon_);
        session_.setClock(&clock_);
        // Connected only while the window lives: the session records no frame without it.
        connect(&session_, &ConfigSession::frameRecorded, window, &TrafficWindow::addFrame);
        const auto showCounts = [this, window] { window->showSummary({session_.lineCounts(), std::nullopt}); };
        connect(&session_, &ConfigSession::lineCountsChanged, window, showCounts);
        showCounts();
        trafficWindow_ = window;
    }
    trafficWindow_->show();
    trafficWindow_->raise();
    trafficWindow_->activateWindow();
    return trafficWindow_;
}
