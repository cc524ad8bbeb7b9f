// The configuration tool's view beside its main window: the traffic of the exchange.

#include "ConfigDialog.h"

#include "SideWindows.h"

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
    session_.setClock(&clock_);
    return ::openTrafficWindow(trafficWindow_, prompter_, this, icon_, session_);
}
