// The sound check against the test desktop's sound server, a dead one and fake probes.

#include "PulseServerOverride.h"

#include "Platform/Audio/SoundCheck.h"
#include "Platform/Runtime/Clock.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace zevrin {
namespace {

std::optional<bool> ask(SoundCheck& check, int timeoutMs = 3000)
{
    std::optional<bool> answer;
    QObject context;
    check.works(&context, [&](bool ok) { answer = ok; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, timeoutMs))
        return std::nullopt;
    return answer;
}

// A probe that throws on its detached thread must not end the program: it reads as false.
TEST(SoundCheck, AProbeThatThrowsReadsAsFalse)
{
    ManualClock clock;
    SoundCheck check(clock, []() -> bool { throw std::runtime_error("no sound library"); });
    EXPECT_EQ(ask(check), std::optional<bool>(false));
}

TEST(SoundCheck, TheTestDesktopsNullSinkAnswers)
{
    ManualClock clock;
    SoundCheck check(clock, &SoundCheck::pulseAudioProbe);
    EXPECT_EQ(ask(check), std::optional<bool>(true));
}

TEST(SoundCheck, WithoutASoundServerTheAnswerIsFalseWithinASecond)
{
    PulseServerOverride dead("unix:/nonexistent/zevrin-dead-pulse-socket");
    ManualClock clock;
    SoundCheck check(clock, &SoundCheck::pulseAudioProbe);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ask(check), std::optional<bool>(false));
    EXPECT_LT(timer.elapsed(), 1100);
}

TEST(SoundCheck, AProbeThatHangsReadsAsFalseAfterTheWait)
{
    ManualClock clock;
    // The probe outlives the test on its detached thread; it touches nothing of the test.
    SoundCheck check(clock, [] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return true;
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ask(check), std::optional<bool>(false));
    // The answer came from the wait running out, not from the probe finishing: later than the
    // wait, and before the probe's three seconds were up however loaded the machine is.
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_LT(timer.elapsed(), 2900);
}

TEST(SoundCheck, AnswersAreCachedForThirtySeconds)
{
    for (const bool result : {true, false}) {
        SCOPED_TRACE(result);
        ManualClock clock;
        auto probes = std::make_shared<std::atomic<int>>(0);
        SoundCheck check(clock, [probes, result] {
            ++*probes;
            return result;
        });
        EXPECT_EQ(ask(check), std::optional<bool>(result));
        EXPECT_EQ(probes->load(), 1);
        clock.advance(29.9);
        EXPECT_EQ(ask(check), std::optional<bool>(result));
        EXPECT_EQ(probes->load(), 1);
        clock.advance(0.1);
        EXPECT_EQ(ask(check), std::optional<bool>(result));
        EXPECT_EQ(probes->load(), 2);
    }
}

TEST(SoundCheck, AnAnswerForAReceiverThatIsGoneIsDropped)
{
    ManualClock clock;
    SoundCheck check(clock, [] { return true; });
    bool called = false;
    {
        QObject context;
        check.works(&context, [&](bool) { called = true; });
    }
    QTest::qWait(100);
    EXPECT_FALSE(called);
    // The finished check still fills the cache.
    EXPECT_EQ(ask(check, 10), std::optional<bool>(true));
}

} // namespace
} // namespace zevrin
