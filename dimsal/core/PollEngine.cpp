#include "PollEngine.h"

#include <QObject>

namespace {

// Runs `work` on `thread` (started) and waits for it: the session is made and destroyed there, so
// that every timer and notifier of its parts belongs to that thread from birth to death.
template <typename Work> void runOn(QThread& thread, Work&& work)
{
    QObject anchor;
    anchor.moveToThread(&thread);
    QMetaObject::invokeMethod(&anchor, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}

}  // namespace

PollEngine::PollEngine(Clock& clock, Placement placement)
{
    if (placement == Placement::CallerThread) {
        session_ = std::make_unique<PollSession>(clock);
        return;
    }
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("poll engine"));
    thread_->start();
    runOn(*thread_, [&] { session_ = std::make_unique<PollSession>(clock); });
}

PollEngine::~PollEngine()
{
    if (!thread_)
        return;
    runOn(*thread_, [&] { session_.reset(); });
    thread_->quit();
    thread_->wait();
}
