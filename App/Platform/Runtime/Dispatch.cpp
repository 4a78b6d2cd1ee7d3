#include "Platform/Runtime/Dispatch.h"

#include "Platform/Runtime/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define ZEVRIN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEVRIN_THREAD_SANITIZER 1
#endif
#endif

namespace zevrin::Dispatch {

void main(QObject* context, std::function<void()> work)
{
    QObject* target = context != nullptr ? context : QCoreApplication::instance();
    if (target == nullptr) {
        Log::error("dispatch: no application object; work for the main thread was dropped");
        return;
    }
    // A queued call is a posted event of `target`: Qt deletes it, unrun, with the object.
#if ZEVRIN_THREAD_SANITIZER
    // Qt passes the call through its event queue under a futex-based lock that ThreadSanitizer
    // cannot see, so everything the posting thread wrote for the work would look raced on the
    // main thread. A lock of ours around the hand-over shows the order it really has.
    static std::mutex handOver;
    const std::lock_guard posting(handOver);
    QMetaObject::invokeMethod(
        target,
        [work = std::move(work)]() mutable {
            std::function<void()> run;
            {
                const std::lock_guard taking(handOver);
                run = std::move(work);
            }
            run();
        },
        Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
#endif
}

bool isMainThread()
{
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace zevrin::Dispatch
