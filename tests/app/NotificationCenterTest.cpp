#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/Dispatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEVRIN_TEST_THREAD_SANITIZER 1
#endif
#endif

using namespace zevrin;

namespace {

// Runs queued main-thread work until `done` holds or a generous limit passes.
template <class Done> bool processEventsUntil(Done done)
{
    return QTest::qWaitFor(done, 5000);
}

} // namespace

TEST(NotificationCenter, DeliversByNameAndSenderOnThePostingMainThread)
{
    NotificationCenter center;
    QObject owner;
    int a = 0;
    int b = 0;
    int fromA = 0;
    const int senderA = 0;
    const int senderB = 0;
    center.observe("Zevrin.a", &owner, [&](const Notification& n) {
        EXPECT_EQ(n.name, "Zevrin.a");
        ++a;
    });
    center.observe("Zevrin.b", &owner, [&](const Notification&) { ++b; });
    center.observe(
        "Zevrin.a", &owner, [&](const Notification&) { ++fromA; }, &senderA);

    center.post("Zevrin.a", &senderA);
    center.post("Zevrin.a", &senderB);
    center.post("Zevrin.c");
    // Delivered before post returns.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(fromA, 1);
}

TEST(NotificationCenter, ForgetsObserversWhoseOwnerIsGone)
{
    NotificationCenter center;
    auto owner = std::make_unique<QObject>();
    QObject keeper;
    int calls = 0;
    const auto id = center.observe("Zevrin.x", &keeper, [&](const Notification&) { ++calls; });
    center.observe("Zevrin.x", owner.get(), [&](const Notification&) { calls += 100; });
    center.post("Zevrin.x");
    EXPECT_EQ(calls, 101);

    owner.reset();
    center.post("Zevrin.x");
    EXPECT_EQ(calls, 102);

    center.removeObserver(id);
    center.post("Zevrin.x");
    EXPECT_EQ(calls, 102);
}

TEST(NotificationCenter, AnObserverMayRemoveOthersWhileANotificationIsDelivered)
{
    NotificationCenter center;
    auto first = std::make_unique<QObject>();
    auto second = std::make_unique<QObject>();
    int secondCalls = 0;
    center.observe("Zevrin.x", first.get(), [&](const Notification&) { second.reset(); });
    center.observe("Zevrin.x", second.get(), [&](const Notification&) { ++secondCalls; });
    center.post("Zevrin.x");
    EXPECT_EQ(secondCalls, 0);

    QObject owner;
    center.observe("Zevrin.y", &owner,
                   [&](const Notification&) { center.removeObservers(&owner); });
    center.observe("Zevrin.y", &owner, [&](const Notification&) { ++secondCalls; });
    center.post("Zevrin.y");
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, APostFromAnotherThreadIsDeliveredOnTheMainThread)
{
    NotificationCenter center;
    QObject owner;
    int calls = 0;
    bool onMain = false;
    center.observe("Zevrin.changed", &owner, [&](const Notification&) {
        onMain = Dispatch::isMainThread();
        ++calls;
    });
    std::thread([&] { center.post("Zevrin.changed"); }).join();
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(processEventsUntil([&] { return calls == 1; }));
    EXPECT_TRUE(onMain);
}

TEST(Dispatch, RunsOnTheMainThreadLaterAndDropsWorkWhoseContextIsGone)
{
    EXPECT_TRUE(Dispatch::isMainThread());
    auto gone = std::make_unique<QObject>();
    QObject alive;
    bool droppedRan = false;
    bool ran = false;
    bool onMain = false;
    std::thread([&] {
        EXPECT_FALSE(Dispatch::isMainThread());
        Dispatch::main(gone.get(), [&] { droppedRan = true; });
        Dispatch::main(&alive, [&] {
            ran = true;
            onMain = Dispatch::isMainThread();
        });
    }).join();
    gone.reset();
    EXPECT_FALSE(ran);
    ASSERT_TRUE(processEventsUntil([&] { return ran; }));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(droppedRan);

    bool later = false;
    Dispatch::main(nullptr, [&] { later = true; });
    EXPECT_FALSE(later);
    ASSERT_TRUE(processEventsUntil([&] { return later; }));
}

// The main thread may run an item before the thread that posted it has let go of its own hold
// on it; the poster then ends an item the main thread has already emptied, which must come
// after the emptying. Many items while the main thread keeps running them make that likely.
TEST(Dispatch, AnItemRunBeforeItsPosterLetsGoIsEndedAfterItRan)
{
    constexpr int items = 2000;
    QObject context;
    std::atomic<int> ran{0};
    std::thread poster([&] {
        for (int item = 0; item < items; ++item)
            Dispatch::main(&context, [&] { ran.fetch_add(1, std::memory_order_relaxed); });
    });
    const QDeadlineTimer limit(60000);
    while (ran.load(std::memory_order_relaxed) < items && !limit.hasExpired())
        QCoreApplication::processEvents();
    poster.join();
    EXPECT_EQ(ran.load(), items);
}

// Handing work over orders the thread that posts it before the thread that runs it, and no two
// other threads: here one thread writes and posts to the main thread, a second one posts there
// after it (seen through a relaxed flag, which orders nothing) and reads. That read is a race,
// which ThreadSanitizer must still report, exiting with its code 66. (Two posters to one
// WorkQueue are ordered by the queue itself: each item holds a share of its cancel flag.)
TEST(Dispatch, OrdersThePosterBeforeItsWorkAndNoOtherThread)
{
#if !ZEVRIN_TEST_THREAD_SANITIZER
    GTEST_SKIP() << "only a ThreadSanitizer build can tell";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int written = 0;
            std::atomic<bool> posted{false};
            std::thread first([&] {
                written = 1;
                Dispatch::main(nullptr, [] {});
                posted.store(true, std::memory_order_relaxed);
            });
            std::thread second([&] {
                while (!posted.load(std::memory_order_relaxed))
                    std::this_thread::yield();
                Dispatch::main(nullptr, [] {});
                std::fprintf(stderr, "read %d\n", written);
            });
            first.join();
            second.join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(66), "data race");
#endif
}

// Its owner going away: the item under way ends first, what waits never runs, and neither does
// what is handed over later.
TEST(WorkQueue, CancelWaitsForWhatRunsAndDropsTheRest)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    bool release = false;
    std::vector<int> ran;
    auto queue = std::make_unique<Dispatch::WorkQueue>(1);
    queue->async([&] {
        std::unique_lock lock(mutex);
        running = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        ran.push_back(1);
    });
    for (int item : {2, 3})
        queue->async([&, item] {
            const std::lock_guard lock(mutex);
            ran.push_back(item);
        });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running; });
    }
    // The first item ends only once the cancel has begun, so the two behind it are still waiting
    // when it does; the cancel itself waits for the first.
    std::thread canceller([&] { queue->cancel(); });
    while (!queue->cancelled())
        std::this_thread::yield();
    {
        const std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    canceller.join();
    queue->async([&] {
        const std::lock_guard lock(mutex);
        ran.push_back(4);
    });
    queue.reset();
    const std::lock_guard lock(mutex);
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST(WorkQueue, RunsItsItemsOffTheCallersThreadSeveralAtOnce)
{
    std::mutex mutex;
    std::condition_variable changed;
    int together = 0;
    bool offMain = true;
    // Made after what its items touch, so it is gone, its items ended, before those are.
    Dispatch::WorkQueue queue(2);
    // Each item waits for the other: with one thread at a time they would wait for ever.
    for (int i = 0; i < 2; ++i)
        queue.async([&] {
            std::unique_lock lock(mutex);
            offMain = offMain && !Dispatch::isMainThread();
            ++together;
            changed.notify_all();
            changed.wait(lock, [&] { return together == 2; });
        });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return together == 2; }));
    EXPECT_TRUE(offMain);
}
