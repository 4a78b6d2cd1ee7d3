#pragma once
// Work handed to the main thread, where every window, view and controller lives, and short
// work handed off it.

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace zevrin::Dispatch {

// Runs `work` later on the thread of `context` (objects of the user interface live on the main
// thread), through the event loop, also when called from the main thread itself. When `context`
// is destroyed before the work runs, the work is dropped. A null context stands for the
// application object, which lives as long as the event loop.
void main(QObject* context, std::function<void()> work);

// Work handed off the main thread by one owner, who can call it off: a probe, a picture loader,
// a sweep of files must neither outlive what they report to nor keep a quitting program busy
// with a queue of files nobody waits for. A shared pool lets neither happen, so each owner keeps
// one of these as a member and loses its work with it.
//
// At most `maxThreads` items run at once, in order of priority, then of arrival; threads start
// with the first item and end when idle. `cancel` (and the destructor) drops every item not yet
// started, waits for those running, and from then on drops what is handed to it: nothing of
// this queue runs once it has returned. An item may hand more work to its own queue, but must
// not cancel or destroy it (it would wait for itself).
//
// Threads: `async` from any thread; `cancel` and the destructor from the owner's thread. The
// pool belongs to the owner; the cancelled flag is shared with the items it wraps, which may
// still be in the pool's hands while it drops them.
class WorkQueue
{
public:
    explicit WorkQueue(int maxThreads = 1);
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void async(std::function<void()> work, int priority = 0);
    void cancel();
    // From the moment `cancel` begins: no item starts any more.
    bool cancelled() const { return cancelled_->load(std::memory_order_acquire); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::unique_ptr<QThreadPool> pool_;
};

// True on the thread that runs the application's event loop.
bool isMainThread();

} // namespace zevrin::Dispatch
