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
// The calendar (`wallTime`: "today" in a list of files, the date in a new file's name) is the
// same clock's business, so that a test that moves time also moves the date, and a test can pin
// the date without touching the machine's.
//
// Threads: `now` and the time listeners may be used from any thread (serial queues read the
// clock on their own threads); `after`, `cancel` and `advance` belong to the main thread.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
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
    // The calendar time the user reads as a date. Any thread.
    virtual std::chrono::system_clock::time_point wallTime() const = 0;
    // `wallTime` in the local time zone.
    QDateTime localDateTime() const;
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
    std::chrono::system_clock::time_point wallTime() const override;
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
    ManualClock();
    double now() const override { return now_.load(); }
    // Moves with `now`, from the machine's calendar time when the clock was made.
    std::chrono::system_clock::time_point wallTime() const override;
    bool passesByItself() const override { return false; }
    Handle after(double seconds, QObject* context, std::function<void()> work) override;
    void cancel(Handle handle) override;

    // Moves time forward by `seconds`, running the work that falls due on the way.
    void advance(double seconds);
    // How many pieces of work wait.
    std::size_t pending() const { return work_.size(); }
    // The calendar reads `at` now and moves on from there with `advance`.
    void setWallTime(std::chrono::system_clock::time_point at);

private:
    struct Work
    {
        double due;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> run;
    };
    static constexpr double start_ = 1000;
    std::atomic<double> now_ = start_;
    // The calendar time at `start_`, in nanoseconds since the epoch.
    std::atomic<std::int64_t> wallAtStart_;
    Handle next_ = 1;
    std::map<Handle, Work> work_;
};

} // namespace zevrin
