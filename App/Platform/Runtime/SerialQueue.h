#pragma once
// A serial queue: one named thread that runs work items one at a time in the order they were
// given ("net.zevrin.recorder", "net.zevrin.phonepen", ...). The operating system's thread name
// is the label without "net.zevrin." cut to the 15 bytes the kernel keeps, so `top -H` and
// debuggers show "recorder", "phonepen".
//
// Destroying the queue runs every item that is already due, drops delayed items that are not,
// and joins the thread. A work item that throws is logged and the queue goes on.
//
// Thread-safe: every member may be called from any thread.

#include <chrono>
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
    explicit SerialQueue(std::string label);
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
    // Runs `work` no earlier than `seconds` from now, in due-time order with the other items.
    void after(double seconds, std::function<void()> work);

    // True when called from this queue's thread.
    bool isCurrent() const;

private:
    using Clock = std::chrono::steady_clock;
    using Key = std::pair<Clock::time_point, std::uint64_t>;

    // Shared with the thread, so that a queue destroyed by its own last work item can let the
    // thread finish on its own.
    struct State
    {
        std::string label;
        std::mutex mutex;
        std::condition_variable wake;
        // Guarded by mutex: items by due time, then by order of arrival.
        std::map<Key, std::function<void()>> items;
        std::uint64_t nextSequence = 0;
        bool stopping = false;
    };

    // False when the queue is shutting down and the work was dropped.
    bool enqueue(Clock::duration delay, std::function<void()> work);
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace zevrin
