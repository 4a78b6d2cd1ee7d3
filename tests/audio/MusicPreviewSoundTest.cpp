// The music preview on the test desktop's sound server (a null sink): the loop is heard and its
// position follows the stream's own clock.

#include "Editor/MusicPreview.h"
#include "Platform/Audio/PulseAudioSink.h"

#include "../media/FixtureWriter.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace zevrin {
namespace {

TEST(MusicPreview, PlaysItsLoopThroughTheSoundServer)
{
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("song.m4a"));
    test::FixtureMovie movie;
    movie.sounds.push_back({440, 0.3, 44100, 3, 0});
    test::writeFixtureMovie(song.toStdString(), movie);
    auto opened = std::make_shared<std::atomic<int>>(0);
    MusicPreview preview([opened] {
        auto sink = openPulseAudioSink();
        if (sink)
            ++*opened;
        return sink;
    });
    bool loaded = false;
    preview.onLoaded = [&] { loaded = true; };
    preview.load(song);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000));
    ASSERT_TRUE(preview.hasPlayer());
    EXPECT_NEAR(preview.duration(), 3, 0.002);
    // Asked for 4 s of output on the 3 s loop: it starts at 1 s and moves on with the sound.
    preview.play(4, 0.5);
    EXPECT_NEAR(preview.currentTime(), std::fmod(4, preview.duration()), 1e-6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.currentTime() > 1.3; }, 10000));
    EXPECT_EQ(opened->load(), 1);
    EXPECT_EQ(preview.seeks(), 1);
    preview.pause();
    EXPECT_FALSE(preview.playing());
}

} // namespace
} // namespace zevrin
