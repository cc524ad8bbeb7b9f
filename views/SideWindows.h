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

// "Обмен по линии" beside `owner`, made the first time and wired to what it shows by
// `wire(window)`; the wiring lives as long as the window.
template <typename Wire>
TrafficWindow* openWiredTrafficWindow(QPointer<TrafficWindow>& window, Prompter& prompter, QWidget* owner,
                                      const QIcon& icon, Wire wire)
{
    if (!window) {
        auto* created = new TrafficWindow(prompter, owner);
        created->setAttribute(Qt::WA_DeleteOnClose);
        created->setWindowIcon(icon);
        wire(created);
        window = created;
    }
    bringForward(window.data());
    return window;
}

// The same for a session on the window's own thread (either program's: it records frames with
// frameRecorded and counts them in its statistics, announced by statisticsChanged). The session is
// connected only while the window lives: it records no frame without it.
template <typename Session>
TrafficWindow* openTrafficWindow(QPointer<TrafficWindow>& window, Prompter& prompter, QWidget* owner,
                                 const QIcon& icon, Session& session)
{
    return openWiredTrafficWindow(window, prompter, owner, icon, [&session](TrafficWindow* created) {
        QObject::connect(&session, &Session::frameRecorded, created, &TrafficWindow::addFrame);
        const auto showStatistics = [created, &session] { created->showStatistics(session.statistics().figures()); };
        QObject::connect(&session, &Session::statisticsChanged, created, showStatistics);
        showStatistics();
    });
}
