/*
 * Drives MediaWriter through whole recordings and checks both its return values and the files it
 * leaves behind, which are probed and decoded again instead of trusting the writer's own report.
 * The calls run in a fixed order: add the inputs, start writing, start a session at a time, append
 * samples, then finish or cancel. Some tests follow a normal recording to a playable file, while
 * others provoke refusals, cancellation and system write errors. The last test needs no writer
 * object: it builds byte strings shaped like movie boxes and checks how a broken-off file is
 * shortened.
 */
#include "MediaProbe.h"
#include "TestMovie.h"

#include "Platform/Media/MediaWriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <numbers>
#include <random>
#include <sys/resource.h>

namespace zevrin {
namespace {

using test::probeMovie;

std::filesystem::path file(const char* name)
{
    // One folder serves the whole test process and is removed when it exits, so tests that reuse a
    // name also reuse the file.
    static QTemporaryDir dir;
    return std::filesystem::path(dir.path().toStdString()) / name;
}

// Checking for one tone and against the other shows that the tracks were neither mixed together
// nor swapped.
void expectTones(const std::filesystem::path& path, int stream, double present, double absent)
{
    int rate = 0;
    const auto sound = test::decodeAudioMono(path, stream, &rate);
    EXPECT_EQ(rate, 48000);
    EXPECT_NEAR(double(sound.size()) / rate, test::movieSeconds, 0.05);
    EXPECT_GT(test::tonePower(sound, rate, present), 0.8) << "stream " << stream;
    EXPECT_LT(test::tonePower(sound, rate, absent), 0.01) << "stream " << stream;
}

TEST(MediaWriter, WritesH264HighWithTwoAacTracksToMpeg4)
{
    const auto path = file("movie.mp4");
    test::writeTestMovie(path);
    const auto movie = probeMovie(path);
    ASSERT_EQ(movie.streams.size(), 3u);
    const auto& v = movie.streams[0];
    EXPECT_EQ(v.codec, "h264");
    EXPECT_EQ(v.profile, "High");
    EXPECT_EQ(v.pixelFormat, "yuv420p");
    EXPECT_TRUE(v.bt709);
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 240);
    EXPECT_FALSE(v.hasDisplayMatrix);
    EXPECT_NEAR(v.durationSeconds, test::movieSeconds, 1.0 / 30);
    // Each stored packet must yield a picture, so a frame that is written but can't be decoded
    // fails here.
    EXPECT_EQ(movie.decodedVideoFrames, int(v.packets.size()));
    for (int i : {1, 2}) {
        EXPECT_EQ(movie.streams[std::size_t(i)].codec, "aac");
        EXPECT_EQ(movie.streams[std::size_t(i)].sampleRate, 48000);
        EXPECT_EQ(movie.streams[std::size_t(i)].channels, 2);
    }
    expectTones(path, 1, test::toneA, test::toneB);
    expectTones(path, 2, test::toneB, test::toneA);
}

TEST(MediaWriter, IndexIsAtTheFrontOfAnMpeg4File)
{
    const auto path = file("front.mp4");
    test::TestMovieOptions options;
    options.audioTracks = 0;
    options.seconds = 0.5;
    test::writeTestMovie(path, options);
    QFile f(QString::fromStdString(path.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(4096);
    // When "mdat" lies beyond the bytes read, 4096 stands in for its position. A missing "moov"
    // gives -1, which would pass this comparison, so the next check rules that out.
    EXPECT_LT(head.indexOf("moov"), head.indexOf("mdat") < 0 ? 4096 : head.indexOf("mdat"));
    EXPECT_GE(head.indexOf("moov"), 0);
}

TEST(MediaWriter, WritesHevcToQuickTimeWithTheDisplayMatrix)
{
    const auto path = file("movie.mov");
    test::TestMovieOptions options;
    options.fileType = MediaFileType::quickTimeMovie;
    options.codec = VideoCodec::hevc;
    options.transform = AffineTransform::rotation(std::numbers::pi / 2);
    test::writeTestMovie(path, options);
    const auto movie = probeMovie(path);
    ASSERT_EQ(movie.streams.size(), 3u);
    const auto& v = movie.streams[0];
    EXPECT_EQ(v.codec, "hevc");
    // The tag holds its first character in the lowest byte, so "hvc1" becomes 0x31637668.
    EXPECT_EQ(v.codecTag, std::uint32_t('h' | 'v' << 8 | 'c' << 16 | '1' << 24));
    EXPECT_EQ(v.pixelFormat, "yuv420p");
    EXPECT_TRUE(v.bt709);
    EXPECT_TRUE(v.hasDisplayMatrix);
    // Only the size of the quarter turn is compared, because its sign depends on the direction the
    // probe counts as positive.
    EXPECT_NEAR(std::abs(v.rotationDegrees), 90, 0.01);
    EXPECT_NEAR(v.durationSeconds, test::movieSeconds, 1.0 / 30);
    EXPECT_EQ(movie.streams[1].codec, "aac");
    EXPECT_EQ(movie.streams[2].codec, "aac");
}

TEST(MediaWriter, FullInputRefusesAndTheFileStillPlays)
{
    const auto path = file("full.mp4");
    MediaWriter writer(path, MediaFileType::mpeg4);
    VideoSettings vs;
    vs.width = 320;
    vs.height = 240;
    vs.averageBitRate = 1'000'000;
    vs.queueCapacity = 4;
    auto* video = writer.addVideoInput(vs);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(writer.startWriting());
    writer.startSession(0);

    // With the encoders held nothing leaves the queue, so its capacity alone decides the result:
    // frames 0 to 3 fit and frames 4 to 9 are refused.
    writer.holdEncoders(true);
    int accepted = 0;
    for (int i = 0; i < 10; ++i)
        accepted += video->append(MediaSample::video(test::testFrame(i), i / 30.0)) ? 1 : 0;
    EXPECT_EQ(accepted, 4);
    EXPECT_FALSE(video->isReadyForMoreMediaData());
    writer.holdEncoders(false);
    // Releasing the encoders doesn't empty the queue at once, so an append without this wait could
    // still find it full.
    ASSERT_TRUE(video->waitUntilReadyForMoreMediaData());
    EXPECT_TRUE(video->append(MediaSample::video(test::testFrame(10), 10 / 30.0)));
    ASSERT_TRUE(writer.finishWriting()) << writer.errorText();

    const auto movie = probeMovie(path);
    ASSERT_EQ(movie.streams.size(), 1u);
    // The four queued frames and frame 10 make five. The refused ones leave a gap in time but no
    // damage to the file.
    EXPECT_EQ(movie.decodedVideoFrames, 5);
}

TEST(MediaWriter, TimesMustIncreaseAndSamplesNeedASession)
{
    const auto path = file("times.mp4");
    MediaWriter writer(path, MediaFileType::mpeg4);
    VideoSettings vs;
    vs.width = 320;
    vs.height = 240;
    auto* video = writer.addVideoInput(vs);
    auto* audio = writer.addAudioInput({});
    ASSERT_TRUE(writer.startWriting());
    const auto frame = [](double t) { return MediaSample::video(test::testFrame(0), t); };
    // 960 values are 480 stereo frames, or 10 ms at 48000 Hz, so the buffer at 1.01 follows
    // directly on the one at 1.0.
    const std::vector<float> pcm(960, 0.0f);
    const auto sound = [&](double t) {
        return MediaSample::audio(AudioPcm::fromFloat(pcm, 48000, 2), t);
    };

    EXPECT_FALSE(video->append(frame(1.0))); // no session yet
    writer.startSession(1.0);
    EXPECT_TRUE(video->append(frame(1.0)));
    // An equal time is refused just like an earlier one, and neither refusal stops the later frame
    // at 1.1.
    EXPECT_FALSE(video->append(frame(1.0)));
    EXPECT_FALSE(video->append(frame(0.5)));
    EXPECT_TRUE(video->append(frame(1.1)));
    EXPECT_FALSE(video->append(sound(1.2))); // wrong kind
    // Accepted although the video is already at 1.1: each input keeps its own last time.
    EXPECT_TRUE(audio->append(sound(1.0)));
    EXPECT_FALSE(audio->append(sound(1.0)));
    EXPECT_TRUE(audio->append(sound(1.01)));
    ASSERT_TRUE(writer.finishWriting());
    EXPECT_FALSE(video->append(frame(2.0))); // finished
    EXPECT_EQ(writer.status(), MediaWriter::Status::completed);
}

TEST(MediaWriter, CancelledWriterLeavesNoFile)
{
    const auto path = file("cancel.mp4");
    {
        MediaWriter writer(path, MediaFileType::mpeg4);
        VideoSettings vs;
        vs.width = 320;
        vs.height = 240;
        auto* video = writer.addVideoInput(vs);
        ASSERT_TRUE(writer.startWriting());
        writer.startSession(0);
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(video->waitUntilReadyForMoreMediaData());
            video->append(MediaSample::video(test::testFrame(i), i / 30.0));
        }
        // Proves that the file was really there, so its absence after the cancel means it was
        // removed.
        EXPECT_TRUE(std::filesystem::exists(path));
        writer.cancelWriting();
        EXPECT_EQ(writer.status(), MediaWriter::Status::cancelled);
        EXPECT_FALSE(video->isReadyForMoreMediaData());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Dropping an unfinished writer is a cancel as well.
    {
        MediaWriter writer(path, MediaFileType::mpeg4);
        ASSERT_NE(writer.addAudioInput({}), nullptr);
        ASSERT_TRUE(writer.startWriting());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(MediaWriter, FailsWithTheSystemsTextWhenTheFileCannotBeMade)
{
    // The helper only builds a path and creates nothing, so the parent folder doesn't exist and
    // opening the file must fail.
    MediaWriter writer(file("missing-folder") / "x.mp4", MediaFileType::mpeg4);
    ASSERT_NE(writer.addAudioInput({}), nullptr);
    EXPECT_FALSE(writer.startWriting());
    EXPECT_EQ(writer.status(), MediaWriter::Status::failed);
    EXPECT_NE(writer.errorText().find("No such file or directory"), std::string::npos)
        << writer.errorText();
}

TEST(MediaWriter, FullDiskFailsWithTheSystemsTextAndRefusesMore)
{
    VideoSettings vs;
    vs.width = 320;
    vs.height = 240;
    vs.averageBitRate = 4'000'000;
    {
        // This Linux device can be opened, but writing to it reports a full disk, so the error
        // shows up as soon as starting writes its first bytes.
        MediaWriter writer("/dev/full", MediaFileType::mpeg4);
        ASSERT_NE(writer.addVideoInput(vs), nullptr);
        EXPECT_FALSE(writer.startWriting());
        EXPECT_NE(writer.errorText().find("No space left on device"), std::string::npos)
            << writer.errorText();
    }
    // Cleaning up after a failure must not delete the device itself.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));

    // A disk that fills up while frames are being written: the file may grow to 64 KiB only.
    const auto path = file("fills-up.mp4");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error the writer can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops. The hard limit stays, so the old value can be restored without
    // special rights.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    MediaWriter writer(path, MediaFileType::mpeg4);
    auto* video = writer.addVideoInput(vs);
    ASSERT_TRUE(writer.startWriting()) << writer.errorText();
    writer.startSession(0);
    // Noise does not compress, so the limit is reached within a few frames.
    std::mt19937 random(1);
    QImage noise(320, 240, QImage::Format_RGB32);
    int accepted = 0;
    for (int i = 0; i < 300 && video->waitUntilReadyForMoreMediaData(); ++i) {
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = std::uint32_t(random());
        }
        // The deep copy gives the queued sample its own pixels, apart from the image that the next
        // round fills again.
        accepted += video->append(MediaSample::video(noise.copy(), i / 30.0)) ? 1 : 0;
    }
    const bool finished = writer.finishWriting();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_LT(accepted, 300);
    EXPECT_FALSE(finished);
    EXPECT_EQ(writer.status(), MediaWriter::Status::failed);
    EXPECT_NE(writer.errorText().find("File too large"), std::string::npos) << writer.errorText();
    EXPECT_FALSE(video->isReadyForMoreMediaData());
    // 100.0 is later than any frame offered before, so the refusal comes from the failed state and
    // not from the order of times.
    EXPECT_FALSE(video->append(MediaSample::video(test::testFrame(0), 100.0)));
}

TEST(MediaWriter, OnlyAFragmentedMovieIsCutBackToItsWholeFragments)
{
    // Boxes as sizes and types; the last fragment's media data is cut short.
    const auto box = [](const char* type, std::uint32_t size) {
        // A box starts with its whole size, header included, as four bytes with the highest first,
        // then four type characters. A size of 300 gives 0, 0, 1, 44. The rest stays zero, and the
        // size must be at least 8.
        std::string b(size, '\0');
        for (int i = 0; i < 4; ++i)
            b[static_cast<std::size_t>(i)] = static_cast<char>(size >> (24 - 8 * i));
        b.replace(4, 4, type);
        return b;
    };
    const std::string head = box("ftyp", 24) + box("moov", 100);
    const std::string whole = head + box("moof", 40) + box("mdat", 200);
    // The head is 124 bytes and the whole movie 364. In the first case 40 + 90 more bytes make
    // 494, which must shrink back to 364. Where the result is false, the expected length is the
    // original one: such a file stays as it was.
    const struct
    {
        const char* name;
        std::string bytes;
        bool playable;
        std::size_t left;
    } cases[] = {
        {"cut inside the second fragment", whole + box("moof", 40) + box("mdat", 300).substr(0, 90),
         true, whole.size()},
        {"complete", whole, true, whole.size()},
        {"header only", head + box("moof", 40), false, head.size() + 40},
        {"not a movie", std::string(500, 'x'), false, 500},
        {"a box larger than the file", head.substr(0, 24) + box("moov", 100).substr(0, 50), false,
         74},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = file("cut.mp4");
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the cut, and opening it anew drops the previous case's content.
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(MediaWriter::cutToWholeFragments(path), c.playable);
        EXPECT_EQ(std::filesystem::file_size(path), c.left);
    }
}

} // namespace
} // namespace zevrin
