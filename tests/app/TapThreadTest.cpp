#include "Input/TapThread.h"
#include "Platform/Runtime/Clock.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace zevrin {
namespace {

TEST(TapThread, AskMainReturnsTheAnswerOfAnAnsweringMainThread)
{
    auto answer = std::async(std::launch::async, [] {
        return TapThread::askMain<int>(Clock::system(), 5.0, [] { return 42; });
    });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(answer.get(), 42);
}

// The limit is on the given clock: a test's clock that jumps past it ends the wait at once,
// where a wall-clock wait would hang for the whole limit.
TEST(TapThread, AskMainGivesUpWhenItsClockPassesTheLimitAndNeverRunsTheClosureLater)
{
    ManualClock clock;
    std::atomic<bool> ran = false;
    auto answer = std::async(std::launch::async, [&] {
        return TapThread::askMain<int>(clock, 1000.0, [&] {
            ran = true;
            return 1;
        });
    });
    // The main thread turns no events meanwhile; only its clock moves.
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        clock.advance(100);
    EXPECT_FALSE(answer.get().has_value());
    // The queued closure reaches the main thread now and must be dropped.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.load());
}

TEST(TapThread, AskMainOnTheMainThreadRunsAtOnce)
{
    EXPECT_EQ(TapThread::askMain<int>(Clock::system(), 0.0, [] { return 3; }), 3);
}

TEST(TapThread, PerformRunsOnTheNamedThreadInOrder)
{
    auto& taps = TapThread::shared();
    std::vector<int> order;
    bool onTapThread = false;
    taps.perform([&] { order.push_back(1); });
    taps.sync([&] {
        order.push_back(2);
        onTapThread = taps.isTapThread();
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(onTapThread);
    EXPECT_FALSE(taps.isTapThread());
}

// One failing callback must not take the global shortcuts and grabs down with it.
TEST(TapThread, AFailingCallbackIsLoggedAndTheThreadServesOn)
{
    auto& taps = TapThread::shared();
    taps.perform([] { throw std::runtime_error("a broken work item"); });
    std::promise<void> ticked;
    int calls = 0;
    taps.sync([&] {
        const int broken = taps.addTimer(0.001, [] { throw std::runtime_error("a broken tick"); });
        auto self = std::make_shared<int>(0);
        *self = taps.addTimer(0.002, [&taps, &ticked, &calls, broken, self] {
            if (++calls == 2) {
                taps.removeTimer(broken);
                taps.removeTimer(*self);
                ticked.set_value();
            }
        });
    });
    ticked.get_future().wait();
    // sync hands the failure of its own work to its caller.
    EXPECT_THROW(taps.sync([] { throw std::runtime_error("a broken sync"); }), std::runtime_error);
    bool ran = false;
    taps.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(TapThread, TimersTickUntilRemoved)
{
    auto& taps = TapThread::shared();
    std::promise<void> thrice;
    int ticks = 0;
    int id = 0;
    taps.sync([&] {
        id = taps.addTimer(0.001, [&] {
            if (++ticks == 3) {
                taps.removeTimer(id);
                thrice.set_value();
            }
        });
    });
    thrice.get_future().wait();
    taps.sync([] {});
    EXPECT_EQ(ticks, 3);
}

// Timers fall due on the injected clock: not a moment before it reaches them, and at once when
// it does (a wall-clock timer of this length would not tick within the test).
TEST(TapThread, TimersFollowTheInjectedClock)
{
    ManualClock clock;
    TapThread taps(clock);
    std::promise<void> ticked;
    int ticks = 0;
    taps.sync([&] {
        taps.addTimer(1000, [&] {
            if (++ticks == 1)
                ticked.set_value();
        });
    });
    clock.advance(999);
    // The second item runs on a later turn of the loop than the first, after its timers.
    taps.sync([] {});
    taps.sync([] {});
    EXPECT_EQ(ticks, 0);
    clock.advance(2);
    ASSERT_EQ(ticked.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    taps.sync([] {});
    EXPECT_EQ(ticks, 1);
}

} // namespace
} // namespace zevrin
