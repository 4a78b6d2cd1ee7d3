// The preview player's sound clock on the test desktop's sound server (a null sink).

#include "Platform/Audio/PulseAudioSink.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/PreviewPlayer.h"

#include "../media/FixtureWriter.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace zevrin {
namespace {

QString soundMovie(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("sound.mp4");
    test::FixtureMovie movie;
    movie.video = test::FixtureVideo{};
    movie.video->seconds = 12;
    movie.video->paint = [](std::uint8_t* luma, int stride, int index) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                luma[y * stride + x] = static_cast<std::uint8_t>((x + y + index) & 0xff);
    };
    test::FixtureSound sound;
    sound.seconds = 12;
    movie.sounds = {sound};
    test::writeFixtureMovie(path.toStdString(), movie);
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
        Clock::system());
    player.setRate(2);
    player.play();
    // The null sink reports its (long) latency: the clock starts once the first sound is heard.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() > 0.2; }, 5000));
    EXPECT_GT(opened->load(), 0);
    QElapsedTimer host;
    host.start();
    const double t0 = player.currentTime();
    QTest::qWait(2000);
    const double t1 = player.currentTime();
    const double rate = (t1 - t0) / (static_cast<double>(host.nsecsElapsed()) / 1e9);
    // The sound server of a busy machine (the whole suite runs at once) lets the null sink's
    // clock fall behind: 1.7 was seen at a load of three per core. The bounds lie halfway (on a
    // log scale) to rates one and four, which are the faults this looks for.
    EXPECT_GT(rate, 1.42);
    EXPECT_LT(rate, 2.83);
    player.pause();
}

} // namespace
} // namespace zevrin
