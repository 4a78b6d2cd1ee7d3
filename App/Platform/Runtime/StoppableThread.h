#pragma once
// The one kind of thread this program owns beside serial queues: a named thread running one body
// until it returns or is asked to stop.
//
// Stopping is cooperative. `stop()` sets a flag, signals a wake descriptor and wakes `waitFor`;
// a body that blocks in poll(2) (an X connection, a socket) adds `wakeFd()` to its set, a body
// that sleeps uses `waitFor`, a body in a loop checks `stopRequested()`. `join()` waits for the
// body; the destructor does both.
//
// No exception leaves the body: whatever it throws is caught, logged with the thread's name,
// and reported to `onFailure` on the main thread (through `Dispatch::main` with the given
// context, so a failure reported after the owner died is dropped). One failing stream or
// worker therefore never ends the process.
//
// Threads: `stop`, `stopRequested`, `wakeFd`, `waitFor` and `waitUntil` may be called from any
// thread (the waits are meant for the body); `join` and the destructor from any thread but the
// body's own. The stop flag is atomic; the sleeping body waits under `mutex_`.

#include "Platform/FileSystem/UniqueFd.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zevrin {

class Clock;

class StoppableThread
{
public:
    class Control
    {
    public:
        bool stopRequested() const { return stop_.load(std::memory_order_acquire); }
        // A descriptor that becomes readable once stop is requested.
        int wakeFd() const { return wake_.get(); }
        // Sleeps up to `seconds`; false when woken by a stop request.
        bool waitFor(double seconds);
        // Sleeps until `clock` reads `due` or later; false when woken by a stop request. A
        // clock that does not pass by itself wakes the body when it is moved, so a test's
        // clock drives the body's schedule without real time passing.
        bool waitUntil(Clock& clock, double due);

    private:
        friend class StoppableThread;
        std::atomic<bool> stop_{false};
        UniqueFd wake_;
        std::mutex mutex_;
        std::condition_variable cv_;
    };

    using Body = std::function<void(Control&)>;
    using FailureHandler = std::function<void(const std::string& message)>;

    // Starts the thread at once. `name` is kept to the 15 bytes the kernel shows.
    StoppableThread(std::string name, Body body, FailureHandler onFailure = {},
                    QObject* failureContext = nullptr);
    ~StoppableThread();
    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    void stop();
    // Makes the wake descriptor readable without asking to stop, so that a body waiting in
    // poll(2) looks again at what its owner handed it (a new size, new work). The body reads
    // the descriptor empty; a stop request stays readable in `stopRequested()`.
    void wake();
    void join();
    bool stopRequested() const { return control_->stopRequested(); }
    int wakeFd() const { return control_->wakeFd(); }
    bool isCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }
    const std::string& name() const { return name_; }
    // True once the body has returned or failed.
    bool finished() const { return finished_->load(std::memory_order_acquire); }

private:
    std::string name_;
    std::shared_ptr<Control> control_;
    std::shared_ptr<std::atomic<bool>> finished_;
    std::thread thread_;
};

} // namespace zevrin
