// The cost, without a compositing manager, of cutting a 1920x1080 overlay panel's shape after
// one stroke segment was drawn on a busy canvas: the whole panel painted, flattened and
// measured again (as every repaint once did), against only the area the segment touched.
// Run build/bench/zevrin_overlay_bench (offscreen; no display needed).

#include "Core/Ink/InkStroke.h"
#include "Core/Ink/StrokeRenderer.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/Graphics/QPainterDrawingContext.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace zevrin;

namespace {

const QSize panelSize(1920, 1080);

// Hand-drawn-looking strokes over the panel, a sixth of them highlighters.
std::vector<std::shared_ptr<InkStroke>> canvasStrokes(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, 1920), y(0, 1080), turn(-0.6, 0.6), unit(0, 1);
    std::vector<std::shared_ptr<InkStroke>> strokes;
    for (int i = 0; i < count; ++i) {
        const bool highlighter = i % 6 == 5;
        auto stroke = std::make_shared<InkStroke>(
            RGBA(0.9, 0.2, 0.1, highlighter ? 0.45 : 1), highlighter ? 26 : 6,
            highlighter ? StrokeKind::highlighter : StrokeKind::pen, false);
        Point at{x(random), y(random)};
        double heading = unit(random) * 2 * std::numbers::pi;
        for (int s = 0; s < 50; ++s) {
            stroke->append(InkPoint(at, 0.5), 0.75);
            heading += turn(random);
            at = at + Point{std::cos(heading), std::sin(heading)} * 3.0;
        }
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

// Paints what meets the area, as the canvas does.
OverlayPanel::Renderer renderer(const std::vector<std::shared_ptr<InkStroke>>& strokes)
{
    return [&strokes](QPainter& painter, const QRect& area) {
        QPainterDrawingContext context(painter);
        const Rect dirty(area.x(), area.y(), area.width(), area.height());
        for (const auto& stroke : strokes) {
            if (stroke->renderBounds().intersects(dirty))
                StrokeRenderer::draw(*stroke, context);
        }
    };
}

struct Scene
{
    std::vector<std::shared_ptr<InkStroke>> strokes = canvasStrokes(200);
    QRegion shape;
    QRect segment;

    Scene()
    {
        shape = OverlayPanel::reshapedInk(QRegion(), QRect(QPoint(0, 0), panelSize), panelSize,
                                          renderer(strokes));
        // One more segment of a pen stroke in progress, as a pointer move adds it.
        auto stroke =
            std::make_shared<InkStroke>(RGBA(0.1, 0.3, 0.9, 1), 6, StrokeKind::pen, false);
        stroke->append(InkPoint({900, 500}, 0.5), 0.75);
        stroke->append(InkPoint({912, 506}, 0.5), 0.75);
        strokes.push_back(stroke);
        const Rect r = stroke->renderBounds();
        segment =
            QRect(static_cast<int>(std::floor(r.minX())), static_cast<int>(std::floor(r.minY())),
                  static_cast<int>(std::ceil(r.width())) + 2,
                  static_cast<int>(std::ceil(r.height())) + 2);
    }
};

void BM_PanelShapeWholePanelAfterOneSegment(benchmark::State& state)
{
    Scene scene;
    const auto render = renderer(scene.strokes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(OverlayPanel::reshapedInk(
            scene.shape, QRect(QPoint(0, 0), panelSize), panelSize, render));
    }
}
BENCHMARK(BM_PanelShapeWholePanelAfterOneSegment)->Unit(benchmark::kMillisecond);

void BM_PanelShapeSegmentAreaOnly(benchmark::State& state)
{
    Scene scene;
    const auto render = renderer(scene.strokes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            OverlayPanel::reshapedInk(scene.shape, scene.segment, panelSize, render));
    }
}
BENCHMARK(BM_PanelShapeSegmentAreaOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The shape is measured through the toolkit's bitmaps, which need a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
