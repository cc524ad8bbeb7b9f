#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <utility>

// Acting on a box or menu a test opens and whose own message loop then holds the test up: a watch
// that looks for it each millisecond while events are processed, instead of guessing how long it
// takes to come up.

// Calls `act` once with what `find` returns as soon as that is not null; gives up after `maxMs`.
inline void whenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act, int maxMs = 5000)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, end, find = std::move(find), act = std::move(act)] {
        QWidget* shown = find();
        if (!shown && std::chrono::steady_clock::now() < end)
            return;
        // Stopped first: `act` may run a message loop of its own.
        timer->stop();
        timer->deleteLater();
        if (shown)
            act(shown);
    });
    timer->start(1);
}

// The modal window (a box, a dialog) once it is up.
inline void whenModalShown(std::function<void(QWidget*)> act, int maxMs = 5000)
{
    whenShown([] { return QApplication::activeModalWidget(); }, std::move(act), maxMs);
}

// The popup (a context menu) once it is up.
inline void whenPopupShown(std::function<void(QWidget*)> act, int maxMs = 5000)
{
    whenShown([] { return QApplication::activePopupWidget(); }, std::move(act), maxMs);
}
