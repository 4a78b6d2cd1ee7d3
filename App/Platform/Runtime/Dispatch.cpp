#include "Platform/Runtime/Dispatch.h"

#include "Platform/Runtime/Log.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define ZEVRIN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEVRIN_THREAD_SANITIZER 1
#endif
#endif

namespace zevrin::Dispatch {

namespace {

#if ZEVRIN_THREAD_SANITIZER
// Qt passes work to another thread (a posted event, a pool's task) under a futex-based lock that
// ThreadSanitizer cannot see, so everything the posting thread wrote for the work would look
// raced on the thread that runs it. A lock of ours around the hand-over shows the order it
// really has.
template <typename Post> void handOver(std::function<void()> work, const Post& post)
{
    static std::mutex lock;
    const std::lock_guard posting(lock);
    post([work = std::move(work)]() mutable {
        std::function<void()> run;
        {
            const std::lock_guard taking(lock);
            run = std::move(work);
        }
        run();
    });
}
#else
template <typename Post> void handOver(std::function<void()> work, const Post& post)
{
    post(std::move(work));
}
#endif

} // namespace

void main(QObject* context, std::function<void()> work)
{
    QObject* target = context != nullptr ? context : QCoreApplication::instance();
    if (target == nullptr) {
        Log::error("dispatch: no application object; work for the main thread was dropped");
        return;
    }
    // A queued call is a posted event of `target`: Qt deletes it, unrun, with the object.
    // The call is handed to Qt as it is, not wrapped again, so that the main thread reads
    // nothing of it outside the hand-over's lock.
    handOver(std::move(work), [target](auto run) {
        QMetaObject::invokeMethod(target, std::move(run), Qt::QueuedConnection);
    });
}

void background(std::function<void()> work, int priority)
{
    handOver(std::move(work), [priority](std::function<void()> run) {
        QThreadPool::globalInstance()->start(std::move(run), priority);
    });
}

bool isMainThread()
{
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace zevrin::Dispatch
