// Cost of writing a recording and of its sound mix, each beside the ffmpeg command line doing
// the same job with the same encoder settings, so that our wrappers' overhead (pixel conversion,
// queues, threads, remuxing) is visible. Counters: `cpu_s` is the CPU time of every thread (for
// ffmpeg, of the child process), `bytes` the size of the file written.

#include "Core/Recording/RecordingMath.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/MovieMixdown.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

// Compares in-process recording and sound mixing with ffmpeg child processes, and measures how
// much memory a mix adds when one track ends early. Input frames and movies are made on first use,
// before the timed loops, and kept in function-local statics; the movies also stay on disk for
// later runs. The timed pairs read processor time before and after the work, from this process for
// the wrappers and from reaped children for ffmpeg. The memory case reads the process's peak
// instead, so its place in the run order matters.
extern char** environ;

using namespace zevrin;

namespace {

// The ffmpeg command further down spells the size out as "1920x1080" and must change together with
// these. At 30 frames per second, 300 frames make 10 seconds.
constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frameCount = 300;

std::filesystem::path benchFolder()
{
    // The folder is not removed afterwards, which lets the generated input movies be reused by the
    // next run.
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / "zevrin-media-bench";
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// A desktop: flat background, two windows of "text" lines (short dark bars), one of them
// scrolling a line every few frames, and a pointer moving across: what screen recordings hold.
std::vector<QImage> screenFrames()
{
    // The fixed seed draws the same page on every run, so file sizes and times stay comparable.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> word(20, 90);
    QImage page(900, 4000, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 250));
    {
        // The inner scope ends the painter before the page is used as a source image below.
        QPainter p(&page);
        for (int y = 10; y < page.height() - 20; y += 22)
            for (int x = 20; x < 860;) {
                // A bar may start at x = 859 and be 90 wide; the painter clips what passes the
                // page's right edge at 900.
                const int w = word(random);
                p.fillRect(x, y, w, 12, QColor(40, 40, 50));
                x += w + 8;
            }
    }
    // Uncompressed, a frame takes 1920 × 1080 × 4 = 8,294,400 bytes, so all 300 hold about 2.5 GB.
    std::vector<QImage> frames;
    for (int i = 0; i < frameCount; ++i) {
        QImage frame(width, height, QImage::Format_RGB32);
        frame.fill(QColor(48, 80, 120));
        QPainter p(&frame);
        p.fillRect(0, 0, width, 28, QColor(30, 30, 30));
        // The step of 22 equals the line pitch of the page. The last frame starts at (299 / 3) *
        // 22 = 2178 and ends at 3078, inside the 4000 rows; more frames or a faster scroll need a
        // taller page.
        p.drawImage(QPoint(100, 80), page, QRect(0, (i / 3) * 22, 900, 900));
        p.drawImage(QPoint(1050, 120), page, QRect(0, 1000, 800, 700));
        p.fillRect(200 + i * 4, 300 + i, 14, 20, Qt::white);
        frames.push_back(frame);
    }
    return frames;
}

const std::vector<QImage>& frames()
{
    // Drawn on the first call only. Callers fetch the frames before their timed loop, so drawing
    // is not measured.
    static const std::vector<QImage> f = screenFrames();
    return f;
}

VideoSettings recordingSettings()
{
    VideoSettings s;
    s.width = width;
    s.height = height;
    // The 30 here has to agree with the time stamps of i / 30.0 and with the "-r 30" given to
    // ffmpeg.
    s.averageBitRate = RecordingMath::bitrate(Size{double(width), double(height)}, 30);
    return s;
}

// Adds user and system time. With RUSAGE_CHILDREN the kernel counts only children that have ended
// and been waited for, so a reading makes sense only after runFfmpeg has returned.
double processCpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs ffmpeg with `args` (never through a shell); `feed` writes to its standard input.
template <class Feed> void runFfmpeg(std::vector<std::string> args, Feed feed)
{
    // "-nostdin" turns off ffmpeg's keyboard commands only; an input of "-" still reads the pipe.
    args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin"});
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    // The child must not keep its own copy of the write end, or it would never see the end of its
    // input.
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must stay unchanged until the spawn.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("ffmpeg not found");
    posix_spawn_file_actions_destroy(&actions);
    // Leaves ffmpeg as the only reader, so if it exits early a write cannot block for ever on a
    // full pipe.
    close(pipeFds[0]);
    feed(pipeFds[1]);
    // Closing the write end is ffmpeg's end of input. It has to come before waitpid, or both
    // processes would wait for each other.
    close(pipeFds[1]);
    int status = 0;
    // Reaping the child is also what adds its processor time to RUSAGE_CHILDREN.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("ffmpeg failed");
}

void writeAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    // A pipe may accept only part of the data: if it takes 65,536 of 8,294,400 bytes, the next
    // round offers the remaining 8,228,864.
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0)
            throw std::runtime_error("write");
        bytes += n;
        size -= std::size_t(n);
    }
}

void BM_MediaWriterRecording(benchmark::State& state)
{
    const auto& f = frames();
    const auto path = benchFolder() / "writer.mp4";
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds(RUSAGE_SELF);
        MediaWriter writer(path, MediaFileType::mpeg4);
        MediaWriterInput* video = writer.addVideoInput(recordingSettings());
        writer.startWriting();
        writer.startSession(0);
        for (int i = 0; i < frameCount; ++i) {
            // Waits for the input before each frame, so time spent on a full queue counts in the
            // real time but hardly in `cpu_s`.
            video->waitUntilReadyForMoreMediaData();
            video->append(MediaSample::video(f[std::size_t(i)], i / 30.0));
        }
        if (!writer.finishWriting())
            state.SkipWithError(writer.errorText().c_str());
        // Read after finishWriting, so finishing the file is part of the cost.
        cpu += processCpuSeconds(RUSAGE_SELF) - before;
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
    // The path is the same in each iteration, so this is the size of the last file, while `cpu_s`
    // is an average.
    state.counters["bytes"] = double(std::filesystem::file_size(path));
}

void BM_FfmpegCliRecording(benchmark::State& state)
{
    const auto& f = frames();
    const auto path = benchFolder() / "cli.mp4";
    const auto settings = recordingSettings();
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds(RUSAGE_CHILDREN);
        // Raw video has no headers, so format and size must match the frames exactly: Format_RGB32
        // lies in memory as B, G, R and a filler byte on little-endian machines.
        runFfmpeg({"-f",
                   "rawvideo",
                   "-pix_fmt",
                   "bgra",
                   "-s",
                   "1920x1080",
                   "-r",
                   "30",
                   "-i",
                   "-",
                   "-vf",
                   "scale=out_color_matrix=bt709:out_range=tv",
                   "-c:v",
                   "libx264",
                   "-preset",
                   "veryfast",
                   "-profile:v",
                   "high",
                   "-b:v",
                   std::to_string(*settings.averageBitRate),
                   "-g",
                   "60",
                   "-pix_fmt",
                   "yuv420p",
                   "-color_primaries",
                   "bt709",
                   "-color_trc",
                   "bt709",
                   "-colorspace",
                   "bt709",
                   "-movflags",
                   "+faststart",
                   "-y",
                   path.string()},
                  [&](int fd) {
                      // Rows are 1920 × 4 = 7680 bytes without padding, so sizeInBytes() is
                      // exactly one raw frame.
                      for (const QImage& image : f)
                          writeAll(fd, image.constBits(), std::size_t(image.sizeInBytes()));
                  });
        cpu += processCpuSeconds(RUSAGE_CHILDREN) - before;
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["bytes"] = double(std::filesystem::file_size(path));
}

// A 60 s 1080p recording with a tone on each of two sound tracks, made once.
const std::filesystem::path& twoTrackMinute()
{
    static const std::filesystem::path path = [] {
        const auto p = benchFolder() / "minute.mp4";
        // An existing file is reused as it is; after changing the arguments, delete it to get a
        // new one. The generated sources are endless, so "-t 60" sets the length.
        if (!std::filesystem::exists(p))
            runFfmpeg({"-f",   "lavfi",   "-i",      "testsrc2=size=1920x1080:rate=30",
                       "-f",   "lavfi",   "-i",      "sine=frequency=440:sample_rate=48000",
                       "-f",   "lavfi",   "-i",      "sine=frequency=1000:sample_rate=48000",
                       "-t",   "60",      "-map",    "0",
                       "-map", "1",       "-map",    "2",
                       "-c:v", "libx264", "-preset", "ultrafast",
                       "-b:v", "6M",      "-c:a",    "aac",
                       "-b:a", "160k",    "-ac",     "2",
                       "-y",   p.string()},
                      [](int) {});
        return p;
    }();
    return path;
}

void BM_AudioMixdownMinute(benchmark::State& state)
{
    const auto& source = twoTrackMinute();
    const auto out = benchFolder() / "mixed.mp4";
    double cpu = 0;
    for (auto _ : state) {
        // Removed before the first reading, so deleting the old file stays out of `cpu_s`.
        std::filesystem::remove(out);
        const double before = processCpuSeconds(RUSAGE_SELF);
        MovieMixdown::run(source, out);
        cpu += processCpuSeconds(RUSAGE_SELF) - before;
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["bytes"] = double(std::filesystem::file_size(out));
}

void BM_FfmpegCliAmixMinute(benchmark::State& state)
{
    const auto& source = twoTrackMinute();
    const auto out = benchFolder() / "amix.mp4";
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds(RUSAGE_CHILDREN);
        // The picture is copied, leaving only sound to decode, mix and encode. "normalize=0" adds
        // the two tracks without scaling them down.
        runFfmpeg({"-i",
                   source.string(),
                   "-filter_complex",
                   "[0:a:0][0:a:1]amix=inputs=2:normalize=0[a]",
                   "-map",
                   "0:v",
                   "-map",
                   "[a]",
                   "-c:v",
                   "copy",
                   "-c:a",
                   "aac",
                   "-b:a",
                   "160k",
                   "-ar",
                   "48000",
                   "-ac",
                   "2",
                   "-movflags",
                   "+faststart",
                   "-y",
                   out.string()},
                  [](int) {});
        cpu += processCpuSeconds(RUSAGE_CHILDREN) - before;
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["bytes"] = double(std::filesystem::file_size(out));
}

// Ten minutes of small picture with a tone all along and a microphone that stopped after 5 s.
const std::filesystem::path& earlyEndTenMinutes()
{
    static const std::filesystem::path path = [] {
        const auto p = benchFolder() / "early-end-10min.mp4";
        // Each source has its own duration here instead of a common "-t", which lets the third
        // stop at 5 s while the others run to 600 s.
        if (!std::filesystem::exists(p))
            runFfmpeg({"-f",      "lavfi",
                       "-i",      "testsrc2=size=320x240:rate=30:duration=600",
                       "-f",      "lavfi",
                       "-i",      "sine=frequency=440:sample_rate=48000:duration=600",
                       "-f",      "lavfi",
                       "-i",      "sine=frequency=1000:sample_rate=48000:duration=5",
                       "-map",    "0",
                       "-map",    "1",
                       "-map",    "2",
                       "-c:v",    "libx264",
                       "-preset", "ultrafast",
                       "-c:a",    "aac",
                       "-y",      p.string()},
                      [](int) {});
        return p;
    }();
    return path;
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so only growth
    // beyond the earlier peak can be seen.
    return double(usage.ru_maxrss) / 1024;
}

// The mix of a recording whose second track ended early: the memory it holds (this used to be
// everything after the early end: 510 MB for ten minutes).
void BM_AudioMixdownEarlyEndTenMinutes(benchmark::State& state)
{
    const auto& source = earlyEndTenMinutes();
    const auto out = benchFolder() / "early-mixed.mp4";
    MovieMixdown::Statistics statistics;
    double grown = 0;
    for (auto _ : state) {
        std::filesystem::remove(out);
        const double before = peakResidentMegabytes();
        MovieMixdown::run(source, out, {}, &statistics);
        // Overwritten, not summed: a second iteration would start from the raised peak and report
        // close to 0, hence the single iteration registered below.
        grown = peakResidentMegabytes() - before;
    }
    state.counters["held_s"] = statistics.mostHeldSeconds;
    state.counters["peak_MB_added"] = grown;
}

} // namespace

// Benchmarks run in order of registration by default. This one must stay ahead of the recording
// ones, whose 2.5 GB of frames would lift the peak and hide the growth.
BENCHMARK(BM_AudioMixdownEarlyEndTenMinutes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
// Real time is reported because the work runs largely on other threads or in a child process,
// which the main thread's processor time leaves out.
BENCHMARK(BM_MediaWriterRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FfmpegCliRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AudioMixdownMinute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FfmpegCliAmixMinute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
