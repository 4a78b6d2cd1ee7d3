#include "Platform/Runtime/Dispatch.h"

#include "Platform/Runtime/Log.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <mutex>
#include <utility>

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
// really has: the work is put in, moved, taken out to run and dropped unrun (its context gone)
// only under that lock. It is recursive because Qt moves the work while the poster holds it.
std::recursive_mutex& handOverLock()
{
    static std::recursive_mutex lock;
    return lock;
}

class HandedWork
{
public:
    explicit HandedWork(std::function<void()> work) : work_(std::move(work)) {}
    HandedWork(HandedWork&& other) noexcept : work_(other.take()) {}
    // The pool's task type must be copyable, and Qt only ever moves it: a copy takes the work
    // over too, so that it still runs once.
    HandedWork(const HandedWork& other) : work_(other.take()) {}
    HandedWork& operator=(const HandedWork&) = delete;
    HandedWork& operator=(HandedWork&&) = delete;
    ~HandedWork() { take(); }

    void operator()()
    {
        const std::function<void()> run = take();
        if (run)
            run();
    }

private:
    std::function<void()> take() const
    {
        const std::lock_guard taking(handOverLock());
        return std::exchange(work_, {});
    }

    mutable std::function<void()> work_;
};

template <typename Post> void handOver(std::function<void()> work, const Post& post)
{
    const std::lock_guard posting(handOverLock());
    post(HandedWork(std::move(work)));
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
    handOver(std::move(work), [priority](auto run) {
        QThreadPool::globalInstance()->start(std::function<void()>(std::move(run)), priority);
    });
}

bool isMainThread()
{
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace zevrin::Dispatch
