#include "Platform/Runtime/Dispatch.h"

#include "Platform/Runtime/Log.h"

#include <QCoreApplication>
#include <QThread>

namespace zevrin::Dispatch {

void main(QObject* context, std::function<void()> work)
{
    QObject* target = context != nullptr ? context : QCoreApplication::instance();
    if (target == nullptr) {
        Log::error("dispatch: no application object; work for the main thread was dropped");
        return;
    }
    // A queued call is a posted event of `target`: Qt deletes it, unrun, with the object.
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

bool isMainThread()
{
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace zevrin::Dispatch
