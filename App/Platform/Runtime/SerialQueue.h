#pragma once
// A serial queue: one named thread that runs work items one at a time in the order they were
// given ("net.zevrin.recorder", "net.zevrin.phonepen", ...). The operating system's thread name
// is the label without "net.zevrin." cut to the 15 bytes the kernel keeps, so `top -H` and
// debuggers show "recorder", "phonepen".
//
// Delayed work (`after`) is due on the queue's clock, the system clock unless one is given: with
// a test's `ManualClock`, delayed work runs on the queue's thread once the test advances time past
// its due time, and never before. The clock must outlive the queue.
//
// Destroying the queue runs every item that is already due, drops delayed items that are not,
// and joins the thread. A work item may destroy its own queue; the thread then finishes that
// item, runs what else is due and ends by itself. A work item that throws is logged and the
// queue goes on.
//
// Threads: every member may be called from any thread. The items, the sequence counter and the
// stopping flag belong to the shared state's mutex; the label is fixed at construction. The
// queue's thread owns nothing else, and holds the shared state (not the queue) so that it may
// outlive the queue object.

#include "Platform/Runtime/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace zevrin {

class SerialQueue
{
public:
    SerialQueue(std::string label, Clock& clock);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return state_->label; }
    // The name the thread carries for the operating system.
    static std::string threadName(std::string_view label);

    void async(std::function<void()> work);
    // Runs `work` on the queue after everything queued before it and waits for it; an exception
    // it throws is thrown here. Called from the queue's own thread it runs at once (waiting for
    // itself would never end). During shutdown the work is dropped and sync returns.
    void sync(const std::function<void()>& work);
    // Runs `work` no earlier than `seconds` from now on the queue's clock, in due-time order with
    // the other items.
    void after(double seconds, std::function<void()> work);

    // True when called from this queue's thread.
    bool isCurrent() const;

private:
    // Due time in the clock's seconds, then order of arrival.
    using Key = std::pair<double, std::uint64_t>;

    // Shared with the thread, so that a queue destroyed by its own last work item can let the
    // thread finish on its own.
    struct State
    {
        std::string label;
        Clock* clock = nullptr;
        std::mutex mutex;
        std::condition_variable wake;
        // Guarded by mutex: items by due time, then by order of arrival.
        std::map<Key, std::function<void()>> items;
        std::uint64_t nextSequence = 0;
        bool stopping = false;
    };

    // False when the queue is shutting down and the work was dropped.
    bool enqueue(double delaySeconds, std::function<void()> work);
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    Clock::Handle timeListener_ = 0;
    std::thread thread_;
};

} // namespace zevrin
