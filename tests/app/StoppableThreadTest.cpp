/*
 * Runs bodies on real threads and checks how they end: by a stop that wakes a wait, by a manual
 * clock moved past a time, or by an exception. Results come back through captured locals, read
 * after a join or through atomics. A failure is delivered on the main thread through its event
 * loop, so those tests turn events after the join.
 */
#include "Platform/Runtime/StoppableThread.h"

#include "Platform/Runtime/Clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <atomic>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>

using namespace zevrin;

TEST(StoppableThread, StopWakesABodyWaitingOnItsDescriptorOrSleeping)
{
    std::atomic<bool> polled = false;
    std::atomic<bool> slept = false;
    std::string seenName;
    {
        StoppableThread poller("poller", [&](StoppableThread::Control& control) {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            seenName = name;
            pollfd fd{control.wakeFd(), POLLIN, 0};
            // The flag decides, not the return of poll, which may also come back early, as on a
            // signal.
            while (!control.stopRequested())
                ::poll(&fd, 1, -1);
            polled = true;
        });
        StoppableThread sleeper("sleeper", [&](StoppableThread::Control& control) {
            // An hour: only the stop request can end this within the test.
            slept = !control.waitFor(3600);
        });
        // Both stops come before the joins: without them the endless poll and the hour's wait
        // would hold the joins up.
        poller.stop();
        sleeper.stop();
        poller.join();
        sleeper.join();
        EXPECT_TRUE(poller.finished());
    }
    EXPECT_TRUE(polled);
    EXPECT_TRUE(slept);
    EXPECT_EQ(seenName, "poller");
}

// A body on a test's clock wakes when the clock is moved past its time, whatever real time has
// passed, and a stop still ends the wait.
TEST(StoppableThread, ABodyWaitingOnAManualClockWakesWhenTimeIsMovedPastIt)
{
    ManualClock clock;
    const double start = clock.now();
    std::atomic<double> wokeAt = 0;
    std::atomic<bool> stopped = false;
    // The first wait returns true because the time came, the second false because of the stop.
    StoppableThread thread("waiter", [&](StoppableThread::Control& control) {
        if (control.waitUntil(clock, start + 1))
            wokeAt = clock.now();
        stopped = !control.waitUntil(clock, start + 3600);
    });
    clock.advance(0.5);
    // 0.5 + 0.7 = 1.2 passes the limit of 1 only with this second step.
    clock.advance(0.7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wokeAt.load() > 0; }, 5000));
    EXPECT_GE(wokeAt.load(), start + 1);
    thread.stop();
    thread.join();
    EXPECT_TRUE(stopped);
}

TEST(StoppableThread, AThrowingBodyIsReportedToItsOwnerOnTheMainThread)
{
    std::string reported;
    bool onMain = false;
    QObject owner;
    StoppableThread thread(
        "failing", [](StoppableThread::Control&) { throw std::runtime_error("stream lost"); },
        [&](const std::string& message) {
            reported = message;
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        },
        &owner);
    // The join ends the thread, but the report still needs a turn of the main event loop.
    thread.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.empty(); }, 5000));
    EXPECT_EQ(reported, "stream lost");
    EXPECT_TRUE(onMain);
}

TEST(StoppableThread, AFailureAfterItsOwnerIsGoneIsDropped)
{
    bool reported = false;
    auto owner = std::make_unique<QObject>();
    // Throwing an int covers a failure that is no std::exception and so has no message of its own.
    StoppableThread thread(
        "failing", [](StoppableThread::Control&) { throw 42; },
        [&](const std::string&) { reported = true; }, owner.get());
    // The body has failed before the owner goes, so a report that is already queued must be
    // dropped too.
    thread.join();
    owner.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
}
