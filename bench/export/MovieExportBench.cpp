// The export job against the ffmpeg program on a 60 s 1080p30 recording with two sound tracks,
// side by side in one run:
// - edited: zoom, two blur boxes, a frame look, a burnt-in caption and a clip at speed 2, against
//   ffmpeg running a like filter graph: trim and setpts for the pieces, gblur of the same sigma
//   over the boxes, crop and Lanczos scale for the zoom over the same span, Lanczos scale and
//   pad for the look, the same caption plate laid at the same place over the same span, rubberband
//   for the fast sound, amix for the tracks; at the same encoder settings (libx264 "medium", CRF
//   18, High profile, a key frame at least every 60 frames, x264's own thread count on both sides,
//   AAC 160 kbit/s). ffmpeg does less: its look has square corners and a plain backdrop, and its
//   filters work on YUV 4:2:0 where ours work on RGB. Goal: our wall time at most ffmpeg's, and
//   on two cores (taskset -c 6,7) at most 0.75 of its CPU time. x264 costs about the same on both
//   sides for like pictures and is most of either side's CPU, which bounds how far that goes.
// - trimmed: the end trimmed off, nothing else: the packets are copied. Goal: at least 50 times
//   faster than real time.
//
// Part of build/bench/zevrin_export_bench (offscreen; needs the ffmpeg program to make the
// recording and to compare). One iteration each; the counters give seconds (wall and CPU) and
// speed.

#include "Export/CaptionArt.h"
#include "Export/MovieExport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace zevrin {
namespace {

constexpr double recordingSeconds = 60;

QTemporaryDir& exportBenchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// CPU seconds used so far by this process, or by its finished children.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool runFFmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// A moving test picture over two tones, encoded the way the recorder does (fast H.264).
const QString& benchRecording()
{
    static const QString path = [] {
        const QString p = exportBenchFolder().filePath("recording.mp4");
        const bool made = runFFmpeg(
            {"-f",      "lavfi",    "-i",       "testsrc2=size=1920x1080:rate=30:duration=60",
             "-f",      "lavfi",    "-i",       "sine=frequency=440:sample_rate=48000:duration=60",
             "-f",      "lavfi",    "-i",       "sine=frequency=1000:sample_rate=48000:duration=60",
             "-map",    "0",        "-map",     "1",
             "-map",    "2",        "-c:v",     "libx264",
             "-preset", "veryfast", "-pix_fmt", "yuv420p",
             "-c:a",    "aac",      "-b:a",     "160k",
             p});
        return made ? p : QString();
    }();
    return path;
}

// A caption bar as the caption art gives it: only its plate, and where the plate lies.
const CaptionArt::Plate& captionPlate()
{
    static const CaptionArt::Plate plate = [] {
        QImage picture(1200, 110, QImage::Format_ARGB32_Premultiplied);
        picture.fill(qRgba(0, 0, 0, 160));
        return CaptionArt::Plate{picture, QPoint(360, 860)};
    }();
    return plate;
}

class BenchCaption : public CaptionArt::PlateSource
{
public:
    QSize pictureSize() const override { return {1920, 1080}; }
    std::optional<CaptionArt::Plate> plate(double t) const override
    {
        return t >= 5 && t < 50 ? std::optional(captionPlate()) : std::nullopt;
    }
};

// Runs a job to its end on this thread's event loop; its wall time in seconds, or -1.
double timeJob(const ExportRequest& request)
{
    const std::shared_ptr<ExportJob> job = standardExporter()(request);
    if (!job)
        return -1;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    job->start([&] { loop.quit(); });
    loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return job->status() == SaveSession::Status::completed ? seconds : -1;
}

ExportRequest benchRequest(const QString& to)
{
    ExportRequest request;
    request.source = benchRecording();
    request.range = TrimRange(recordingSeconds);
    request.to = exportBenchFolder().filePath(to);
    return request;
}

void EditedExportAgainstFFmpeg(benchmark::State& state)
{
    if (benchRecording().isEmpty()) {
        state.SkipWithError("the recording could not be made (is ffmpeg installed?)");
        return;
    }
    // Our edit: 20 s plain, 10 s at speed 2, 30 s plain.
    ExportRequest request = benchRequest("ours.mp4");
    request.speeds = {SpeedSegment{20, 30, 2}};
    request.recipe.zoom = ZoomPlan({{10, 40, 1.5}}, nullptr, recordingSeconds);
    request.recipe.blurs = {BlurSegment{0, 60, {BlurBox{0.05, 0.05, 0.2, 0.2}}},
                            BlurSegment{0, 60, {BlurBox{0.6, 0.6, 0.25, 0.2}}}};
    request.recipe.look = VideoLook(VideoLook::Background::ocean, 0.05, 0.04, false, false, false);
    request.recipe.captions = std::make_shared<BenchCaption>();

    const QString caption = exportBenchFolder().filePath("caption.png");
    if (!captionPlate().image.save(caption)) {
        state.SkipWithError("the caption picture could not be written");
        return;
    }
    // Times after the pieces are joined are output times: the zoom's source span 10–40 s is
    // 10–35 s of the output, the caption's 5–50 s is 5–45 s.
    const QString graph =
        "[0:v]split=3[p0][p1][p2];"
        "[p0]trim=0:20,setpts=PTS-STARTPTS[v0];[p1]trim=20:30,setpts=(PTS-STARTPTS)/2[v1];"
        "[p2]trim=30:60,setpts=PTS-STARTPTS[v2];[v0][v1][v2]concat=n=3:v=1:a=0,fps=30,"
        "split=3[base][b1][b2];"
        "[b1]crop=iw*0.2:ih*0.2:iw*0.05:ih*0.05,gblur=sigma=38.4[c1];"
        "[b2]crop=iw*0.25:ih*0.2:iw*0.6:ih*0.6,gblur=sigma=38.4[c2];"
        "[base][c1]overlay=W*0.05:H*0.05[o1];[o1][c2]overlay=W*0.6:H*0.6,split=3[z0][z1][z2];"
        "[z0]trim=0:10,setpts=PTS-STARTPTS[y0];"
        "[z1]trim=10:35,setpts=PTS-STARTPTS,crop=iw/1.5:ih/1.5,"
        "scale=1920:1080:flags=lanczos,setsar=1[y1];"
        "[z2]trim=35:60,setpts=PTS-STARTPTS[y2];[y0][y1][y2]concat=n=3:v=1:a=0,"
        "scale=1728:972:flags=lanczos,pad=1920:1080:96:54:color=0x1d4e89[framed];"
        "[framed][1:v]overlay=360:860:enable='between(t,5,45)'[v];"
        "[0:a:0][0:a:1]amix=inputs=2:normalize=0,asplit=3[a0][a1][a2];"
        "[a0]atrim=0:20,asetpts=PTS-STARTPTS[s0];"
        "[a1]atrim=20:30,asetpts=PTS-STARTPTS,rubberband=tempo=2[s1];"
        "[a2]atrim=30:60,asetpts=PTS-STARTPTS[s2];[s0][s1][s2]concat=n=3:v=0:a=1[a]";
    for (auto _ : state) {
        const double ourCpu0 = cpuSeconds(RUSAGE_SELF);
        const double ours = timeJob(request);
        const double ourCpu = cpuSeconds(RUSAGE_SELF) - ourCpu0;
        const double theirCpu0 = cpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer timer;
        timer.start();
        const bool theirsDone = runFFmpeg({"-i",
                                           benchRecording(),
                                           "-i",
                                           caption,
                                           "-filter_complex",
                                           graph,
                                           "-map",
                                           "[v]",
                                           "-map",
                                           "[a]",
                                           "-c:v",
                                           "libx264",
                                           "-preset",
                                           "medium",
                                           "-crf",
                                           "18",
                                           "-profile:v",
                                           "high",
                                           "-g",
                                           "60",
                                           "-pix_fmt",
                                           "yuv420p",
                                           "-c:a",
                                           "aac",
                                           "-b:a",
                                           "160k",
                                           "-movflags",
                                           "+faststart",
                                           exportBenchFolder().filePath("theirs.mp4")});
        const double theirs = double(timer.nsecsElapsed()) / 1e9;
        const double theirCpu = cpuSeconds(RUSAGE_CHILDREN) - theirCpu0;
        if (ours < 0 || !theirsDone) {
            state.SkipWithError(ours < 0 ? "our export failed" : "ffmpeg failed");
            return;
        }
        state.SetIterationTime(ours);
        state.counters["s_ours"] = ours;
        state.counters["s_ffmpeg"] = theirs;
        state.counters["ours_over_ffmpeg"] = ours / theirs;
        state.counters["cpu_s_ours"] = ourCpu;
        state.counters["cpu_s_ffmpeg"] = theirCpu;
        state.counters["cpu_ours_over_ffmpeg"] = ourCpu / theirCpu;
    }
}
BENCHMARK(EditedExportAgainstFFmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

void TrimOnlyExport(benchmark::State& state)
{
    if (benchRecording().isEmpty()) {
        state.SkipWithError("the recording could not be made (is ffmpeg installed?)");
        return;
    }
    ExportRequest request = benchRequest("trimmed.mp4");
    request.range.end = 50;
    for (auto _ : state) {
        const double seconds = timeJob(request);
        if (seconds < 0) {
            state.SkipWithError("our export failed");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["times_real_time"] = request.range.length() / seconds;
    }
}
BENCHMARK(TrimOnlyExport)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

} // namespace
} // namespace zevrin
