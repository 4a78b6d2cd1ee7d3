// Reading speed: decoding a 1080p recording, exact seeks in a 2 s-GOP file, thumbnails of a
// long recording; the preview player against real time (its rate, keeping up at 16x, the memory
// a late sound track's lead-in costs). The movies are generated once per run into a temporary
// folder (this takes a minute or two), with the ffmpeg command-line tool for the reference
// decode.

#include "Platform/Media/FrameGrabber.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Media/TrackDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace zevrin {
namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

bool ffmpeg(const QStringList& arguments, double* seconds = nullptr)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
    const bool ok = process.waitForFinished(-1) && process.exitCode() == 0;
    if (seconds)
        *seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (!ok)
        std::fprintf(stderr, "ffmpeg failed: %s\n", process.readAllStandardError().constData());
    return ok;
}

QString movie(const QString& name, int seconds, const QString& preset)
{
    const QString path = folder().filePath(name);
    if (!QFileInfo::exists(path))
        ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=1920x1080:r=30:d=%1").arg(seconds),
                "-c:v", "libx264", "-preset", preset, "-pix_fmt", "yuv420p", "-g", "60", "-bf", "2",
                path});
    return path;
}

// 60 s of 1080p at 30 fps with a 2 s GOP.
QString recording()
{
    return movie("recording-1080p-60s.mp4", 60, "veryfast");
}
QString longRecording()
{
    return movie("recording-1080p-10min.mp4", 600, "ultrafast");
}

void DecodeRecording1080p(benchmark::State& state)
{
    const QString path = recording();
    std::int64_t frames = 0;
    for (auto _ : state) {
        TrackDecoder decoder(path, 0);
        while (decoder.next())
            ++frames;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    double reference = 0;
    if (ffmpeg({"-i", path, "-an", "-f", "null", "-"}, &reference))
        state.counters["ffmpeg_cli_fps"] = 1800 / reference;
}
BENCHMARK(DecodeRecording1080p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void ExactSeekRandomFrame(benchmark::State& state)
{
    const QString path = recording();
    TrackDecoder decoder(path, 0);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> frame(0, 1799);
    std::vector<double> latencies;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const AVFrame* shown = decoder.frameAt(frame(random) / 30.0 + 0.001, 0, 0);
        benchmark::DoNotOptimize(shown);
        latencies.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    // The goal is on the median: one seek to the end of a GOP should not hide the rest.
    const auto middle = latencies.begin() + static_cast<std::ptrdiff_t>(latencies.size() / 2);
    std::nth_element(latencies.begin(), middle, latencies.end());
    state.counters["median_ms"] = *middle;
}
BENCHMARK(ExactSeekRandomFrame)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

void TwelveThumbnailsOfTenMinutes(benchmark::State& state)
{
    const auto info = MediaProbe::read(longRecording()).info;
    if (!info) {
        state.SkipWithError("no recording");
        return;
    }
    const MediaComposition composition = MediaComposition::of(*info);
    FrameGrabber::Options options;
    options.maximumSize = QSize(240, 135);
    for (auto _ : state) {
        const MediaTrack* video = composition.firstVideo();
        TrackDecoder decoder(video->path, video->streamIndex);
        for (int i = 0; i < 12; ++i)
            benchmark::DoNotOptimize(
                FrameGrabber::grab(decoder, *video, info->duration * i / 12, options));
    }
}
BENCHMARK(TwelveThumbnailsOfTenMinutes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// 10 s of 320x240 with a tone, as the editor's tests use.
QString soundMovie()
{
    const QString path = folder().filePath("sound-10s.mp4");
    if (!QFileInfo::exists(path))
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=10", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=48000:duration=10", "-c:v", "libx264", "-preset",
                "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", path});
    return path;
}

AudioSinkFactory nullSinks()
{
    return [] { return std::make_unique<NullAudioSink>(Clock::system()); };
}

// Runs the event loop until `done` or `seconds` have passed.
template <class Done> void runUntil(Done done, double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && double(timer.elapsed()) < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// Media seconds per host second while playing on a sink that keeps the host's pace (target: 1).
void PreviewPlayerRealTimeRate(benchmark::State& state)
{
    const auto info = MediaProbe::read(soundMovie()).info;
    if (!info) {
        state.SkipWithError("no movie");
        return;
    }
    double rate = 0;
    for (auto _ : state) {
        PreviewPlayer player(MediaComposition::of(*info), nullSinks(), Clock::system());
        player.play();
        runUntil([&] { return player.currentTime() > 0.2; }, 5);
        QElapsedTimer host;
        host.start();
        const double t0 = player.currentTime();
        runUntil([] { return false; }, 2);
        rate = (player.currentTime() - t0) / (double(host.nsecsElapsed()) / 1e9);
    }
    state.counters["rate"] = rate;
}
BENCHMARK(PreviewPlayerRealTimeRate)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// 60 s of 1080p at sixteen times: the run should take 3.75 s; the picture keeps up by skipping.
void PreviewPlayerSixteenTimes(benchmark::State& state)
{
    const auto info = MediaProbe::read(recording()).info;
    if (!info) {
        state.SkipWithError("no recording");
        return;
    }
    int frames = 0;
    for (auto _ : state) {
        PreviewPlayer player(MediaComposition::of(*info), nullSinks(), Clock::system());
        frames = 0;
        player.onFrame = [&frames](const QImage&, double) { ++frames; };
        player.setRate(16);
        player.play();
        runUntil([&] { return !player.isPlaying(); }, 60);
    }
    state.counters["frames_shown"] = frames;
}
BENCHMARK(PreviewPlayerSixteenTimes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A sound track that starts 10 minutes after the picture: what playing its lead-in adds to the
// process's peak memory (the silence used to be made up front: +221 MB).
void PreviewPlayerLateSoundLeadIn(benchmark::State& state)
{
    const auto info = MediaProbe::read(soundMovie()).info;
    if (!info) {
        state.SkipWithError("no movie");
        return;
    }
    const MediaComposition movie = MediaComposition::of(*info);
    MediaComposition composition;
    for (MediaTrack track : movie.tracks()) {
        if (track.kind == TrackKind::audio)
            track.start = 600;
        composition.insert(track);
    }
    double grown = 0;
    for (auto _ : state) {
        const double before = peakResidentMegabytes();
        PreviewPlayer player(composition, nullSinks(), Clock::system());
        player.play();
        runUntil([] { return false; }, 1);
        grown = peakResidentMegabytes() - before;
    }
    state.counters["peak_MB_added"] = grown;
}
BENCHMARK(PreviewPlayerLateSoundLeadIn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
} // namespace zevrin

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
