#include "Platform/Runtime/Clock.h"

#include <gtest/gtest.h>

#include <time.h>

namespace zevrin {

// Capture threads stamp samples with the clock and compare them with PulseAudio's and the
// kernel's timestamps, so the running program's clock must be CLOCK_MONOTONIC itself.
TEST(Clock, SystemClockIsTheMonotonicClockInSeconds)
{
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const double now = Clock::system().now();
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);

    const auto seconds = [](timespec t) {
        return Clock::fromMonotonicNanoseconds(std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec);
    };
    EXPECT_GE(now, seconds(before));
    EXPECT_LE(now, seconds(after));
    EXPECT_LE(now, Clock::system().now());
}

TEST(Clock, AManualClockMovesOnlyForwardWhenTold)
{
    ManualClock clock;
    const double start = clock.now();
    clock.advance(0.25);
    EXPECT_EQ(clock.now(), start + 0.25);
    clock.advance(-1);
    clock.advance(0);
    EXPECT_EQ(clock.now(), start + 0.25);
}

} // namespace zevrin
