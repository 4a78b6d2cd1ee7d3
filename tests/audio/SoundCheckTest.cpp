// The sound check against the test desktop's sound server, a dead one and fake probes.

#include "PulseServerOverride.h"

#include "Platform/Audio/SoundCheck.h"
#include "Platform/Runtime/Clock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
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

TEST(SoundCheck, WithoutASoundServerTheAnswerIsFalse)
{
    PulseServerOverride dead("unix:/nonexistent/zevrin-dead-pulse-socket");
    // The probe itself says so and returns, not only the check's wait running out.
    EXPECT_FALSE(SoundCheck::pulseAudioProbe());
    ManualClock clock;
    SoundCheck check(clock, &SoundCheck::pulseAudioProbe);
    EXPECT_EQ(ask(check), std::optional<bool>(false));
}

TEST(SoundCheck, AProbeThatHangsReadsAsFalseAfterTheWait)
{
    ManualClock clock;
    // The probe is held until the answer is in, so the answer can only come from the wait
    // running out. It then returns on its detached thread, touching nothing of the test.
    auto release = std::make_shared<std::promise<void>>();
    SoundCheck check(clock, [held = release->get_future().share()] {
        held.wait();
        return true;
    });
    EXPECT_EQ(ask(check), std::optional<bool>(false));
    release->set_value();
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
    auto probes = std::make_shared<std::atomic<int>>(0);
    SoundCheck check(clock, [probes] {
        ++*probes;
        return true;
    });
    bool called = false;
    {
        QObject context;
        check.works(&context, [&](bool) { called = true; });
    }
    // The finished check still fills the cache: once a later question is answered without a
    // probe of its own, the first answer has been handed out (or dropped) on the main thread.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int before = probes->load();
            return ask(check) == std::optional<bool>(true) && probes->load() == before;
        },
        5000));
    EXPECT_FALSE(called);
}

} // namespace
} // namespace zevrin
