// The GIF writer against ffmpeg's palettegen + paletteuse (at their defaults) on a screen-like
// clip: 10 s of 1280x720 at 10 fps with text, flat areas and a window that moves. Both GIFs are
// read back with giflib and every frame is compared with its source frame; the counters give the
// mean PSNR, the file size and the time of each. The goal: a mean PSNR at least ffmpeg's at no
// more than 1.2 times its size.
//
// Part of build/bench/zevrin_export_bench (offscreen; needs the ffmpeg program). One iteration:
// the clip is made once per run in a temporary folder.

#include "Export/GifMaker.h"
#include "Platform/Media/TrackDecoder.h"

#include "media/GifReadBack.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace zevrin {
namespace {

// A drawn clip is encoded once, decoded again, and turned into a GIF by both writers; each GIF is
// then scored against the decoded pictures. These constants shape both the drawing and the raw
// stream sent to ffmpeg, so the two agree on the frame size. Width and height must stay even,
// because the clip is encoded as yuv420p, which halves both for colour.
constexpr int clipWidth = 1280;
constexpr int clipHeight = 720;
constexpr int clipFPS = 10;
constexpr int clipFrames = 100;

// Made on the first call and removed with its contents when the program ends. The clip and both
// GIFs live here, so a repeated run finds the clip already made.
QTemporaryDir& benchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

QImage screenFrame(int index)
{
    // On a little-endian machine this format lies in memory as B, G, R and a fourth byte, which is
    // the bgra that writeClip announces. At 4 bytes a pixel the rows have no padding.
    QImage image(clipWidth, clipHeight, QImage::Format_RGB32);
    image.fill(QColor(58, 110, 165)); // the desktop
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A document window: title bar, side bar, lines of text.
    painter.fillRect(60, 40, 760, 620, QColor(250, 250, 250));
    painter.fillRect(60, 40, 760, 32, QColor(222, 222, 226));
    painter.fillRect(60, 72, 170, 588, QColor(238, 240, 244));
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(QRect(70, 44, 600, 24), QStringLiteral("Quarterly report - Editor"));
    for (int line = 0; line < 24; ++line) {
        painter.setPen(line % 7 == 0 ? QColor(20, 80, 200) : QColor(40, 40, 40));
        painter.drawText(QRect(250, 90 + line * 23, 560, 22),
                         QStringLiteral("Line %1: revenue grew in every region; costs stayed "
                                        "flat over the quarter.")
                             .arg(line + 1));
    }
    for (int item = 0; item < 12; ++item)
        painter.drawText(QRect(76, 90 + item * 30, 150, 24),
                         QStringLiteral("Section %1").arg(item + 1));
    // A chat window sliding across.
    const int x = 420 + index * 6;
    // The window moves 6 pixels right per frame, from x = 420 to 1014, and from frame 81 its right
    // edge passes 1280 and is cut off. It sinks 2 pixels per frame and jumps back up at frame 50,
    // from y = 298 to 200.
    const int y = 200 + (index % 50) * 2;
    // The half-transparent shadow has to come before the white window, which covers all of it but
    // a 6-pixel edge.
    painter.fillRect(x + 6, y + 6, 380, 260, QColor(0, 0, 0, 60));
    painter.fillRect(x, y, 380, 260, Qt::white);
    painter.fillRect(x, y, 380, 30, QColor(45, 45, 52));
    painter.setPen(Qt::white);
    painter.drawText(QRect(x + 10, y + 4, 360, 22), QStringLiteral("Team chat"));
    painter.setPen(QColor(30, 30, 30));
    for (int line = 0; line < 8; ++line) {
        painter.fillRect(x + 10, y + 40 + line * 27, 24, 24, QColor::fromHsv(line * 40, 160, 220));
        painter.drawText(QRect(x + 42, y + 42 + line * 27, 330, 22),
                         QStringLiteral("Message %1 about frame %2").arg(line).arg(index));
    }
    return image;
}

// H.264 at a high quality, as a finished edit would be.
bool writeClip(const QString& path)
{
    QProcess ffmpeg;
    // Raw video has no header, so the format, size and rate given before -i are all ffmpeg knows
    // about the input; the options after it describe the output. The lone "-" makes it read from
    // standard input.
    ffmpeg.start("ffmpeg", {"-v",
                            "error",
                            "-y",
                            "-f",
                            "rawvideo",
                            "-pix_fmt",
                            "bgra",
                            "-s",
                            QStringLiteral("%1x%2").arg(clipWidth).arg(clipHeight),
                            "-r",
                            QString::number(clipFPS),
                            "-i",
                            "-",
                            "-c:v",
                            "libx264",
                            "-crf",
                            "16",
                            "-pix_fmt",
                            "yuv420p",
                            path});
    if (!ffmpeg.waitForStarted())
        return false;
    for (int i = 0; i < clipFrames; ++i) {
        const QImage frame = screenFrame(i);
        // One frame is 1280 x 720 x 4 = 3,686,400 bytes. ffmpeg cuts the stream by that count
        // alone, so a frame of another size would shift all that follow.
        ffmpeg.write(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes());
        // No event loop runs here, so write() just queues the bytes, and this wait lets them flow
        // into the pipe as the frames are drawn.
        ffmpeg.waitForBytesWritten(-1);
    }
    // The end of the input tells ffmpeg that the clip is complete; without it the unlimited wait
    // below would not return.
    ffmpeg.closeWriteChannel();
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

// Decodes the finished clip instead of using the drawn frames, so the H.264 loss is part of the
// reference and is not charged to either GIF.
std::vector<QImage> sourceFrames(const QString& path)
{
    std::vector<QImage> frames;
    TrackDecoder decoder(path, 0);
    while (const AVFrame* frame = decoder.next())
        frames.push_back(decoder.image(frame, QSize(), 0));
    return frames;
}

double meanPSNR(const test::GifReadBack& gif, const std::vector<QImage>& sources)
{
    if (gif.frames.empty())
        return 0;
    double sum = 0;
    // Frames are paired by index and the longer list's tail is ignored, so 98 GIF frames against
    // 100 sources give the mean of the first 98 pairs. Read the score together with the frame
    // counters, since a frame missing in the middle shifts every later pair.
    const std::size_t n = std::min(gif.frames.size(), sources.size());
    for (std::size_t i = 0; i < n; ++i)
        sum += test::psnr(gif.frames[i], sources[i]);
    return sum / static_cast<double>(n);
}

void GifAgainstFFmpeg720p(benchmark::State& state)
{
    const QString clip = benchFolder().filePath("screen.mp4");
    if (!QFileInfo::exists(clip) && !writeClip(clip)) {
        state.SkipWithError("the clip could not be made (is ffmpeg installed?)");
        return;
    }
    const std::vector<QImage> sources = sourceFrames(clip);
    const QString ours = benchFolder().filePath("ours.gif");
    const QString theirs = benchFolder().filePath("ffmpeg.gif");
    double oursSeconds = 0;
    double theirSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // This time and ffmpeg's below both run from the clip to the written GIF; ffmpeg's also
        // includes starting its process.
        GifMaker::make(clip, ours, clipWidth, clipHeight, GifMaker::standardFPS, {});
        oursSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        QProcess ffmpeg;
        // The clip is split in two because palettegen must see every frame before it gives its
        // palette, while paletteuse needs the same frames again to map them onto it.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", clip, "-filter_complex",
                                "split[a][b];[a]palettegen[p];[b][p]paletteuse", theirs});
        if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        theirSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    // Reading back and scoring come after the loop, so they add nothing to the benchmark's own
    // time.
    const test::GifReadBack oursBack = test::readGif(ours);
    const test::GifReadBack theirBack = test::readGif(theirs);
    state.counters["frames_source"] = static_cast<double>(sources.size());
    state.counters["frames_ours"] = static_cast<double>(oursBack.frames.size());
    state.counters["frames_ffmpeg"] = static_cast<double>(theirBack.frames.size());
    state.counters["psnr_ours"] = meanPSNR(oursBack, sources);
    state.counters["psnr_ffmpeg"] = meanPSNR(theirBack, sources);
    state.counters["kb_ours"] = static_cast<double>(QFileInfo(ours).size()) / 1024;
    state.counters["kb_ffmpeg"] = static_cast<double>(QFileInfo(theirs).size()) / 1024;
    state.counters["s_ours"] = oursSeconds;
    state.counters["s_ffmpeg"] = theirSeconds;
}
// With a single iteration, the times and files read after the loop belong to the one run that was
// measured.
BENCHMARK(GifAgainstFFmpeg720p)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace zevrin

int main(int argc, char** argv)
{
    // Must be set before the application object is made, which is when Qt picks its platform
    // plugin. A value already in the environment is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Needed although no window is shown: drawing text with QPainter relies on the fonts that
    // QGuiApplication sets up.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
