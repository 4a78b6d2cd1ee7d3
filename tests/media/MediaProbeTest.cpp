// What the probe reads from real movies, and how it refuses files that are not movies.

#include "Platform/Media/MediaProbe.h"
#include "Platform/Runtime/Dispatch.h"

#include "ReadFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zevrin {
namespace {

MediaInfo readOrFail(const QString& path)
{
    const MediaProbe::Result result = MediaProbe::read(path);
    EXPECT_TRUE(result.info.has_value()) << result.error.toStdString();
    return result.info.value_or(MediaInfo{});
}

TEST(MediaProbe, ReadsDurationTracksSizeRateAndSoundFormatOffTheMainThread)
{
    const QString path = ReadFixtures::indexed();
    std::optional<MediaProbe::Result> answer;
    bool onMainThread = false;
    QObject context;
    MediaProbe::load(path, &context, [&](MediaProbe::Result result) {
        onMainThread = Dispatch::isMainThread();
        answer = std::move(result);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_TRUE(onMainThread);
    ASSERT_TRUE(answer->info) << answer->error.toStdString();
    const MediaInfo& info = *answer->info;
    EXPECT_NEAR(info.duration, 4.0, 0.05);
    const MediaTrack* video = info.firstVideo();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->naturalSize, (Size{320, 240}));
    EXPECT_DOUBLE_EQ(video->nominalFrameRate, 30);
    EXPECT_EQ(video->rotationDegrees, 0);
    EXPECT_TRUE(video->displayMatrix.isIdentity());
    EXPECT_EQ(video->codec, "h264");
    const auto sound = info.tracksOf(TrackKind::audio);
    ASSERT_EQ(sound.size(), 1U);
    EXPECT_EQ(sound[0].audio, (AudioFormat{48000, 1, "fltp"}));
    EXPECT_NEAR(sound[0].end(), 4.0, 0.05);
}

TEST(MediaProbe, ADisplayMatrixTurnsTheStoredPictureUpright)
{
    const MediaInfo info = readOrFail(ReadFixtures::rotated());
    const MediaTrack* video = info.firstVideo();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->naturalSize, (Size{240, 320}));
    EXPECT_EQ(video->rotationDegrees, 270);
    EXPECT_EQ(video->displaySize(), (Size{320, 240}));
    // The stored top-left corner lands at the upright bottom-left.
    EXPECT_EQ(video->displayMatrix.apply(Point{0, 0}), (Point{0, 240}));
    EXPECT_EQ(video->displayMatrix.apply(Point{240, 0}), (Point{0, 0}));
}

TEST(MediaProbe, ASoundOnlyFileHasNoVideoTrack)
{
    const MediaInfo info = readOrFail(ReadFixtures::audioOnly());
    EXPECT_EQ(info.firstVideo(), nullptr);
    EXPECT_EQ(info.tracksOf(TrackKind::audio).size(), 1U);
    EXPECT_NEAR(info.duration, 5.0, 0.05);
}

TEST(MediaProbe, FilesThatAreNotReadableMoviesGiveAnError)
{
    QTemporaryDir dir;
    // A playlist would make the reader open other files (or the network): never followed.
    const QString playlist = dir.filePath("playlist.mp4");
    {
        QFile file(playlist);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n" + ReadFixtures::indexed() +
                    "\n#EXT-X-ENDLIST\n")
                       .toUtf8());
    }
    const QString concat = dir.filePath("list.mp4");
    {
        QFile file(concat);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("ffconcat version 1.0\nfile '" + ReadFixtures::indexed() + "'\n").toUtf8());
    }
    const QString empty = dir.filePath("empty.mp4");
    QFile(empty).open(QIODevice::WriteOnly);
    for (const QString& path : {ReadFixtures::truncated(), ReadFixtures::textAsMovie(), playlist,
                                concat, empty, dir.filePath("missing.mp4"), dir.path(),
                                QStringLiteral("concat:") + ReadFixtures::indexed()}) {
        SCOPED_TRACE(path.toStdString());
        const MediaProbe::Result result = MediaProbe::read(path);
        EXPECT_FALSE(result.info.has_value());
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST(MediaProbe, AJoinedCompositionLastsAsLongAsItsLongestTrack)
{
    const MediaInfo clean = readOrFail(ReadFixtures::videoOnly()); // 3 s of picture
    const MediaInfo sound = readOrFail(ReadFixtures::audioOnly()); // 5 s of sound
    const auto joined = MediaComposition::joined(clean, sound);
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->tracks().size(), 2U);
    EXPECT_EQ(joined->firstVideo()->path, clean.path);
    EXPECT_EQ(joined->tracksOf(TrackKind::audio).at(0).path, sound.path);
    EXPECT_NEAR(joined->duration(), 5.0, 0.05);
    // The other way round the picture is longer; nothing is trimmed to fit.
    const MediaInfo recording = readOrFail(ReadFixtures::indexed());
    const auto longerPicture =
        MediaComposition::joined(recording, readOrFail(ReadFixtures::videoOnly()));
    ASSERT_TRUE(longerPicture);
    EXPECT_NEAR(longerPicture->duration(), 4.0, 0.05);
    EXPECT_TRUE(longerPicture->tracksOf(TrackKind::audio).empty());
    // A clean copy without a picture cannot be joined.
    EXPECT_FALSE(MediaComposition::joined(sound, recording));
}

} // namespace
} // namespace zevrin
