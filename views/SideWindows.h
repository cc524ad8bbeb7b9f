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
// counts them in statistics(), announced by statisticsChanged), beside `owner`. The session is
// connected only while the window lives: it records no frame without it.
template <typename Session>
TrafficWindow* openTrafficWindow(QPointer<TrafficWindow>& window, Prompter& prompter, QWidget* owner,
                                 const QIcon& icon, Session& session)
{
    if (!window) {
        auto* created = new TrafficWindow(prompter, owner);
        created->setAttribute(Qt::WA_DeleteOnClose);
        created->setWindowIcon(icon);
        QObject::connect(&session, &Session::frameRecorded, created, &TrafficWindow::addFrame);
        const auto showStatistics = [created, &session] { created->showStatistics(session.statistics()); };
        QObject::connect(&session, &Session::statisticsChanged, created, showStatistics);
        showStatistics();
        window = created;
    }
    bringForward(window.data());
    return window;
}
