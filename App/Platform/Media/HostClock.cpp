/*
 * Reads CLOCK_MONOTONIC as seconds for the running system and moves the manual clock by an atomic
 * add.
 */
#include "Platform/Media/HostClock.h"

#include <time.h>

namespace zevrin {

HostClock& HostClock::system()
{
    static MonotonicHostClock clock;
    return clock;
}

double MonotonicHostClock::now() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void ManualHostClock::advance(double seconds)
{
    // Negated so that NaN is ignored too.
    if (!(seconds > 0))
        return;
    double current = now_.load();
    // A failed exchange reloads `current`, so no concurrent step is lost.
    while (!now_.compare_exchange_weak(current, current + seconds)) {
    }
}

} // namespace zevrin
