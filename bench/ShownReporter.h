#pragma once

#include "ProcStats.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace bench {

// Watches a top-level window for its first paint: that moment is when the user first sees it.
// Once the paint is done (a zero timer after it) it prints the moment and the resident memory,
// then closes the window through `finish`.
class ShownReporter : public QObject {
public:
    ShownReporter(QWidget* window, std::function<void()> finish) : finish_(std::move(finish))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint) {
            seen_ = true;
            shownAt_ = monotonicNanos();
            QTimer::singleShot(0, this, [this] {
                printShown(shownAt_);
                finish_();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> finish_;
    bool seen_ = false;
    long long shownAt_ = 0;
};

}  // namespace bench
