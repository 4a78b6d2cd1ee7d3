#include "Input/TapThread.h"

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
    auto answer = std::async(std::launch::async,
                             [] { return TapThread::askMain<int>(5.0, [] { return 42; }); });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(answer.get(), 42);
}

TEST(TapThread, AskMainGivesUpOnABlockedMainThreadAndNeverRunsTheClosureLater)
{
    std::atomic<bool> ran = false;
    // The main thread is blocked in join() for the whole wait.
    std::optional<int> answer = 7;
    std::thread asker([&] {
        answer = TapThread::askMain<int>(0.05, [&] {
            ran = true;
            return 1;
        });
    });
    asker.join();
    EXPECT_FALSE(answer.has_value());
    // The queued closure reaches the main thread now and must be dropped.
    QCoreApplication::processEvents();
    QTest::qWait(20);
    EXPECT_FALSE(ran.load());
}

TEST(TapThread, AskMainOnTheMainThreadRunsAtOnce)
{
    EXPECT_EQ(TapThread::askMain<int>(0.0, [] { return 3; }), 3);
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

} // namespace
} // namespace zevrin
