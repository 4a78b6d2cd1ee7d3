#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/Dispatch.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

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

// Handing work over orders the thread that posts it before the thread that runs it, and no two
// other threads: here one thread writes and posts, a second one posts after it (seen through a
// relaxed flag, which orders nothing) and reads. That read is a race, which ThreadSanitizer must
// still report, exiting with its code 66.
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
                Dispatch::background([] {});
                posted.store(true, std::memory_order_relaxed);
            });
            std::thread second([&] {
                while (!posted.load(std::memory_order_relaxed))
                    std::this_thread::yield();
                Dispatch::background([] {});
                std::fprintf(stderr, "read %d\n", written);
            });
            first.join();
            second.join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(66), "data race");
#endif
}
