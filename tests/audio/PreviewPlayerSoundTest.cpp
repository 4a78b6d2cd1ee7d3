// The preview player's sound clock on the test desktop's sound server (a null sink).

#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/PreviewPlayer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace zevrin {
namespace {

QString soundMovie(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("sound.mp4");
    QProcess ffmpeg;
    ffmpeg.start(
        "ffmpeg",
        {"-v",       "error",   "-nostdin", "-y",
         "-f",       "lavfi",   "-i",       "testsrc2=s=320x240:r=30:d=12",
         "-f",       "lavfi",   "-i",       "sine=frequency=440:sample_rate=48000:duration=12",
         "-c:v",     "libx264", "-preset",  "veryfast",
         "-pix_fmt", "yuv420p", "-c:a",     "aac",
         path});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
        << ffmpeg.readAllStandardError().toStdString();
    return path;
}

TEST(PreviewPlayer, AtRateTwoTheSoundClockOfANullSinkAdvancesTwoSecondsPerSecond)
{
    QTemporaryDir dir;
    const auto info = MediaProbe::read(soundMovie(dir)).info;
    ASSERT_TRUE(info);
    auto opened = std::make_shared<std::atomic<int>>(0);
    PreviewPlayer player(
        MediaComposition::of(*info),
        [opened] {
            auto sink = openPulseAudioSink();
            if (sink)
                ++*opened;
            return sink;
        },
        HostClock::system());
    player.setRate(2);
    player.play();
    // The null sink reports its (long) latency: the clock starts once the first sound is heard.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() > 0.2; }, 5000));
    EXPECT_GT(opened->load(), 0);
    QElapsedTimer host;
    host.start();
    const double t0 = player.currentTime();
    QTest::qWait(1000);
    const double t1 = player.currentTime();
    const double rate = (t1 - t0) / (static_cast<double>(host.nsecsElapsed()) / 1e9);
    EXPECT_NEAR(rate, 2.0, 0.1);
    player.pause();
}

} // namespace
} // namespace zevrin
