// Record streams against the test desktop's sound server: a tone played into the default sink
// comes back through its monitor on the monotonic clock, a device that goes away is reported,
// and a missing server or device fails to open.

#include "PulseServerOverride.h"
#include "audio/PulseTestServer.h"
#include "support/CallLog.h"

#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/PulsePlayback.h"
#include "Platform/Runtime/Clock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace zevrin {
namespace {

// What a capture handed over, gathered from the stream's thread.
struct CaptureLog
{
    CallLog<MediaSample> runs;
    CallLog<std::string> failures;

    double heardSeconds() const
    {
        double total = 0;
        for (const MediaSample& run : runs.values())
            total += run.pcm().durationSeconds();
        return total;
    }
};

// Runs are back to back: each starts where the one before ended (within a millisecond) or later.
void expectMonotonicRuns(const std::vector<MediaSample>& runs)
{
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_GT(runs[i].presentationTime(), runs[i - 1].presentationTime()) << i;
        EXPECT_GE(runs[i].presentationTime(), runs[i - 1].endTime() - 0.001) << i;
    }
}

// The strength of `hz` in the left channel of a float stereo run (Goertzel), about the sine's
// amplitude for a steady sine.
double toneStrength(const AudioPcm& pcm, double hz)
{
    const auto* values = reinterpret_cast<const float*>(pcm.data());
    const std::int64_t frames = pcm.frameCount();
    const double w = 2 * std::numbers::pi * hz / pcm.sampleRate;
    double s1 = 0, s2 = 0;
    for (std::int64_t i = 0; i < frames; ++i) {
        const double s = double(values[i * pcm.channels]) + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return frames > 0 ? 2 * std::sqrt(std::max(0.0, power)) / double(frames) : 0;
}

TEST(PulseCapture, ATonePlayedIntoTheDefaultSinkArrivesThroughItsMonitorOnTheMonotonicClock)
{
    CaptureLog log;
    std::string error;
    const double openedAt = Clock::system().now();
    auto capture = PulseCapture::open(PulseCapture::Source::systemSound, "", log.runs.recorder(),
                                      log.failures.recorder(), 2.0, &error);
    ASSERT_TRUE(capture) << error;
    PulsePlayback::Format format;
    auto playback = PulsePlayback::open(format, "tone", PulsePlayback::Volume::normal, 0.1,
                                        PulsePlayback::Start::atOnce, 2.0, &error);
    ASSERT_TRUE(playback) << error;
    std::vector<float> tone(std::size_t(format.rate) * 2);
    for (std::size_t i = 0; i < tone.size() / 2; ++i) {
        const auto value =
            float(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / format.rate));
        tone[2 * i] = tone[2 * i + 1] = value;
    }
    // Written as the server takes it, so the tone plays for its whole second.
    std::size_t written = 0;
    const std::size_t toneBytes = tone.size() * sizeof(float);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::size_t room = std::min(playback->writableBytes(), toneBytes - written);
            if (room > 0 && playback->write(reinterpret_cast<const char*>(tone.data()) + written,
                                            room - room % 8))
                written += room - room % 8;
            return written >= toneBytes;
        },
        5000));
    playback->trigger();
    // Until the tone itself has come back: a sound server serving the whole suite at once may
    // render it well after the capture has heard a second and a half of silence.
    const auto strongestHeard = [&] {
        double strongest = 0;
        for (const MediaSample& run : log.runs.values())
            if (run.pcm().frameCount() >= 480)
                strongest = std::max(strongest, toneStrength(run.pcm(), 1000.0));
        return strongest;
    };
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return log.heardSeconds() > 1.5 && strongestHeard() > 0.3; }, 10000));
    capture.reset();
    const double checkedAt = Clock::system().now();

    const auto runs = log.runs.values();
    ASSERT_FALSE(runs.empty());
    EXPECT_TRUE(log.failures.values().empty());
    expectMonotonicRuns(runs);
    // Heard after the stream opened, and none of it later than now: a monitor's samples are
    // stamped when the sink renders them, which may run a fragment or two ahead of the clock.
    EXPECT_GT(runs.front().presentationTime(), openedAt - 0.05);
    EXPECT_LE(runs.back().endTime(), checkedAt + 0.05);
    EXPECT_GT(runs.back().endTime(), checkedAt - 0.3);

    for (const MediaSample& run : runs) {
        EXPECT_EQ(run.pcm().format, PcmFormat::float32);
        EXPECT_EQ(run.pcm().sampleRate, 48000);
        EXPECT_EQ(run.pcm().channels, 2);
    }
    EXPECT_GT(strongestHeard(), 0.3);
}

// When the first frame louder than `level` (left channel) was heard, by the runs' own times.
std::optional<double> onsetOf(const std::vector<MediaSample>& runs, float level)
{
    for (const MediaSample& run : runs) {
        const auto* values = reinterpret_cast<const float*>(run.pcm().data());
        for (std::int64_t i = 0; i < run.pcm().frameCount(); ++i)
            if (std::fabs(values[i * run.pcm().channels]) > level)
                return run.presentationTime() + double(i) / run.pcm().sampleRate;
    }
    return std::nullopt;
}

// One sound heard by two streams on the same source, opened at different moments (as the
// microphone opens after the system sound): both stamp it at the same time, round after round.
// The first stamp of a stream, now less its latency, is what puts two streams on one time line.
// (A source remapped from a sink's monitor, as the test desktop's microphone is, is another
// matter: the server times a monitor by when the sink will play a sound, and a remapped source
// by when it was handed on, so the two differ by the sink's latency, which changes with each
// run of the server.)
TEST(PulseCapture, OneSoundHeardByTwoStreamsHasOneTime)
{
    std::string error;
    auto server = PulseTestServer::connect(&error);
    ASSERT_TRUE(server) << error;
    const auto sink = server->loadModule("module-null-sink", "sink_name=zevrin_same_sink");
    ASSERT_TRUE(sink);
    std::vector<double> offsets;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        CaptureLog firstLog, secondLog;
        auto first =
            PulseCapture::open(PulseCapture::Source::microphone, "zevrin_same_sink.monitor",
                               firstLog.runs.recorder(), firstLog.failures.recorder(), 2.0, &error);
        ASSERT_TRUE(first) << error;
        // The second stream a while later, by a different amount each round.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return firstLog.heardSeconds() > 0.05 + 0.037 * round; }, 5000));
        auto second = PulseCapture::open(PulseCapture::Source::microphone,
                                         "zevrin_same_sink.monitor", secondLog.runs.recorder(),
                                         secondLog.failures.recorder(), 2.0, &error);
        ASSERT_TRUE(second) << error;
        ASSERT_TRUE(QTest::qWaitFor([&] { return secondLog.heardSeconds() > 0.3; }, 5000));
        const auto tone = server->playTone("zevrin_same_sink", 700, 0.3, 0.5);
        ASSERT_TRUE(tone->started());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return onsetOf(firstLog.runs.values(), 0.1f) &&
                       onsetOf(secondLog.runs.values(), 0.1f);
            },
            5000));
        offsets.push_back(*onsetOf(secondLog.runs.values(), 0.1f) -
                          *onsetOf(firstLog.runs.values(), 0.1f));
    }
    server->unloadModule(*sink);
    // Within about one of the server's runs (20 ms).
    for (const double offset : offsets)
        EXPECT_LT(std::fabs(offset), 0.025) << offset;
}

TEST(PulseCapture, TheDefaultMicrophoneDeliversRunsBackToBack)
{
    CaptureLog log;
    std::string error;
    auto capture = PulseCapture::open(PulseCapture::Source::microphone, "", log.runs.recorder(),
                                      log.failures.recorder(), 2.0, &error);
    ASSERT_TRUE(capture) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.heardSeconds() > 0.3; }, 5000));
    capture.reset();
    const auto count = log.runs.values().size();
    expectMonotonicRuns(log.runs.values());
    // Nothing arrives once the capture is gone, while the server goes on handing the same
    // microphone's sound to a stream that is still there.
    CaptureLog later;
    auto still = PulseCapture::open(PulseCapture::Source::microphone, "", later.runs.recorder(),
                                    later.failures.recorder(), 2.0, &error);
    ASSERT_TRUE(still) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.heardSeconds() > 0.1; }, 5000));
    EXPECT_EQ(log.runs.values().size(), count);
}

TEST(PulseCapture, AMicrophoneThatGoesAwayIsReportedOnce)
{
    std::string error;
    auto server = PulseTestServer::connect(&error);
    ASSERT_TRUE(server) << error;
    // A source of its own, not a sink: a new sink would be one more place for the sound of the
    // tests running beside this one to go.
    const auto module = server->loadModule("module-null-source", "source_name=zevrin_capture_gone");
    ASSERT_TRUE(module);
    CaptureLog log;
    auto capture = PulseCapture::open(PulseCapture::Source::microphone, "zevrin_capture_gone",
                                      log.runs.recorder(), log.failures.recorder(), 2.0, &error);
    if (!capture)
        server->unloadModule(*module);
    ASSERT_TRUE(capture) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.runs.values().empty(); }, 5000));
    ASSERT_TRUE(server->unloadModule(*module));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.failures.values().empty(); }, 5000));
    // With its thread joined the capture can say nothing more.
    capture.reset();
    EXPECT_EQ(log.failures.values().size(), 1u);
    EXPECT_FALSE(log.failures.values().front().empty());
}

TEST(PulseCapture, AMissingDeviceOrServerFailsToOpenWithAReason)
{
    {
        CaptureLog log;
        std::string error;
        EXPECT_FALSE(PulseCapture::open(PulseCapture::Source::microphone, "zevrin_no_such_source",
                                        log.runs.recorder(), log.failures.recorder(), 2.0, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(log.failures.values().empty());
    }
    {
        PulseServerOverride dead("unix:/nonexistent/zevrin-dead-pulse-socket");
        CaptureLog log;
        std::string error;
        EXPECT_FALSE(PulseCapture::open(PulseCapture::Source::systemSound, "", log.runs.recorder(),
                                        log.failures.recorder(), 1.0, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(log.failures.values().empty());
    }
}

} // namespace
} // namespace zevrin
