#pragma once
// The host clock: one monotonic time line, in seconds as a double, that recording, preview and
// export all read, so that a capture time, a pause and a player position can be compared without
// conversion. It is CLOCK_MONOTONIC, the clock PulseAudio (pa_rtclock) and the kernel's input and
// capture timestamps also use; times from those sources convert with `fromMonotonicNanoseconds`.
//
// Unlike `Clock` (Runtime/Clock.h, main thread, schedules work), the host clock only tells time and
// may be read from any thread: capture threads stamp samples with it. Components that decide by
// time take a `HostClock&` so that tests hand in a `ManualHostClock`.

#include <atomic>
#include <cstdint>

namespace zevrin {

class HostClock
{
public:
    virtual ~HostClock() = default;
    // Seconds since an arbitrary fixed origin; never goes backwards. Any thread.
    virtual double now() const = 0;

    // The running system's clock.
    static HostClock& system();
    // A CLOCK_MONOTONIC reading (for example a kernel or PulseAudio timestamp) in host seconds.
    static double fromMonotonicNanoseconds(std::int64_t nanoseconds)
    {
        return double(nanoseconds) / 1e9;
    }
};

class MonotonicHostClock final : public HostClock
{
public:
    double now() const override;
};

// A clock that moves only when told to; safe to read from other threads while a test sets it.
class ManualHostClock final : public HostClock
{
public:
    explicit ManualHostClock(double startSeconds = 1000) : now_(startSeconds) {}
    double now() const override { return now_.load(); }
    // Moves time forward; a negative step is ignored, the clock never goes backwards.
    void advance(double seconds);

private:
    std::atomic<double> now_;
};

} // namespace zevrin
