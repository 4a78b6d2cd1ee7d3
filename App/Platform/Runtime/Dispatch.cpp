#include "Platform/Runtime/Dispatch.h"

#include "Platform/Runtime/Log.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define ZEVRIN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEVRIN_THREAD_SANITIZER 1
#endif
#endif

#if ZEVRIN_THREAD_SANITIZER
// ThreadSanitizer's own entry points for orders it cannot see.
extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
}
#endif

namespace zevrin::Dispatch {

namespace {

#if ZEVRIN_THREAD_SANITIZER

// Qt passes work to another thread (a posted event, a pool's task) under futex-based locks that
// ThreadSanitizer cannot see, so everything the posting thread wrote for the work would look
// raced on the thread that runs it. Each piece of work says its own order instead: whoever puts
// it somewhere (the poster, or Qt moving it) releases it at its address, and whoever takes it
// out (to move, run or drop it unrun, its context gone) acquires it there first. That orders the
// poster before the thread that runs its work and nothing else: two posters, or two workers, are
// left as unordered as they are in the program itself.
class HandedWork
{
public:
    explicit HandedWork(std::function<void()> work) : work_(std::move(work)) { handOff(); }
    HandedWork(HandedWork&& other) noexcept : work_(other.take()) { handOff(); }
    // The pool's task type must be copyable, and Qt only ever moves it: a copy takes the work
    // over too, so that it still runs once.
    HandedWork(const HandedWork& other) : work_(other.take()) { handOff(); }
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
    void handOff() const { __tsan_release(const_cast<HandedWork*>(this)); }

    // The emptied item is released again: Qt may end it on another thread than the one that
    // took the work out (the poster lets go of its hold after the main thread already ran it),
    // ordered by Qt's own reference count, which the checker cannot see.
    std::function<void()> take() const
    {
        __tsan_acquire(const_cast<HandedWork*>(this));
        std::function<void()> work = std::exchange(work_, {});
        __tsan_release(const_cast<HandedWork*>(this));
        return work;
    }

    mutable std::function<void()> work_;
};

template <typename Post> void handOver(std::function<void()> work, const Post& post)
{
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
    // nothing of it before taking it over.
    handOver(std::move(work), [target](auto run) {
        QMetaObject::invokeMethod(target, std::move(run), Qt::QueuedConnection);
    });
}

WorkQueue::WorkQueue(int maxThreads)
    : cancelled_(std::make_shared<std::atomic<bool>>(false)), pool_(std::make_unique<QThreadPool>())
{
    pool_->setMaxThreadCount(maxThreads);
}

WorkQueue::~WorkQueue()
{
    cancel();
}

void WorkQueue::async(std::function<void()> work, int priority)
{
    if (cancelled_->load(std::memory_order_acquire))
        return;
    // An item the pool takes up while `cancel` is already dropping the others must not run:
    // it looks at the flag first.
    handOver(
        [cancelled = cancelled_, work = std::move(work)] {
            if (!cancelled->load(std::memory_order_acquire))
                work();
        },
        [this, priority](auto run) {
            pool_->start(std::function<void()>(std::move(run)), priority);
        });
}

void WorkQueue::cancel()
{
    cancelled_->store(true, std::memory_order_release);
    pool_->clear();
    pool_->waitForDone();
}

bool isMainThread()
{
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace zevrin::Dispatch
