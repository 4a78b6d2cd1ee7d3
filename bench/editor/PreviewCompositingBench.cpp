// The editor preview's whole picture chain per frame, as the player's render thread runs it: a
// 1080p frame scaled to the preview's size, two blur boxes, click ring and halo, the recorded
// pointer, a zoom of 2, a framed look with shadow and rounded corners, and a webcam bubble
// (a plain drawn circle). At the preview's 1280x720 and at the full 1920x1080 the export works
// at; and the two blur boxes alone, on every pixel and on the blur's coarse grid. Run
// build/bench/zevrin_preview_bench (offscreen); for one core:
// taskset -c 0 build/bench/zevrin_preview_bench (the row pool then keeps no helpers).

#include "Core/Recording/PointerTrack.h"
#include "Editor/BlurStore.h"
#include "Editor/PreviewCompositor.h"
#include "Export/CamStore.h"
#include "Export/PointerArt.h"
#include "Export/TrimFrames.h"
#include "Platform/Graphics/ImageOps.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zevrin {
namespace {

QImage screenLike1080p()
{
    QImage image(1920, 1080, ImageOps::format);
    image.fill(QColor(240, 240, 236));
    QPainter painter(&image);
    for (int line = 0; line < 40; ++line)
        painter.fillRect(40, 24 + line * 26, 400 + (line * 137) % 1300, 14,
                         QColor(40 + line * 3, 40, 60));
    painter.fillRect(1100, 200, 600, 500, QColor(60, 120, 220));
    return image;
}

// A bubble in the lower right corner, drawn at the frame's scale.
class CircleBubble final : public FrameLayer
{
public:
    QImage draw(QImage out, double) const override
    {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(200, 120, 80));
        painter.setPen(QPen(Qt::white, out.width() / 320.0));
        const double d = out.width() * 0.15;
        painter.drawEllipse(QRectF(out.width() - d * 1.2, out.height() - d * 1.2, d, d));
        return out;
    }
};

std::shared_ptr<PointerArt> arrowPointer()
{
    QImage arrow(48, 48, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF({{0, 0}, {0, 40}, {12, 30}, {28, 28}}));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    arrow.save(&buffer, "PNG");
    PointerTrack track;
    track.area = {1920, 1080};
    track.shapes.push_back({std::vector<std::uint8_t>(png.begin(), png.end()), 24, 24, 0, 0});
    for (int i = 0; i < 100; ++i)
        track.add(i / 10.0, 400 + i * 8, 300 + i * 3, 0);
    return std::make_shared<PointerArt>(std::move(track));
}

void PreviewChain(benchmark::State& state)
{
    const QSize shown(int(state.range(0)), int(state.range(1)));
    BlurStore store;
    CamStore cams;
    store.setValue({BlurSegment{0,
                                10,
                                {BlurBox{0.05, 0.1, 0.3, 0.2}, BlurBox{0.6, 0.6, 0.3, 0.2}},
                                BlurSegment::Style::blur}});
    store.setLook(VideoLook(VideoLook::Background::ocean, 0.08, 0.025, true, true, true));
    const RecEvents events("clip.mp4", RecEvents::Area{1920, 1080},
                           {{"M", 0.5, 500, 300}, {"L", 0.9, 600, 320}});
    store.setEvents(events);
    store.setPlan(ZoomPlan({ZoomSegment{0, 10, 2}}, &events, 10));
    cams.set(std::make_shared<CircleBubble>());
    PreviewCompositor compositor(store, cams, arrowPointer());
    compositor.setEditedSize({1920, 1080});
    compositor.setShownSize(shown);
    const QImage frame = screenLike1080p();
    // The look's backdrop, shadow and corner mask are made once per size and kept; so is the
    // pointer art. A frame before the timing keeps that out of the per-frame figure.
    benchmark::DoNotOptimize(compositor.compose(frame, 1));
    double t = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(compositor.compose(frame, t));
        t = t < 8 ? t + 1.0 / 60 : 1;
    }
}
// Several repetitions on a shared machine: the median is the typical frame, the best the cost
// when nothing else ran; the CPU time counts every thread of the process, so on one core (under
// taskset) it is the whole work of a frame.
void onASharedMachine(benchmark::internal::Benchmark* run)
{
    run->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->Repetitions(7)
        ->ComputeStatistics(
            "best",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}
BENCHMARK(PreviewChain)->Args({1280, 720})->Args({1920, 1080})->Apply(onASharedMachine);

// The chain's two blur boxes alone at the preview's size, on the pixels themselves (factor 1)
// and on the coarse grid the blur picks for their sigma (factor 0), side by side in one run.
void PreviewBlurBoxes(benchmark::State& state)
{
    const QImage frame = PreviewCompositor::fitted(screenLike1080p(), {1920, 1080}, {1280, 720});
    const std::vector<QRect> areas{QRect(64, 72, 384, 144), QRect(768, 432, 384, 144)};
    const double sigma = TrimFrames::blurSigma(frame.width());
    const int factor = state.range(0) > 0 ? int(state.range(0)) : ImageOps::blurFactor(sigma);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ImageOps::blurredParts(frame, sigma, areas, ImageOps::Edges::clamp, factor));
    state.SetLabel("factor " + std::to_string(factor));
}
BENCHMARK(PreviewBlurBoxes)->Arg(1)->Arg(0)->Apply(onASharedMachine);

// The machine's load when the run started (one, five and fifteen minutes), beside the figures.
std::string loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readLine().trimmed().split(' ').mid(0, 3).join(' ').toStdString();
}

} // namespace
} // namespace zevrin

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::AddCustomContext("load", zevrin::loadAverage());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
