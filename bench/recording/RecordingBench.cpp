// A 1080p30 recording of an animated screen, main movie and clean copy, against two
// `ffmpeg -f x11grab` processes encoding the same screen at the same preset and bit rate (what
// writing the two movies with the command line would cost). Run under scripts/test-env:
//
//     scripts/test-env build/bench/zevrin_recording_bench [--seconds=60]
//
// ffmpeg runs two ways: as typed with the preset and bit rate alone, where it picks x264's tune
// and threads itself, and "alike", with the engine's tune and thread count too, so that x264
// does the very same work on both sides and only what lies around it is compared.
// All sides are measured in the one run, in turns (engine, ffmpeg, ffmpeg alike, ffmpeg alike,
// ffmpeg, engine; each turn records for --seconds), over the same animation: CPU seconds per
// recorded second (user + system, every thread; for ffmpeg its children's), frames dropped or
// repeated, and peak resident memory. The machine's load is printed with the figures, and at
// the end the ratios of the sides and whether x264 ran with the same settings on the engine's
// side and the alike one (x264 writes its settings into the stream, so they are read back from
// the movies).
//
// Pin it to two cores as the goal asks: scripts/test-env taskset -c 6,7 build/bench/...

#include "Core/Recording/RecordingMath.h"
#include "Platform/Media/VideoEncoder.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Recorder/RecordingEngineLive.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace zevrin {
namespace {

// Runs the event loop until `done` or the time is up, looking every 20 ms: a busy loop here
// would count against the engine's CPU time.
bool pumpUntil(const std::function<bool()>& done, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    if (!done())
        loop.exec();
    return done();
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakKilobytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// A running process's peak resident size (VmHWM), 0 once it is gone. The children's figure of
// getrusage would count the pages a child shares with this process between fork and exec.
long statusKilobytes(qint64 pid, const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

long peakKilobytesOf(qint64 pid)
{
    return statusKilobytes(pid, "VmHWM");
}

// A window of another client covering the screen, redrawn 30 times a second with a few hundred
// rectangles of random colours by the server itself, so the animation costs this process
// almost nothing.
class Animation
{
public:
    explicit Animation(QSize size) : c_(xcb_connect(nullptr, nullptr)), size_(size)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {0x202020u, 1u};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0,
                          std::uint16_t(size.width()), std::uint16_t(size.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        gc_ = xcb_generate_id(c_);
        xcb_create_gc(c_, gc_, window_, 0, nullptr);
        xcb_map_window(c_, window_);
        xcb_flush(c_);
        timer_.setInterval(33);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { step(); });
        timer_.start();
    }
    ~Animation()
    {
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
        xcb_disconnect(c_);
    }

private:
    void step()
    {
        std::uniform_int_distribution<int> x(0, size_.width() - 200), y(0, size_.height() - 120);
        std::uniform_int_distribution<std::uint32_t> colour(0, 0xffffff);
        for (int i = 0; i < 300; ++i) {
            const std::uint32_t pixel = colour(random_);
            xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &pixel);
            const xcb_rectangle_t r{std::int16_t(x(random_)), std::int16_t(y(random_)), 200, 120};
            xcb_poly_fill_rectangle(c_, window_, gc_, 1, &r);
        }
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    QSize size_;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::mt19937 random_{7};
    QTimer timer_;
};

double recordSeconds = 10;

// What each side measured over its rounds, for the summary after all ran.
struct SideFigures
{
    double cpuSeconds = 0;
    double recordedSeconds = 0;
    // Frames written with a new picture, both movies together: a side that falls behind
    // repeats pictures (ffmpeg) or drops frames (the engine), and either way does less work.
    double newPictures = 0;
    std::vector<double> roundCpuPerSecond;
    std::string x264Options;
    // The engine's dropped frames by where they were lost: ticks the capture thread came to too
    // late (the grab or the thread's turn on a core ran past the next tick), ticks not grabbed
    // because the main movie's encoder queue was full, frames the capture had no room to hand
    // on, and frames an encoder's queue turned away once handed on.
    double missedTicks = 0;
    double queueFull = 0;
    double inFlightFull = 0;
    double writerFull = 0;

    void add(double cpu, double pictures, std::string options)
    {
        cpuSeconds += cpu;
        recordedSeconds += recordSeconds;
        newPictures += pictures;
        roundCpuPerSecond.push_back(cpu / recordSeconds);
        x264Options = std::move(options);
    }
    double cpuPerSecond() const { return recordedSeconds > 0 ? cpuSeconds / recordedSeconds : 0; }
};
SideFigures engineSide, ffmpegAlikeSide, ffmpegPlainSide;

// The settings x264 wrote into the movie's first frame ("cabac=1 ref=1 …").
std::string x264Options(const QString& movie)
{
    QFile file(movie);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(4 << 20);
    const auto at = head.indexOf("options: ");
    if (at < 0)
        return {};
    const auto end = head.indexOf('\0', at);
    return head.mid(at + 9, end < 0 ? -1 : end - at - 9).toStdString();
}

void EngineMainAndClean(benchmark::State& state)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    Animation animation(screen->geometry().size());
    auto pointer = std::make_shared<PointerFeed>();
    QImage arrow(24, 24, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::white);
    pointer->setValue(PointerFeed::Now{500, 400, arrow, 24, 24, 0, 0});
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::filesystem::path folder(dir.path().toStdString());
        UserDefaults settings(dir.filePath("settings.json"), Clock::system());
        RecordingSources sources =
            RecordingSources::system(settings, Clock::system(), ScreenGrabber::shared());
        sources.openSound = nullptr;
        RecordingEngineLive engine(sources, Clock::system());
        RecordingEngine::Options options;
        options.pointer = pointer;
        bool ready = false;
        engine.prepare(RecordingTarget::wholeScreen(screen), options, folder / ".recording-b.mp4",
                       [&](std::optional<RecordingEngine::Error> error) {
                           if (error)
                               state.SkipWithError(
                                   RecordingEngine::describe(*error).toStdString().c_str());
                           ready = true;
                       });
        pumpUntil([&] { return ready; }, 20000);
        // As in the application, where the countdown's three seconds run between the engine
        // being ready and "go": the capture is grabbing by then, so the first frames of the
        // movie do not pay for the first grab and conversion.
        pumpUntil([] { return false; }, 3000);
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const long residentBefore = statusKilobytes(QCoreApplication::applicationPid(), "VmRSS");
        // Ticks of the countdown drop nothing: no movie has begun.
        const auto beforeGo = engine.stats();
        engine.go();
        // The first second on its own: frames dropped there are the start's, not a busy
        // machine's later on.
        pumpUntil([] { return false; }, 1000);
        const auto firstSecond = engine.stats();
        pumpUntil([] { return false; }, int(recordSeconds * 1000) - 1000);
        const auto stats = engine.stats();
        bool stopped = false;
        engine.stop(folder / "Zevrin_b.mp4", folder / "rec-clean" / "Zevrin_b.mov", std::nullopt,
                    RecordingEngine::Mix::together,
                    [&](std::variant<std::filesystem::path, RecordingEngine::Error> result) {
                        if (std::holds_alternative<RecordingEngine::Error>(result))
                            state.SkipWithError(
                                RecordingEngine::describe(std::get<RecordingEngine::Error>(result))
                                    .toStdString()
                                    .c_str());
                        stopped = true;
                    });
        pumpUntil([&] { return stopped; }, 120000);
        const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
        state.counters["cpu_s_per_s"] = cpu / recordSeconds;
        state.counters["frames_written"] = double(stats.written.videoWritten);
        // Ticks not grabbed because the main movie had no room, and ticks that passed while a
        // late grab was still running, are dropped frames too: their pictures are in no movie.
        const auto missed = stats.ticksMissed - beforeGo.ticksMissed;
        const auto skipped = stats.framesSkipped - beforeGo.framesSkipped;
        const auto droppedBy = [&](const RecordingEngineLive::Stats& at) {
            return double(at.framesDroppedAtCapture - beforeGo.framesDroppedAtCapture +
                          at.framesSkipped - beforeGo.framesSkipped + at.ticksMissed -
                          beforeGo.ticksMissed + at.written.videoDropped);
        };
        state.counters["dropped"] = droppedBy(stats);
        state.counters["dropped_first_s"] = droppedBy(firstSecond);
        state.counters["skipped"] = double(skipped);
        state.counters["repeated"] = double(stats.framesRepeated);
        state.counters["captured"] = double(stats.framesCaptured);
        state.counters["peak_MB"] = double(peakKilobytes(RUSAGE_SELF)) / 1024.0;
        state.counters["before_MB"] = double(residentBefore) / 1024.0;
        state.counters["clean_dropped"] = double(stats.written.cleanDropped);
        state.counters["missed_ticks"] = double(missed);
        engineSide.missedTicks += double(missed);
        engineSide.queueFull += double(skipped);
        engineSide.inFlightFull +=
            double(stats.framesDroppedAtCapture - beforeGo.framesDroppedAtCapture);
        engineSide.writerFull += double(stats.written.videoDropped + stats.written.cleanDropped);
        engineSide.add(cpu, double(stats.written.videoWritten + stats.written.cleanWritten),
                       x264Options(QString::fromStdString((folder / "Zevrin_b.mp4").string())));
    }
}

// The last "frame=", "dup=" and "drop=" figures ffmpeg printed.
double ffmpegFigure(const QString& log, const QString& name)
{
    const auto at = log.lastIndexOf(name + QLatin1Char('='));
    if (at < 0)
        return -1;
    return log.mid(at + name.size() + 1).trimmed().section(QLatin1Char(' '), 0, 0).toDouble();
}

// `alike`: with the engine's tune and thread count as well, so that x264 does the same work on
// both sides and only what lies around it is compared. Otherwise ffmpeg chooses them itself, as
// the command a person would type with the same preset and bit rate does.
void FfmpegTwoProcesses(benchmark::State& state, bool alike)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen->geometry().size();
    Animation animation(size);
    const int bitrate =
        RecordingMath::bitrate(Size{double(size.width()), double(size.height())}, 30);
    for (auto _ : state) {
        QTemporaryDir dir;
        const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        std::vector<std::unique_ptr<QProcess>> processes;
        // ffmpeg ignores options after the output's name.
        QStringList tuning;
        if (alike) {
            tuning << QStringLiteral("-threads") << QString::number(realTimeEncoderThreads());
            if (const char* tune = encoderTuneName(EncoderSpeed::realTime))
                tuning << QStringLiteral("-tune") << QString::fromLatin1(tune);
        }
        for (const char* name : {"main.mp4", "clean.mov"}) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::MergedChannels);
            process->start(
                QStringLiteral("ffmpeg"),
                QStringList{QStringLiteral("-hide_banner"),
                            QStringLiteral("-nostdin"),
                            QStringLiteral("-f"),
                            QStringLiteral("x11grab"),
                            QStringLiteral("-framerate"),
                            QStringLiteral("30"),
                            QStringLiteral("-video_size"),
                            QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                            QStringLiteral("-i"),
                            QString::fromLocal8Bit(qgetenv("DISPLAY")),
                            QStringLiteral("-t"),
                            QString::number(recordSeconds),
                            QStringLiteral("-c:v"),
                            QString::fromLatin1(videoEncoderName(VideoCodec::h264)),
                            QStringLiteral("-preset"),
                            QString::fromLatin1(encoderPresetName(EncoderSpeed::realTime)),
                            QStringLiteral("-profile:v"),
                            QStringLiteral("high"),
                            QStringLiteral("-g"),
                            QStringLiteral("60"),
                            QStringLiteral("-b:v"),
                            QString::number(bitrate),
                            QStringLiteral("-pix_fmt"),
                            QStringLiteral("yuv420p")} +
                    tuning +
                    QStringList{QStringLiteral("-y"), dir.filePath(QString::fromLatin1(name))});
            processes.push_back(std::move(process));
        }
        double frames = 0, drops = 0, dups = 0;
        std::vector<long> peaks(processes.size(), 0);
        for (auto& process : processes) {
            pumpUntil(
                [&] {
                    for (std::size_t i = 0; i < processes.size(); ++i)
                        peaks[i] = std::max(peaks[i], peakKilobytesOf(processes[i]->processId()));
                    return process->state() == QProcess::NotRunning;
                },
                int(recordSeconds * 1000) + 60000);
            const QString log = QString::fromLocal8Bit(process->readAll());
            frames += ffmpegFigure(log, QStringLiteral("frame"));
            drops += std::max(0.0, ffmpegFigure(log, QStringLiteral("drop")));
            // Frames ffmpeg repeated because its grab came late: written, but not new pictures.
            dups += std::max(0.0, ffmpegFigure(log, QStringLiteral("dup")));
        }
        const double cpu = (cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / recordSeconds;
        state.counters["cpu_s_per_s"] = cpu;
        state.counters["frames_written"] = frames;
        state.counters["dropped"] = drops;
        state.counters["repeated"] = dups;
        state.counters["peak_MB"] = double(peaks[0] + peaks[1]) / 1024.0;
        (alike ? ffmpegAlikeSide : ffmpegPlainSide)
            .add(cpu * recordSeconds, frames - dups,
                 x264Options(dir.filePath(QStringLiteral("main.mp4"))));
    }
}

} // namespace
} // namespace zevrin

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--seconds=", 0) == 0)
            zevrin::recordSeconds = std::atof(arg.c_str() + 10);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    // Engine, then ffmpeg both ways and back, then the engine again: a machine whose load drifts
    // during the run (a virtual machine's neighbours, a build on the other cores) weighs on every
    // side alike, where one round each would charge the drift to whichever side ran last.
    const auto engineRound = [](const char* name) {
        benchmark::RegisterBenchmark(name, zevrin::EngineMainAndClean)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    };
    const auto ffmpegRound = [](const char* name, bool alike) {
        benchmark::RegisterBenchmark(name, zevrin::FfmpegTwoProcesses, alike)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    };
    engineRound("EngineMainAndClean/round:1");
    ffmpegRound("FfmpegTwoProcesses/round:1", false);
    ffmpegRound("FfmpegTwoProcesses/alike/round:1", true);
    ffmpegRound("FfmpegTwoProcesses/alike/round:2", true);
    ffmpegRound("FfmpegTwoProcesses/round:2", false);
    engineRound("EngineMainAndClean/round:2");
    benchmark::Initialize(&restCount, rest.data());
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %.2f %.2f %.2f, %g s recorded per side\n", load[0], load[1],
                    load[2], zevrin::recordSeconds);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using zevrin::engineSide, zevrin::ffmpegAlikeSide, zevrin::ffmpegPlainSide;
    const auto rounds = [](const zevrin::SideFigures& side) {
        std::string text;
        for (double figure : side.roundCpuPerSecond)
            text += (text.empty() ? "" : ", ") + std::to_string(figure).substr(0, 5);
        return text;
    };
    const auto compare = [&](const zevrin::SideFigures& ffmpeg, const char* how, const char* goal) {
        if (engineSide.cpuPerSecond() <= 0 || ffmpeg.cpuPerSecond() <= 0)
            return;
        std::printf("engine / ffmpeg %s, CPU s per recorded s: %.3f / %.3f = %.2fx%s; rounds: "
                    "engine %s, ffmpeg %s\n",
                    how, engineSide.cpuPerSecond(), ffmpeg.cpuPerSecond(),
                    engineSide.cpuPerSecond() / ffmpeg.cpuPerSecond(), goal,
                    rounds(engineSide).c_str(), rounds(ffmpeg).c_str());
        // Only a fair figure when both sides kept up; otherwise this one says more.
        if (engineSide.newPictures > 0 && ffmpeg.newPictures > 0)
            std::printf("  new pictures written: engine %.0f, ffmpeg %.0f of %.0f; CPU ms per new "
                        "picture: engine %.1f, ffmpeg %.1f\n",
                        engineSide.newPictures, ffmpeg.newPictures,
                        2 * 30 * engineSide.recordedSeconds,
                        1000 * engineSide.cpuSeconds / engineSide.newPictures,
                        1000 * ffmpeg.cpuSeconds / ffmpeg.newPictures);
    };
    if (engineSide.recordedSeconds > 0)
        std::printf(
            "engine's dropped frames by cause, all rounds: %.0f ticks missed by the capture "
            "(late grab or late turn on a core), %.0f ticks skipped for a full encoder "
            "queue, %.0f frames with no room to be handed on, %.0f turned away by a "
            "movie's input\n",
            engineSide.missedTicks, engineSide.queueFull, engineSide.inFlightFull,
            engineSide.writerFull);
    compare(ffmpegPlainSide, "at the same preset and bit rate",
            " (goal <= 0.6x on a quiet machine)");
    compare(ffmpegAlikeSide, "with the engine's tune and threads as well", "");
    if (!engineSide.x264Options.empty() && !ffmpegAlikeSide.x264Options.empty()) {
        if (engineSide.x264Options == ffmpegAlikeSide.x264Options)
            std::printf("x264 settings with the engine's tune and threads: the same on both "
                        "sides\n");
        else
            std::printf("x264 settings differ:\n  engine: %s\n  ffmpeg: %s\n",
                        engineSide.x264Options.c_str(), ffmpegAlikeSide.x264Options.c_str());
    }
    if (!ffmpegPlainSide.x264Options.empty())
        std::printf("x264 settings ffmpeg chose itself: %s\n", ffmpegPlainSide.x264Options.c_str());
    return 0;
}
