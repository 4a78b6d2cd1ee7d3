// What the probe reads from real movies, and how it refuses files that are not movies.

#include "Platform/Media/MediaProbe.h"
#include "Platform/Runtime/Dispatch.h"

#include "FixtureWriter.h"
#include "ReadFixtures.h"

#include "Platform/Media/FrameGrabber.h"
#include "Platform/Media/TrackDecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace zevrin {
namespace {

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. On
// failure the caller gets an empty MediaInfo, so its own checks fail without touching an empty
// optional.
MediaInfo readOrFail(const QString& path)
{
    const MediaProbe::Result result = MediaProbe::read(path);
    EXPECT_TRUE(result.info.has_value()) << result.error.toStdString();
    return result.info.value_or(MediaInfo{});
}

// Goes through load and a work queue, where the other tests call read directly, and checks both
// the facts and the thread on which the answer arrives.
TEST(MediaProbe, ReadsDurationTracksSizeRateAndSoundFormatOffTheMainThread)
{
    const QString path = ReadFixtures::indexed();
    std::optional<MediaProbe::Result> answer;
    // Starts false, so only the callback can make the later check pass.
    bool onMainThread = false;
    QObject context;
    Dispatch::WorkQueue queue;
    MediaProbe::load(queue, path, &context, [&](MediaProbe::Result result) {
        onMainThread = Dispatch::isMainThread();
        answer = std::move(result);
    });
    // The answer is delivered on the main thread, so the wait has to keep the event loop running;
    // simply blocking here would hold the callback back.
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

// The stored picture is 240 wide and 320 high, and a turn of 270 degrees swaps the two for
// display.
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
    // With the corner above, this fits x' = y and y' = 240 - x. The 240 is the shift that keeps
    // the turned picture in positive coordinates; a bare turn would put this point at (0, -240).
    EXPECT_EQ(video->displayMatrix.apply(Point{240, 0}), (Point{0, 0}));
}

// With no picture to measure, the duration has to come from the sound.
TEST(MediaProbe, ASoundOnlyFileHasNoVideoTrack)
{
    const MediaInfo info = readOrFail(ReadFixtures::audioOnly());
    EXPECT_EQ(info.firstVideo(), nullptr);
    EXPECT_EQ(info.tracksOf(TrackKind::audio).size(), 1U);
    EXPECT_NEAR(info.duration, 5.0, 0.05);
}

// Each of the eight paths must give an error text and no info. The playlist, the concat list and
// the concat: path all name a good movie, so a reader that followed them would succeed and fail
// the test.
TEST(MediaProbe, FilesThatAreNotReadableMoviesGiveAnError)
{
    QTemporaryDir dir;
    // A playlist would make the reader open other files (or the network): never followed.
    const QString playlist = dir.filePath("playlist.mp4");
    {
        // The inner scope closes the file, so its text is on disk before the probe reads it.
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
    // Opening for writing creates the file, and the temporary closes it at once with nothing in
    // it.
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

// Files that declare more than they hold. The probe answers at once with what can be played;
// nothing is decoded or allocated in proportion to what the file claims.
TEST(MediaProbe, HostileFilesAreBoundedAtTheProbe)
{
    QTemporaryDir dir;
    const auto file = [&](const char* name) {
        return std::filesystem::path(dir.filePath(name).toStdString());
    };
    // A 16000x16000 picture in a few hundred bytes (a decompression bomb).
    test::writePictureBomb(file("bomb.mov"), 16000, 16000, 3);
    // Sound that starts 10 minutes in (a valid movie) and 10^8 s in (a damaged one).
    const auto lateSound = [&](const char* name, double start) {
        test::FixtureMovie movie;
        movie.video = test::FixtureVideo{};
        // Rows lie stride bytes apart, which may be more than the width, so each is filled
        // separately with its 320 grey pixels.
        movie.video->paint = [](std::uint8_t* luma, int stride, int) {
            for (int y = 0; y < 240; ++y)
                std::fill_n(luma + y * stride, 320, std::uint8_t{128});
        };
        test::FixtureSound sound;
        sound.seconds = 0.5;
        sound.startSeconds = start;
        movie.sounds = {sound};
        test::writeFixtureMovie(file(name), movie);
    };
    lateSound("late.mov", 600);
    lateSound("far.mov", 1e8);

    const MediaProbe::Result bomb = MediaProbe::read(dir.filePath("bomb.mov"));
    // Either refusal will do: no info at all, or info without a video track.
    EXPECT_TRUE(!bomb.info || !bomb.info->firstVideo());
    // The decoder has to refuse the file by itself, since it can be opened without asking the
    // probe first.
    EXPECT_THROW(TrackDecoder(dir.filePath("bomb.mov"), 0), MediaReadError);
    // The probe offers no video track for this file, so one is built by hand to bring the file to
    // the grabber.
    MediaTrack bombTrack;
    bombTrack.path = dir.filePath("bomb.mov");
    bombTrack.duration = 0.1;
    MediaComposition bombMovie;
    bombMovie.insert(bombTrack);
    FrameGrabber grabber(bombMovie, {});
    std::optional<FrameGrabber::Image> grabbed;
    QObject context;
    grabber.generate({0.0}, &context, [&](const FrameGrabber::Image& image) { grabbed = image; });
    // The grabber reports failure through its callback, as a null picture with an error text, so
    // the test waits for an answer instead of an exception.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grabbed.has_value(); }, 10000));
    EXPECT_TRUE(grabbed->image.isNull());
    EXPECT_FALSE(grabbed->error.isEmpty());

    const MediaInfo late = readOrFail(dir.filePath("late.mov"));
    ASSERT_EQ(late.tracksOf(TrackKind::audio).size(), 1U);
    EXPECT_NEAR(late.tracksOf(TrackKind::audio)[0].start, 600, 0.1);
    // The sound starts at 600 s and lasts 0.5 s; the gap before it counts towards the length.
    EXPECT_NEAR(late.duration, 600.5, 0.1);

    const MediaInfo far = readOrFail(dir.filePath("far.mov"));
    // Sound placed 10^8 s in is dropped, and the length falls back to the picture's one second.
    EXPECT_TRUE(far.tracksOf(TrackKind::audio).empty());
    ASSERT_TRUE(far.firstVideo());
    EXPECT_NEAR(far.duration, 1.0, 0.1);
}

// The first argument gives the picture and the second the sound. Tracks of 3 s and 5 s make a
// composition of 5 s.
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
    // The first movie has a sound track of its own, but sound is taken only from the second, which
    // has none here.
    EXPECT_TRUE(longerPicture->tracksOf(TrackKind::audio).empty());
    // A clean copy without a picture cannot be joined.
    EXPECT_FALSE(MediaComposition::joined(sound, recording));
}

} // namespace
} // namespace zevrin
