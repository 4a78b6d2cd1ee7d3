#include "Platform/Runtime/StoppableThread.h"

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
            while (!control.stopRequested())
                ::poll(&fd, 1, -1);
            polled = true;
        });
        StoppableThread sleeper("sleeper", [&](StoppableThread::Control& control) {
            // An hour: only the stop request can end this within the test.
            slept = !control.waitFor(3600);
        });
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
    thread.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.empty(); }, 5000));
    EXPECT_EQ(reported, "stream lost");
    EXPECT_TRUE(onMain);
}

TEST(StoppableThread, AFailureAfterItsOwnerIsGoneIsDropped)
{
    bool reported = false;
    auto owner = std::make_unique<QObject>();
    StoppableThread thread(
        "failing", [](StoppableThread::Control&) { throw 42; },
        [&](const std::string&) { reported = true; }, owner.get());
    thread.join();
    owner.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
}
