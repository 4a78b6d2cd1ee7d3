/*
 * Checks the system clock against raw CLOCK_MONOTONIC readings and the manual clock against exact
 * numbers.
 */
#include "Platform/Media/HostClock.h"

#include <gtest/gtest.h>

#include <time.h>

namespace zevrin {

TEST(HostClock, SystemClockIsTheMonotonicClockInSeconds)
{
    timespec before{};
    // Readings taken before and after bracket the clock's own, so the test needs no tolerance
    // however long the thread is paused in between.
    clock_gettime(CLOCK_MONOTONIC, &before);
    const double now = HostClock::system().now();
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);

    const auto seconds = [](timespec t) {
        return HostClock::fromMonotonicNanoseconds(std::int64_t(t.tv_sec) * 1'000'000'000 +
                                                   t.tv_nsec);
    };
    EXPECT_GE(now, seconds(before));
    EXPECT_LE(now, seconds(after));
    EXPECT_LE(now, HostClock::system().now());
}

TEST(HostClock, ManualClockMovesOnlyForwardWhenTold)
{
    ManualHostClock clock(5);
    EXPECT_EQ(clock.now(), 5);
    clock.advance(0.25);
    EXPECT_EQ(clock.now(), 5.25);
    // Negative and zero steps must leave the time alone. 5.25 is exact in binary, so plain
    // equality holds.
    clock.advance(-1);
    clock.advance(0);
    EXPECT_EQ(clock.now(), 5.25);
}

} // namespace zevrin
