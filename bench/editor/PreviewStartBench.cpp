// The first second of the editor preview after Play, with and without sound: how long the
// picture waits before it moves, the longest wait between two pictures shown in the first two
// seconds, and, with sound, how far the sound clock stood behind what was written when the
// picture first moved (the sound server's latency). A 1080p30 H.264 movie with B-frames is
// made once with the ffmpeg program, with a tone and without sound, in the working folder. Run
// scripts/test-env build/bench/zevrin_preview_start_bench --benchmark_repetitions=5 (a sound
// server is needed for the sound case; without one it plays on the host clock like the silent
// file).

#include "Platform/Audio/PulseAudioSink.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Runtime/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace zevrin;

namespace {

QString movie(bool withSound)
{
    const QString path =
        QDir::current().absoluteFilePath(withSound ? QStringLiteral("preview-start-sound.mp4")
                                                   : QStringLiteral("preview-start.mp4"));
    if (QFileInfo::exists(path))
        return path;
    QStringList arguments{
        "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=20"};
    if (withSound)
        arguments << "-f"
                  << "lavfi"
                  << "-i"
                  << "sine=frequency=440:duration=20"
                  << "-c:a"
                  << "aac";
    arguments << "-c:v"
              << "libx264"
              << "-preset"
              << "veryfast"
              << "-bf"
              << "3"
              << "-pix_fmt"
              << "yuv420p" << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    return path;
}

// The sound server's sink, passed through, remembering what it last said had been heard and how
// much was written.
class WatchedSink final : public AudioSink
{
public:
    WatchedSink(std::unique_ptr<AudioSink> sink, std::shared_ptr<std::atomic<double>> heard,
                std::shared_ptr<std::atomic<double>> written)
        : sink_(std::move(sink)), heard_(std::move(heard)), written_(std::move(written))
    {
    }
    std::size_t writableBytes() override { return sink_->writableBytes(); }
    bool write(const void* data, std::size_t bytes) override
    {
        written_->store(written_->load() + double(bytes) / AudioSink::bytesPerSecond);
        return sink_->write(data, bytes);
    }
    void setCorked(bool corked) override { sink_->setCorked(corked); }
    void finish() override { sink_->finish(); }
    std::optional<double> playedSeconds() override
    {
        const std::optional<double> played = sink_->playedSeconds();
        heard_->store(played.value_or(-1));
        return played;
    }
    bool healthy() override { return sink_->healthy(); }

private:
    std::unique_ptr<AudioSink> sink_;
    std::shared_ptr<std::atomic<double>> heard_;
    std::shared_ptr<std::atomic<double>> written_;
};

void waitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void previewStart(benchmark::State& state)
{
    const bool withSound = state.range(0) != 0;
    const QString path = movie(withSound);
    const auto info = path.isEmpty() ? std::nullopt : MediaProbe::read(path).info;
    if (!info) {
        state.SkipWithError("no movie (is the ffmpeg program there?)");
        return;
    }
    double firstMove = 0, longestGap = 0, behind = 0, sinks = 0;
    for (auto _ : state) {
        auto heard = std::make_shared<std::atomic<double>>(-1);
        auto written = std::make_shared<std::atomic<double>>(0);
        auto opened = std::make_shared<std::atomic<int>>(0);
        PreviewPlayer player(
            MediaComposition::of(*info),
            [heard, written, opened]() -> std::unique_ptr<AudioSink> {
                auto sink = openPulseAudioSink();
                if (!sink)
                    return nullptr;
                ++*opened;
                return std::make_unique<WatchedSink>(std::move(sink), heard, written);
            },
            Clock::system());
        QElapsedTimer timer;
        double moved = -1;
        double lastShown = -1;
        double gap = 0;
        double behindAtMove = 0;
        bool started = false;
        player.onFrame = [&](const QImage&, double t) {
            if (!started)
                return;
            const double now = double(timer.nsecsElapsed()) / 1e9;
            if (moved < 0 && t > 0) {
                moved = now;
                behindAtMove = written->load() - std::max(0.0, heard->load());
            }
            if (lastShown >= 0)
                gap = std::max(gap, now - lastShown);
            lastShown = now;
        };
        bool ready = false;
        player.seek(0, PlaybackControl::Tolerance::exact(), [&](bool) { ready = true; });
        waitFor([&] { return ready; }, 10000);
        started = true;
        timer.start();
        lastShown = 0;
        player.play();
        waitFor([&] { return timer.elapsed() >= 2000; }, 3000);
        player.pause();
        firstMove += moved;
        longestGap += gap;
        behind += behindAtMove;
        sinks += opened->load();
    }
    const double runs = double(state.iterations());
    state.counters["first_move_s"] = firstMove / runs;
    state.counters["longest_gap_s"] = longestGap / runs;
    state.counters["sound_behind_written_s"] = behind / runs;
    state.counters["sound_sinks"] = sinks / runs;
}

} // namespace

BENCHMARK(previewStart)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
