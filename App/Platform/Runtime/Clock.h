#pragma once
// Time for timed behaviour (fades, hide timers, warm-up delays, delayed work on serial queues),
// injected so that tests advance time instead of sleeping.
//
// There is one time line for the whole program: `now()` is CLOCK_MONOTONIC in seconds, the clock
// PulseAudio (pa_rtclock) and the kernel's input and capture timestamps also use, so a capture
// time, a pause and a player position compare without conversion. Times from those sources
// convert with `fromMonotonicNanoseconds`.
//
// `SystemClock` runs work on the Qt event loop; `ManualClock` runs it when a test calls
// `advance`, in the order of due times (ties in the order they were scheduled).
//
// Threads: `now` and the time listeners may be used from any thread (serial queues read the
// clock on their own threads); `after`, `cancel` and `advance` belong to the main thread.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace zevrin {

class Clock
{
public:
    using Handle = std::uint64_t;

    virtual ~Clock() = default;
    // Seconds on CLOCK_MONOTONIC (a test's clock: its own time); never goes backwards. Any
    // thread.
    virtual double now() const = 0;
    // A CLOCK_MONOTONIC reading (a kernel or PulseAudio timestamp) in the clock's seconds.
    static double fromMonotonicNanoseconds(std::int64_t nanoseconds)
    {
        return double(nanoseconds) / 1e9;
    }
    // True when time passes by itself. A clock whose time only moves when told (a test's) tells
    // its time listeners instead, so a thread waiting for a due time on it wakes up.
    virtual bool passesByItself() const = 0;
    // Runs `work` once, `seconds` from now, unless cancelled first or `context` is gone.
    virtual Handle after(double seconds, QObject* context, std::function<void()> work) = 0;
    // Cancelling a handle that already ran or was cancelled does nothing.
    virtual void cancel(Handle handle) = 0;

    // The clock of the running application; never destroyed, so queues may read it while the
    // process exits.
    static Clock& system();

    // `onMove` runs, on the thread that moved time, after every jump of a clock that does not
    // pass by itself. It must not add or remove listeners.
    Handle addTimeListener(std::function<void()> onMove);
    void removeTimeListener(Handle handle);

protected:
    void tellTimeListeners();

private:
    std::mutex listenersMutex_;
    Handle nextListener_ = 1;
    std::map<Handle, std::function<void()>> listeners_; // guarded by listenersMutex_
};

class SystemClock final : public Clock
{
public:
    double now() const override;
    bool passesByItself() const override { return true; }
    Handle after(double seconds, QObject* context, std::function<void()> work) override;
    void cancel(Handle handle) override;

private:
    Handle next_ = 1;
    std::map<Handle, QPointer<QTimer>> timers_;
};

class ManualClock final : public Clock
{
public:
    double now() const override { return now_.load(); }
    bool passesByItself() const override { return false; }
    Handle after(double seconds, QObject* context, std::function<void()> work) override;
    void cancel(Handle handle) override;

    // Moves time forward by `seconds`, running the work that falls due on the way.
    void advance(double seconds);
    // How many pieces of work wait.
    std::size_t pending() const { return work_.size(); }

private:
    struct Work
    {
        double due;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> run;
    };
    std::atomic<double> now_ = 1000;
    Handle next_ = 1;
    std::map<Handle, Work> work_;
};

} // namespace zevrin
