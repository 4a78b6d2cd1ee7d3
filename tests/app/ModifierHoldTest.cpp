#include "Input/Hotkeys.h"
#include "Platform/Runtime/Dispatch.h"

#include <QApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zevrin {
namespace {

constexpr std::uint16_t control = X11::Modifier::control;
constexpr std::uint16_t alt = X11::Modifier::alt;
constexpr std::uint16_t shift = X11::Modifier::shift;
constexpr std::uint16_t capsLock = X11::Modifier::capsLock;
constexpr std::uint8_t keyD = 40;

class ModifierHoldFixture : public ::testing::Test
{
protected:
    ModifierHoldFixture() : hold([this] { return now; }, ModifierHold::MainCalls::inPlace)
    {
        hold.onBegin = [this] { ++begins; };
        hold.onEnd = [this] { ++ends; };
    }

    // Polls at 30 Hz for `seconds` with the same input.
    void holdFor(double seconds, const HoldInput& input)
    {
        for (double t = 0; t < seconds; t += ModifierHold::pollSeconds) {
            hold.tick(input);
            now += ModifierHold::pollSeconds;
        }
        hold.tick(input);
    }

    double now = 100;
    int begins = 0;
    int ends = 0;
    ModifierHold hold;
};

} // namespace
} // namespace zevrin

using ModifierHold = zevrin::ModifierHoldFixture;
using zevrin::HoldInput;

TEST_F(ModifierHold, CtrlAltHeldAloneBeginsAfterTheDelayAndEndsOnceOnRelease)
{
    holdFor(0.3, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 0);
    holdFor(0.1, {zevrin::control | zevrin::alt | zevrin::capsLock, {}, false});
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(hold.isActive());
    holdFor(0.2, {zevrin::control, {}, false});
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(hold.isActive());
}

TEST_F(ModifierHold, APressedLetterCancelsUntilRelease)
{
    holdFor(0.1, {zevrin::control | zevrin::alt, {}, false});
    holdFor(0.05, {zevrin::control | zevrin::alt, {zevrin::keyD}, false});
    holdFor(1.0, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 0);
    // Released and held again: a new hold.
    holdFor(0.1, {0, {}, false});
    holdFor(0.4, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 1);
}

TEST_F(ModifierHold, AKeyAlreadyDownAtTheStartDoesNotCancel)
{
    holdFor(0.5, {zevrin::control | zevrin::alt, {zevrin::keyD}, false});
    EXPECT_EQ(begins, 1);
}

TEST_F(ModifierHold, AMouseButtonPausesAndRestartsTheWait)
{
    holdFor(0.3, {zevrin::control | zevrin::alt, {}, false});
    holdFor(0.5, {zevrin::control | zevrin::alt, {}, true});
    EXPECT_EQ(begins, 0);
    holdFor(0.3, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 0);
    holdFor(0.1, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 1);
}

TEST_F(ModifierHold, ShiftJoiningEndsTheHoldAndCanBeginFalseCancels)
{
    holdFor(0.4, {zevrin::control | zevrin::alt, {}, false});
    ASSERT_EQ(begins, 1);
    hold.tick({zevrin::control | zevrin::alt | zevrin::shift, {}, false});
    EXPECT_EQ(ends, 1);

    hold.canBegin = [] { return false; };
    holdFor(1.0, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 1);
}

// The hold as it runs in the application: polled on another thread, its calls delivered to the
// main thread. The poll here is a plain thread that ticks with whatever the test holds down.
namespace {

bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        QTest::qWait(5);
    return done();
}

class ModifierHoldThreads : public ::testing::Test
{
protected:
    ModifierHoldThreads() : hold([this] { return now.load(); })
    {
        hold.canBegin = [this] {
            canBeginOnMain = canBeginOnMain && QThread::currentThread() == qApp->thread();
            return allowed.load();
        };
        hold.onBegin = [this] {
            onMain = onMain && QThread::currentThread() == qApp->thread();
            ++begins;
        };
        hold.onEnd = [this] {
            onMain = onMain && QThread::currentThread() == qApp->thread();
            ++ends;
        };
        poll = std::thread([this] {
            while (!finished) {
                hold.tick({modifiers.load(), {}, false});
                ++ticks;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~ModifierHoldThreads() override { stopPolling(); }

    void stopPolling()
    {
        finished = true;
        if (poll.joinable())
            poll.join();
    }

    // Returns once a whole tick has seen what the test set before the call (a tick that had
    // begun already may have read the old input, so two must end) and the main thread has run
    // whatever those ticks handed to it. A loaded machine may hold the poll back for any time;
    // a fixed wait would let it miss the input.
    [[nodiscard]] bool settle()
    {
        const std::uint64_t from = ticks.load();
        return waitFor([&] { return ticks.load() >= from + 2; }) && mainRoundTrip();
    }
    // Returns once the main thread has run everything queued to it before the call.
    [[nodiscard]] static bool mainRoundTrip()
    {
        bool reached = false;
        zevrin::Dispatch::main(nullptr, [&reached] { reached = true; });
        return waitFor([&] { return reached; });
    }

    std::atomic<double> now = 100;
    std::atomic<std::uint16_t> modifiers = 0;
    std::atomic<bool> allowed = true;
    std::atomic<bool> finished = false;
    std::atomic<std::uint64_t> ticks = 0;
    bool onMain = true;
    bool canBeginOnMain = true;
    int begins = 0;
    int ends = 0;
    zevrin::ModifierHold hold;
    std::thread poll;
};

} // namespace

TEST_F(ModifierHoldThreads, CallsArriveOnTheMainThreadInOrder)
{
    modifiers = zevrin::control | zevrin::alt;
    ASSERT_TRUE(settle());
    now = 100.5;
    ASSERT_TRUE(waitFor([&] { return begins == 1; }));
    EXPECT_TRUE(hold.isActive());
    modifiers = 0;
    ASSERT_TRUE(waitFor([&] { return ends == 1; }));
    EXPECT_FALSE(hold.isActive());
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(canBeginOnMain);
    EXPECT_EQ(begins, 1);
}

TEST_F(ModifierHoldThreads, CancelFromTheMainThreadKeepsTheHoldFromBeginning)
{
    modifiers = zevrin::control | zevrin::alt;
    ASSERT_TRUE(settle());
    hold.cancel();
    EXPECT_TRUE(hold.cancelled());
    now = 101;
    ASSERT_TRUE(settle());
    EXPECT_EQ(begins, 0);
    // Let go and held again: a new hold that begins.
    modifiers = 0;
    ASSERT_TRUE(settle());
    EXPECT_FALSE(hold.cancelled());
    modifiers = zevrin::control | zevrin::alt;
    ASSERT_TRUE(settle());
    now = 102;
    ASSERT_TRUE(waitFor([&] { return begins == 1; }));
}

TEST_F(ModifierHoldThreads, CanBeginFalseOnTheMainThreadCancelsThatHold)
{
    allowed = false;
    modifiers = zevrin::control | zevrin::alt;
    ASSERT_TRUE(settle());
    now = 101;
    ASSERT_TRUE(waitFor([&] { return hold.cancelled(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(begins, 0);
    EXPECT_TRUE(canBeginOnMain);
}

TEST_F(ModifierHoldThreads, StopEndsAnActiveHoldOnceAndDropsWhatWasQueued)
{
    modifiers = zevrin::control | zevrin::alt;
    ASSERT_TRUE(settle());
    now = 101;
    ASSERT_TRUE(waitFor([&] { return begins == 1; }));
    stopPolling();
    // The poll's last word (Ctrl+Alt let go) is queued but not yet delivered.
    modifiers = 0;
    hold.tick({0, {}, false});
    hold.stop();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(hold.isActive());
    ASSERT_TRUE(mainRoundTrip());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(begins, 1);
}
