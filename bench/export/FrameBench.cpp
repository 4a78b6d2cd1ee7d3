// The export's frame functions on a 1920x1080 frame, each on its own and as the chain an export
// runs per frame (two blur boxes and a pixellated one, click ring and halo, a framed look with
// shadow and rounded corners, then the scaler to 720p). Part of build/bench/zevrin_export_bench.

#include "Export/LookArt.h"
#include "Export/TrimFrames.h"
#include "Platform/Graphics/ImageOps.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace zevrin {
namespace {

// Draws the picture that the four benchmarks work on. Each one builds it before its timing loop,
// so the drawing stays out of the figures. The 40 lines of text, 26 pixels apart, fill y = 20 to
// 1060, and the solid rectangle is painted last, over part of them.
QImage busyFrame1080p()
{
    QImage image(1920, 1080, ImageOps::format);
    image.fill(QColor(240, 240, 236));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    for (int line = 0; line < 40; ++line)
        painter.drawText(
            QRect(40, 20 + line * 26, 1800, 26),
            QStringLiteral("Line %1 of a busy screen with text and numbers 0123456789").arg(line));
    painter.fillRect(1100, 200, 600, 500, QColor(60, 120, 220));
    return image;
}

// Box values are fractions of the frame: {0.05, 0.1, 0.3, 0.2} on 1920x1080 is 576x216 pixels at
// (96, 108). The spans run from 0 to 10, so the frame time 1 that the benchmarks pass falls inside
// them.
const std::vector<BlurSegment>& boxes()
{
    // Built on the first call and then handed out by reference, so calling boxes() inside a timed
    // loop does not build the vectors again.
    static const std::vector<BlurSegment> spans = {
        BlurSegment{0,
                    10,
                    {BlurBox{0.05, 0.1, 0.3, 0.2}, BlurBox{0.6, 0.6, 0.3, 0.2}},
                    BlurSegment::Style::blur},
        BlurSegment{0, 10, {BlurBox{0.4, 0.3, 0.2, 0.2}}, BlurSegment::Style::pixelate}};
    return spans;
}

void HiddenBoxes1080p(benchmark::State& state)
{
    const QImage frame = busyFrame1080p();
    for (auto _ : state)
        benchmark::DoNotOptimize(TrimFrames::hidden(frame, 1, boxes()));
}
// Wall time is what counts here: by default the library's CPU time covers just the thread running
// the loop and would miss work done on others.
BENCHMARK(HiddenBoxes1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void FramedLook1080p(benchmark::State& state)
{
    const QImage frame = busyFrame1080p();
    const VideoLook look(VideoLook::Background::ocean, 0.08, 0.025, true, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(LookArt::framed(frame, look));
}
BENCHMARK(FramedLook1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void Scale1080pTo720p(benchmark::State& state)
{
    const QImage frame = busyFrame1080p();
    for (auto _ : state)
        benchmark::DoNotOptimize(TrimFrames::scaled(frame, QSize(1280, 720)));
}
BENCHMARK(Scale1080pTo720p)->Unit(benchmark::kMillisecond)->UseRealTime();

void ExportChain1080p(benchmark::State& state)
{
    const QImage frame = busyFrame1080p();
    const VideoLook look(VideoLook::Background::ocean, 0.08, 0.025, true, true, true);
    // Both entries come before the frame time 1 used below, by 0.5 s and 0.1 s. Their positions
    // are in the pixels of the unframed 1920x1080 picture.
    const RecEvents log("clip.mp4", RecEvents::Area{1920, 1080},
                        {{"M", 0.5, 500, 300}, {"L", 0.9, 600, 320}});
    for (auto _ : state) {
        QImage out = TrimFrames::hidden(frame, 1, boxes());
        // Marks go on before the framing, while the log's positions still match the picture's own
        // pixels.
        out = LookArt::marks(out, 1, look, log);
        out = LookArt::framed(out, look);
        benchmark::DoNotOptimize(TrimFrames::scaled(out, QSize(1280, 720)));
    }
}
BENCHMARK(ExportChain1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zevrin
