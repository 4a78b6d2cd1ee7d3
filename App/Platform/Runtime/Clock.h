#pragma once
// Time for timed user-interface behaviour (fades, hide timers, warm-up delays), injected so that
// tests advance time instead of sleeping. Main thread only.
//
// `SystemClock` runs work on the Qt event loop; `ManualClock` runs it when a test calls
// `advance`, in the order of due times (ties in the order they were scheduled).

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace zevrin {

class Clock
{
public:
    using Handle = std::uint64_t;

    virtual ~Clock() = default;
    // Seconds on a monotonic clock.
    virtual double now() const = 0;
    // Runs `work` once, `seconds` from now, unless cancelled first or `context` is gone.
    virtual Handle after(double seconds, QObject* context, std::function<void()> work) = 0;
    // Cancelling a handle that already ran or was cancelled does nothing.
    virtual void cancel(Handle handle) = 0;

    // The clock of the running application.
    static Clock& system();
};

class SystemClock final : public Clock
{
public:
    double now() const override;
    Handle after(double seconds, QObject* context, std::function<void()> work) override;
    void cancel(Handle handle) override;

private:
    Handle next_ = 1;
    std::map<Handle, QPointer<QTimer>> timers_;
};

class ManualClock final : public Clock
{
public:
    double now() const override { return now_; }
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
    double now_ = 1000;
    Handle next_ = 1;
    std::map<Handle, Work> work_;
};

} // namespace zevrin
