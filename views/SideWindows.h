#pragma once

#include "TrafficWindow.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

class Prompter;

// A view beside a main window opens once; asked again, it is brought forward.
inline void bringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// "Обмен по линии" of a session (either program's: it records frames with frameRecorded and
// counts them in its statistics, announced by statisticsChanged), beside `owner`; `statisticsOf()`
// gives the figures to show. The session is connected only while the window lives: it records no
// frame without it. A session on a thread of its own reaches the window by queued signals.
template <typename Session, typename StatisticsOf>
TrafficWindow* openTrafficWindow(QPointer<TrafficWindow>& window, Prompter& prompter, QWidget* owner,
                                 const QIcon& icon, Session& session, StatisticsOf statisticsOf)
{
    if (!window) {
        auto* created = new TrafficWindow(prompter, owner);
        created->setAttribute(Qt::WA_DeleteOnClose);
        created->setWindowIcon(icon);
        QObject::connect(&session, &Session::frameRecorded, created, &TrafficWindow::addFrame);
        const auto showStatistics = [created, statisticsOf] { created->showStatistics(statisticsOf()); };
        QObject::connect(&session, &Session::statisticsChanged, created, showStatistics);
        showStatistics();
        window = created;
    }
    bringForward(window.data());
    return window;
}

// The same, for a session on the window's own thread.
template <typename Session>
TrafficWindow* openTrafficWindow(QPointer<TrafficWindow>& window, Prompter& prompter, QWidget* owner,
                                 const QIcon& icon, Session& session)
{
    return openTrafficWindow(window, prompter, owner, icon, session,
                             [&session] { return session.statistics().figures(); });
}
