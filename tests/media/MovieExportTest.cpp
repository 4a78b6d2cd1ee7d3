#include "FixtureWriter.h"
#include "MediaProbe.h"
#include "MoviePictures.h"

#include "Export/CaptionArt.h"
#include "Export/MovieExport.h"
#include "Export/PointerArt.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Runtime/ThreadAnnotations.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace zevrin {
namespace {

std::filesystem::path exportScratch()
{
    static QTemporaryDir dir;
    return std::filesystem::path(dir.path().toStdString());
}

constexpr double exportToneA = 440;  // first audio track
constexpr double exportToneB = 1000; // second audio track
constexpr double musicTone = 300;

// 3 s of a moving picture at 30 frames per second over two tones on two tracks.
const std::filesystem::path& threeSecondRecording()
{
    static const std::filesystem::path path = [] {
        const auto p = exportScratch() / "recording.mp4";
        test::FixtureVideo video;
        video.seconds = 3;
        video.paint = [](std::uint8_t* luma, int stride, int index) {
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x)
                    luma[y * stride + x] = std::uint8_t(((x + 4 * index) / 16) % 2 ? 200 : 40);
        };
        test::FixtureMovie movie;
        movie.video = video;
        movie.sounds = {test::FixtureSound{exportToneA, 0.2, 48000, 3, 0},
                        test::FixtureSound{exportToneB, 0.2, 44100, 3, 0}};
        test::writeFixtureMovie(p, movie);
        return p;
    }();
    return path;
}

// 0.8 s of a tone: loops almost three times under a 2.2 s edit.
const std::filesystem::path& shortMusic()
{
    static const std::filesystem::path path = [] {
        const auto p = exportScratch() / "music.m4a";
        test::FixtureMovie movie;
        movie.sounds = {test::FixtureSound{musicTone, 0.2, 48000, 0.8, 0}};
        test::writeFixtureMovie(p, movie);
        return p;
    }();
    return path;
}

// A caption over the lower half of the picture that remembers the times it was asked for.
class RecordingCaptions : public CaptionSource
{
public:
    std::optional<QImage> image(double t) const override
    {
        {
            MutexLock lock(lock_);
            asked_.push_back(t);
        }
        QImage caption(32, 24, QImage::Format_ARGB32_Premultiplied);
        caption.fill(Qt::transparent);
        for (int y = 12; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                caption.setPixel(x, y, qRgb(250, 20, 20));
        return caption;
    }
    std::vector<double> asked() const
    {
        MutexLock lock(lock_);
        std::vector<double> sorted = asked_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    mutable Mutex lock_;
    mutable std::vector<double> asked_ ZEVRIN_GUARDED_BY(lock_);
};

ExportRequest requestFor(double start, double end, const std::string& name)
{
    ExportRequest request;
    request.source = QString::fromStdString(threeSecondRecording().string());
    request.range = TrimRange(3);
    request.range.start = start;
    request.range.end = end;
    request.to = QString::fromStdString((exportScratch() / name).string());
    return request;
}

std::shared_ptr<ExportJob> runToEnd(const ExportRequest& request)
{
    std::shared_ptr<ExportJob> job = standardExporter()(request);
    if (!job)
        return nullptr;
    bool done = false;
    job->start([&] { done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
    return job;
}

std::vector<float> soundBetween(const std::filesystem::path& movie, int stream, double from,
                                double to, int* rate)
{
    const std::vector<float> all = test::decodeAudioMono(movie, stream, rate);
    const auto a = std::size_t(from * *rate);
    const auto b = std::min(all.size(), std::size_t(to * *rate));
    return a < b ? std::vector<float>(all.begin() + std::ptrdiff_t(a),
                                      all.begin() + std::ptrdiff_t(b))
                 : std::vector<float>();
}

// The strongest power within 3 % of `frequency`: a stretch keeps a tone's pitch, but its phase
// vocoder lets it wander by a few hertz, which a single-frequency probe would miss.
double bandPower(const std::vector<float>& samples, int rate, double frequency)
{
    double most = 0;
    for (double f = frequency * 0.97; f <= frequency * 1.03; f += 1)
        most = std::max(most, test::tonePower(samples, rate, f));
    return most;
}

TEST(MovieExport, EditedCutExportIsOnePlayableMovieWithOneMixedTrack)
{
    ExportRequest request = requestFor(0, 3, "edited.mp4");
    // 1 s plain, 1 s at speed 2, 0.2 s plain, 0.3 s cut out, 0.5 s plain: 2.2 s of output.
    request.speeds = {SpeedSegment{1, 2, 2}, SpeedSegment{2.2, 2.5, 0}};
    request.recipe.zoom = ZoomPlan({{0, 3, 1.5}}, nullptr, 3);
    request.recipe.blurs = {
        BlurSegment{0, 3, {BlurBox{0.1, 0.1, 0.2, 0.2}}},
        BlurSegment{0.5, 2.5, {BlurBox{0.6, 0.5, 0.3, 0.3}}, BlurSegment::Style::pixelate}};
    request.recipe.look = VideoLook(VideoLook::Background::ocean, 0.1, 0.04, false, true, false);
    const auto captions = std::make_shared<RecordingCaptions>();
    request.recipe.captions = captions;
    request.music = MusicMix{QString::fromStdString(shortMusic().string()), {{0, 1, 0.5, 1.0}}};

    const auto job = runToEnd(request);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->status(), SaveSession::Status::completed) << job->error()->toStdString();
    EXPECT_DOUBLE_EQ(job->progress(), 1);
    const auto out = exportScratch() / "edited.mp4";
    const test::ProbedMovie movie = test::probeMovie(out);
    ASSERT_EQ(movie.streams.size(), 2u);
    EXPECT_EQ(movie.streams[0].codec, "h264");
    EXPECT_EQ(movie.streams[1].codec, "aac");
    EXPECT_NEAR(movie.durationSeconds, 2.2, 0.05);
    EXPECT_EQ(movie.decodedVideoFrames, 66);
    ASSERT_GE(movie.videoFrameSeconds.size(), 2u);
    EXPECT_NEAR(movie.videoFrameSeconds[1] - movie.videoFrameSeconds[0], 1.0 / 30, 1e-3);

    // Every frame was made at its source time: none inside the cut, two source frames per
    // output frame in the fast clip.
    const std::vector<double> asked = captions->asked();
    EXPECT_EQ(asked.size(), 66u);
    EXPECT_TRUE(std::none_of(asked.begin(), asked.end(),
                             [](double t) { return t > 2.2 + 1e-6 && t < 2.5 - 1e-6; }));
    EXPECT_NEAR(asked[31] - asked[30], 2.0 / 30, 1e-6);

    // Both recorded tones and the music are in the one track; at speed 2 the tones keep their
    // pitch instead of rising an octave.
    int rate = 0;
    const auto fast = soundBetween(out, 1, 1.05, 1.45, &rate);
    for (double tone : {exportToneA, exportToneB}) {
        SCOPED_TRACE(tone);
        const double kept = bandPower(fast, rate, tone);
        EXPECT_GT(kept, 10 * bandPower(fast, rate, 2 * tone));
        EXPECT_GT(kept, 0.05);
    }
    const auto end = soundBetween(out, 1, 1.8, 2.15, &rate);
    EXPECT_GT(bandPower(end, rate, musicTone), 0.05); // looped past its 0.8 s
}

// Frame index bits painted as blocks along the top of a frame, over stripes that move every
// frame, so that B-frames really refer to their neighbours and a lost reference shows.
constexpr int indexBits = 8;
constexpr int indexBlock = 40; // pixels a side

void paintIndexedFrame(std::uint8_t* luma, int stride, int index)
{
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint8_t value = std::uint8_t(((x + 3 * y + 5 * index) / 12) % 2 ? 170 : 70);
            if (y < indexBlock)
                value = (index >> (x / indexBlock)) & 1 ? 235 : 16;
            luma[y * stride + x] = value;
        }
}

// The index a picture shows in its blocks (the mean of each block's centre).
int shownIndex(const QImage& picture)
{
    int index = 0;
    for (int bit = 0; bit < indexBits; ++bit) {
        int sum = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = bit * indexBlock + 10; x < bit * indexBlock + 30; ++x)
                sum += qGray(picture.pixel(x, y));
        if (sum / 400 > 128)
            index |= 1 << bit;
    }
    return index;
}

// 4 s at 30 frames per second, a key frame every second and three B-frames between the
// others, over a tone: a movie from a camera or another program, not one of ours.
const std::filesystem::path& bFrameMovie()
{
    static const std::filesystem::path path = [] {
        const auto p = exportScratch() / "b-frames.mp4";
        test::FixtureVideo video;
        video.seconds = 4;
        video.bFrames = 3;
        video.paint = paintIndexedFrame;
        test::FixtureMovie movie;
        movie.video = video;
        movie.sounds = {test::FixtureSound{exportToneA, 0.2, 48000, 4, 0}};
        test::writeFixtureMovie(p, movie);
        return p;
    }();
    return path;
}

struct DecodedFrame
{
    double t = 0;
    QImage picture;
};

// Every picture of the first video track as our own decoder gives it.
std::vector<DecodedFrame> decodedFrames(const std::filesystem::path& movie)
{
    TrackDecoder decoder(QString::fromStdString(movie.string()), 0);
    std::vector<DecodedFrame> frames;
    while (const AVFrame* frame = decoder.next())
        frames.push_back({decoder.secondsOf(frame), decoder.image(frame, QSize(), 0)});
    return frames;
}

int differentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            different += a.pixel(x, y) != b.pixel(x, y);
    return different;
}

// The video track of a movie as the container stores it: each packet's decoding time and the
// track's end, in seconds.
struct StoredTrack
{
    std::vector<double> decodingTimes;
    double end = 0;
};

StoredTrack storedVideo(const std::filesystem::path& movie)
{
    AVFormatContext* format = nullptr;
    StoredTrack track;
    if (avformat_open_input(&format, movie.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << movie;
        return track;
    }
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const AVStream* stream = format->streams[0];
        const double tb = av_q2d(stream->time_base);
        const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        track.end = double(start + stream->duration) * tb;
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == 0)
                track.decodingTimes.push_back(double(packet->dts) * tb);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return track;
}

TEST(MovieExport, AnEndOnlyTrimShowsExactlyTheFramesBeforeTheEnd)
{
    const std::vector<DecodedFrame> source = decodedFrames(bFrameMovie());
    ASSERT_EQ(source.size(), 120u);
    struct Case
    {
        const char* name;
        double end;
        int kept; // frames shown before the end
    };
    constexpr double frame = 1.0 / 30;
    const Case cases[] = {
        {"at a key frame", 2.0, 60},
        {"one frame after a key frame", 2.0 + frame, 61},
        {"one frame before a key frame", 2.0 - frame, 59},
        {"in the middle of a group", 2.5, 75},
        {"between two frames", 2.51, 76},
        {"one frame after the start", frame, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRequest request;
        request.source = QString::fromStdString(bFrameMovie().string());
        request.range = TrimRange(4);
        request.range.end = c.end;
        request.to = QString::fromStdString((exportScratch() / "end-only.mp4").string());
        std::filesystem::remove(exportScratch() / "end-only.mp4");
        const auto job = runToEnd(request);
        ASSERT_TRUE(job);
        ASSERT_EQ(std::static_pointer_cast<MovieExport>(job)->plan().path,
                  ExportPlan::Path::passthrough);
        ASSERT_EQ(job->status(), SaveSession::Status::completed) << job->error()->toStdString();

        const std::filesystem::path out = exportScratch() / "end-only.mp4";
        // Our decoder and a plain decoding loop, as a player runs it, show the same frames.
        const std::vector<DecodedFrame> copy = decodedFrames(out);
        const test::ProbedMovie probed = test::probeMovie(out);
        ASSERT_EQ(int(copy.size()), c.kept);
        EXPECT_EQ(probed.decodedVideoFrames, c.kept);
        for (std::size_t i = 0; i < copy.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_NEAR(copy[i].t, source[i].t, 1e-6);
            EXPECT_EQ(shownIndex(copy[i].picture), int(i));
            EXPECT_EQ(differentPixels(copy[i].picture, source[i].picture), 0);
        }
        // The last frame keeps its whole length, and the picture ends there.
        const StoredTrack stored = storedVideo(out);
        EXPECT_NEAR(stored.end, c.kept * frame, 1e-3);
    }
}

// Whole frames at the edges of every kind of edited copy: the first and the last frame last
// a frame of the source at least, and time only moves forward.
TEST(MovieExport, EditedCopiesHaveWholeFramesAndRisingTimes)
{
    constexpr double frame = 1.0 / 30;
    struct Case
    {
        const char* name;
        double start, end;
        std::vector<SpeedSegment> speeds;
        ExportPlan::Path path;
        // How far the movie may end from the edit's end: a re-encoded picture ends at the
        // frame boundary nearest it, a copied one keeps the whole last frame started before it.
        double slack;
    };
    // 0.3317 and 2.4683 lie 1.7 ms before and after a recorded frame starts.
    const Case cases[] = {
        {"one range between frames", 0.3317, 2.4683, {}, ExportPlan::Path::singleRange, frame / 2},
        {"one range just after frames",
         0.3350,
         2.4650,
         {},
         ExportPlan::Path::singleRange,
         frame / 2},
        {"a faster clip", 0.0, 2.4983, {SpeedSegment{1, 2, 2}}, ExportPlan::Path::cut, frame / 2},
        {"the end only", 0.0, 2.4683, {}, ExportPlan::Path::passthrough, frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRequest request = requestFor(c.start, c.end, "whole-frames.mp4");
        request.speeds = c.speeds;
        std::filesystem::remove(exportScratch() / "whole-frames.mp4");
        const auto job = runToEnd(request);
        ASSERT_TRUE(job);
        ASSERT_EQ(std::static_pointer_cast<MovieExport>(job)->plan().path, c.path);
        ASSERT_EQ(job->status(), SaveSession::Status::completed) << job->error()->toStdString();
        const std::filesystem::path out = exportScratch() / "whole-frames.mp4";

        const StoredTrack stored = storedVideo(out);
        ASSERT_GE(stored.decodingTimes.size(), 2u);
        for (std::size_t i = 1; i < stored.decodingTimes.size(); ++i)
            EXPECT_GT(stored.decodingTimes[i], stored.decodingTimes[i - 1]) << "packet " << i;
        const std::vector<DecodedFrame> frames = decodedFrames(out);
        ASSERT_GE(frames.size(), 2u);
        EXPECT_NEAR(frames.front().t, 0, 1e-6);
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_GE(frames[i].t - frames[i - 1].t, frame - 1e-3) << "frame " << i - 1;
        EXPECT_GE(stored.end - frames.back().t, frame - 1e-3) << "the last frame";
        const double length = TimeMap(c.start, c.end, c.speeds).duration();
        EXPECT_NEAR(stored.end, length, c.slack + 1e-3);
    }
}

TEST(MovieExport, SingleRangeReencodesAtTheSourceTimesAndMixesTheTracks)
{
    ExportRequest request = requestFor(0.3, 2.5, "range.mp4");
    request.recipe.blurs = {BlurSegment{0, 3, {BlurBox{0.1, 0.1, 0.4, 0.4}}}};
    const auto job = runToEnd(request);
    ASSERT_TRUE(job);
    EXPECT_EQ(std::static_pointer_cast<MovieExport>(job)->plan().path,
              ExportPlan::Path::singleRange);
    ASSERT_EQ(job->status(), SaveSession::Status::completed) << job->error()->toStdString();
    const auto out = exportScratch() / "range.mp4";
    const test::ProbedMovie movie = test::probeMovie(out);
    ASSERT_EQ(movie.streams.size(), 2u);
    EXPECT_NEAR(movie.durationSeconds, 2.2, 0.05);
    EXPECT_EQ(movie.decodedVideoFrames, 66);
    int rate = 0;
    const auto sound = soundBetween(out, 1, 0.2, 2.0, &rate);
    EXPECT_GT(test::tonePower(sound, rate, exportToneA), 0.05);
    EXPECT_GT(test::tonePower(sound, rate, exportToneB), 0.05);
}

TEST(MovieExport, PassthroughCopiesThePacketsByteForByte)
{
    const ExportRequest request = requestFor(0, 2, "copy.mp4");
    const auto job = runToEnd(request);
    ASSERT_TRUE(job);
    EXPECT_EQ(std::static_pointer_cast<MovieExport>(job)->plan().path,
              ExportPlan::Path::passthrough);
    ASSERT_EQ(job->status(), SaveSession::Status::completed) << job->error()->toStdString();
    const test::ProbedMovie source = test::probeMovie(threeSecondRecording());
    const test::ProbedMovie copy = test::probeMovie(exportScratch() / "copy.mp4");
    ASSERT_EQ(copy.streams.size(), source.streams.size());
    EXPECT_NEAR(copy.durationSeconds, 2, 0.05);
    EXPECT_EQ(copy.decodedVideoFrames, 60);
    const auto& from = source.streams[0].packets;
    const auto& to = copy.streams[0].packets;
    ASSERT_EQ(to.size(), 60u);
    for (std::size_t i = 0; i < to.size(); ++i)
        ASSERT_EQ(to[i], from[i]) << "packet " << i;
}

TEST(MovieExport, CancelStopsTheJobAndLeavesNoOutput)
{
    ExportRequest request = requestFor(0, 3, "cancelled.mp4");
    request.speeds = {SpeedSegment{1, 2, 2}};
    request.recipe.outSize = QSize(1280, 960);
    const std::shared_ptr<ExportJob> job = standardExporter()(request);
    ASSERT_TRUE(job);
    bool done = false;
    job->start([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return job->progress() > 0; }, 20000));
    job->cancel();
    // The frames already in the encoder's hands still finish: under ThreadSanitizer on a busy
    // machine that takes many seconds, so only the end is waited for here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
    EXPECT_EQ(job->status(), SaveSession::Status::cancelled);
    EXPECT_FALSE(job->error());
    EXPECT_FALSE(std::filesystem::exists(exportScratch() / "cancelled.mp4"));
    EXPECT_TRUE(std::filesystem::exists(threeSecondRecording()));
}

TEST(MovieExport, VanishedSourceFailsInWordsAndWritesNothing)
{
    const auto gone = exportScratch() / "gone.mp4";
    std::filesystem::copy_file(threeSecondRecording(), gone);
    ExportRequest request = requestFor(0, 3, "from-gone.mp4");
    request.source = QString::fromStdString(gone.string());
    request.speeds = {SpeedSegment{1, 2, 2}};
    const std::shared_ptr<ExportJob> job = standardExporter()(request);
    ASSERT_TRUE(job);
    std::filesystem::remove(gone);
    bool done = false;
    job->start([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_EQ(job->status(), SaveSession::Status::failed);
    ASSERT_TRUE(job->error());
    EXPECT_EQ(*job->error(), "The recording is no longer there.");
    EXPECT_FALSE(std::filesystem::exists(exportScratch() / "from-gone.mp4"));
}

TEST(MovieExport, WriteFailureStopsTheJobWithItsReasonAndKeepsTheSource)
{
    ExportRequest request = requestFor(0, 3, "too-large.mp4");
    request.speeds = {SpeedSegment{1, 2, 2}};
    const std::shared_ptr<ExportJob> job = standardExporter()(request); // reads before the limit
    ASSERT_TRUE(job);
    // Files may grow to 16 KiB only: writes beyond fail as on a full disk.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool done = false;
    job->start([&] { done = true; });
    const bool ended = QTest::qWaitFor([&] { return done; }, 20000);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_TRUE(ended);
    EXPECT_EQ(job->status(), SaveSession::Status::failed);
    ASSERT_TRUE(job->error());
    EXPECT_TRUE(job->error()->startsWith("The video couldn't be written ("))
        << job->error()->toStdString();
    EXPECT_TRUE(job->error()->contains("File too large")) << job->error()->toStdString();
    EXPECT_FALSE(std::filesystem::exists(exportScratch() / "too-large.mp4"));
    EXPECT_TRUE(std::filesystem::exists(threeSecondRecording()));
}

TEST(MovieExport, APointerKeptApartIsDrawnOnTheCopyWithoutItOverTheRecordingsSound)
{
    // The copy without the pointer: the recording's picture, no sound of its own.
    const auto clean = exportScratch() / "clean.mp4";
    test::FixtureMovie silent;
    silent.video = test::FixtureVideo{};
    silent.video->seconds = 3;
    silent.video->paint = [](std::uint8_t* luma, int stride, int) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                luma[y * stride + x] = 235;
    };
    test::writeFixtureMovie(clean, silent);
    // A 10-point red cursor with its hot spot at its corner, resting at (100, 60).
    QImage square(10, 10, QImage::Format_ARGB32);
    square.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    square.save(&buffer, "PNG");
    PointerTrack track;
    track.area = RecEvents::Area{320, 240};
    track.shapes = {
        PointerTrack::Shape{std::vector<std::uint8_t>(png.begin(), png.end()), 10, 10, 0, 0}};
    for (int i = 0; i <= 30; ++i)
        track.add(i / 10.0, 100, 60, 0);
    auto pointer = std::make_shared<PointerArt>(std::move(track));
    pointer->setSizeValue(2);
    pointer->setSmoothValue(false);

    ExportRequest request = requestFor(0.5, 2.5, "pointer.mp4");
    request.source = QString::fromStdString(clean.string());
    request.soundSource = QString::fromStdString(threeSecondRecording().string());
    request.recipe.pointer = pointer;
    const auto job = runToEnd(request);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->status(), SaveSession::Status::completed) << job->error()->toStdString();
    const auto out = exportScratch() / "pointer.mp4";
    const test::ProbedMovie movie = test::probeMovie(out);
    ASSERT_EQ(movie.streams.size(), 2u);
    int rate = 0;
    const auto sound = soundBetween(out, 1, 0.2, 1.8, &rate);
    EXPECT_GT(test::tonePower(sound, rate, exportToneA), 0.05);
    // Twice its recorded size: 20 pixels from the hot spot on, the light picture around it.
    const std::vector<QImage> pictures = test::moviePictures(out, 30);
    ASSERT_FALSE(pictures.empty());
    const QImage& picture = pictures.front();
    for (const QPoint p : {QPoint(103, 63), QPoint(116, 76)}) {
        SCOPED_TRACE(p.x());
        EXPECT_GT(qRed(picture.pixel(p)), 180);
        EXPECT_LT(qGreen(picture.pixel(p)), 90);
    }
    EXPECT_GT(qGreen(picture.pixel(130, 90)), 180);
}

// Caption art hands the export only its plate: it must still land where the whole caption
// would, stretched with the picture before the output size, and only while the caption lasts.
TEST(MovieExport, BurntCaptionPlateLandsWhereTheWholeCaptionWould)
{
    const QString text = QStringLiteral("Only the plate");
    ExportRequest request = requestFor(0.5, 2.5, "caption.mp4");
    request.recipe.captions = std::make_shared<CaptionArt::Burn>(
        std::vector<Caption>{{1.0, 2.0, text.toStdString()}}, QSize(320, 240));
    request.recipe.outSize = QSize(640, 480);
    const auto job = runToEnd(request);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->status(), SaveSession::Status::completed) << job->error()->toStdString();

    // Output frames 0 and 30 are source times 0.5 (no caption) and 1.5 (inside it).
    const std::vector<QImage> pictures = test::moviePictures(exportScratch() / "caption.mp4", 30);
    ASSERT_GE(pictures.size(), 2u);
    ASSERT_EQ(pictures[0].size(), QSize(640, 480));
    const std::optional<CaptionArt::Layout> laid = CaptionArt::layout(
        text, {640, 480}, CaptionArt::baseFont(), QImage(1, 1, QImage::Format_RGB32));
    ASSERT_TRUE(laid);
    // The plate's top padding, clear of the type and the rounded corners.
    const QRect band = laid->box.toAlignedRect()
                           .adjusted(int(laid->fontSize), 2, -int(laid->fontSize), 0)
                           .intersected(QRect(0, 0, 640, int(laid->box.top() + laid->padY) - 1));
    ASSERT_FALSE(band.isEmpty());
    const auto brightest = [&](const QImage& picture) {
        int most = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                most = std::max(most, qGreen(picture.pixel(x, y)));
        return most;
    };
    EXPECT_GT(brightest(pictures[0]), 150); // the light stripes of the picture
    EXPECT_LT(brightest(pictures[1]), 90);  // under the near-black plate
}

TEST(MovieExport, NoJobWithoutAPictureOrAnythingKept)
{
    const auto soundOnly = exportScratch() / "sound-only.m4a";
    test::FixtureMovie movie;
    movie.sounds = {test::FixtureSound{}};
    test::writeFixtureMovie(soundOnly, movie);
    ExportRequest request = requestFor(0, 1, "never.mp4");
    request.source = QString::fromStdString(soundOnly.string());
    EXPECT_FALSE(standardExporter()(request));
    EXPECT_FALSE(standardExporter()(requestFor(1, 1, "never.mp4")));
}

} // namespace
} // namespace zevrin
