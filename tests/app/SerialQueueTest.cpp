#include "Platform/Runtime/SerialQueue.h"
#include "Platform/Runtime/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace zevrin;

namespace {

std::string currentThreadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

} // namespace

TEST(SerialQueue, RunsWorkInTheOrderGivenOneAtATime)
{
    SerialQueue queue("net.zevrin.test", Clock::system());
    std::vector<int> order; // touched only on the queue
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            if (++running > 1)
                overlapped = true;
            order.push_back(i);
            --running;
        });
    }
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(SerialQueue, NamesItsThread)
{
    struct Case
    {
        const char* label;
        const char* threadName;
    };
    const Case cases[] = {
        {"net.zevrin.recorder", "recorder"},
        {"net.zevrin.mix.microphone-pump", "mix.microphone-"},
        {"Zevrin event taps", "Zevrin event ta"},
    };
    for (const auto& c : cases) {
        SerialQueue queue(c.label, Clock::system());
        std::string seen;
        bool current = false;
        queue.sync([&] {
            seen = currentThreadName();
            current = queue.isCurrent();
        });
        EXPECT_EQ(seen, c.threadName);
        EXPECT_EQ(queue.label(), c.label);
        EXPECT_TRUE(current);
        EXPECT_FALSE(queue.isCurrent());
    }
}

TEST(SerialQueue, RunsDelayedWorkByDueTimeAmongOtherWork)
{
    SerialQueue queue("net.zevrin.test", Clock::system());
    std::vector<std::string> order;
    std::atomic<bool> done = false;
    queue.after(0.15, [&] {
        order.push_back("late");
        done = true;
    });
    queue.after(0.05, [&] { order.push_back("soon"); });
    queue.async([&] { order.push_back("now"); });
    queue.after(-1, [&] { order.push_back("negative delay"); });
    while (!done)
        std::this_thread::yield();
    queue.sync([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"now", "negative delay", "soon", "late"}));
}

// With a test's clock, delayed work waits for the test to move time and then runs on the
// queue's own thread, still after the work given before it and in due-time order.
TEST(SerialQueue, RunsDelayedWorkWhenItsClockIsAdvanced)
{
    ManualClock clock;
    SerialQueue queue("net.zevrin.test", clock);
    std::vector<std::string> order; // touched only on the queue
    bool lateOnQueue = false;
    queue.after(0.5, [&] {
        order.push_back("late");
        lateOnQueue = queue.isCurrent();
    });
    queue.after(0.25, [&] { order.push_back("soon"); });
    queue.async([&] { order.push_back("now"); });
    queue.sync([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"now"}));

    clock.advance(0.125);
    queue.sync([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"now"}));

    clock.advance(0.125); // exactly the due time of "soon"
    queue.sync([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"now", "soon"}));

    clock.advance(60);
    queue.sync([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"now", "soon", "late"}));
    EXPECT_TRUE(lateOnQueue);
}

TEST(SerialQueue, SyncWaitsRethrowsAndRunsInlineOnItsOwnThread)
{
    SerialQueue queue("net.zevrin.test", Clock::system());
    int value = 0;
    queue.async([&] { value = 1; });
    queue.sync([&] { value *= 10; });
    EXPECT_EQ(value, 10);

    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);

    // A nested sync would wait for itself forever; it runs at once instead.
    queue.sync([&] { queue.sync([&] { value = 42; }); });
    EXPECT_EQ(value, 42);
}

TEST(SerialQueue, SurvivesAThrowingItemAndFinishesQueuedWorkOnDestruction)
{
    std::atomic<int> ran = 0;
    std::atomic<bool> delayedRan = false;
    {
        SerialQueue queue("net.zevrin.test", Clock::system());
        queue.async([] { throw std::runtime_error("boom"); });
        queue.after(60, [&] { delayedRan = true; });
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran, 50);
    EXPECT_FALSE(delayedRan);
}

TEST(SerialQueue, MayBeDestroyedByItsOwnLastWorkItem)
{
    auto queue = std::make_unique<SerialQueue>("net.zevrin.test", Clock::system());
    std::atomic<bool> after = false;
    SerialQueue* raw = queue.get();
    raw->async([&] {
        queue.reset();
        after = true;
    });
    while (!after)
        std::this_thread::yield();
    EXPECT_EQ(queue, nullptr);
}

// The last item may destroy its queue while the thread that gave it is still inside `async`:
// giving must not touch the queue object once the item is in the queue's hands. The queue's
// thread is kept busy until the item is being given, so it picks the item up the moment the
// giver lets go of the lock. Any access to the freed queue shows under the address and thread
// sanitizers, and often as a crash without them.
TEST(SerialQueue, MayBeDestroyedByItsOwnItemWhileItIsStillBeingGiven)
{
    for (int round = 0; round < 300; ++round) {
        auto* queue = new SerialQueue("net.zevrin.test", Clock::system());
        std::atomic<bool> giving = false;
        std::atomic<bool> destroyed = false;
        queue->async([&] {
            while (!giving)
                std::this_thread::yield();
        });
        giving = true;
        queue->async([&, queue] {
            delete queue;
            destroyed = true;
        });
        while (!destroyed)
            std::this_thread::yield();
    }
}
