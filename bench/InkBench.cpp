// Speed of the ink algorithms at the sizes a busy screen reaches: thousands of strokes under a
// dragged eraser or a full repaint, and shape recognition when a long stroke ends.

#include "Core/Geometry/DrawingContext.h"
#include "Core/Ink/Eraser.h"
#include "Core/Ink/InkStroke.h"
#include "Core/Ink/Shapes.h"
#include "Core/Ink/StrokeRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace zevrin;

namespace {

// Hand-drawn-looking strokes spread over a 1920x1080 canvas: short random walks of 20 to 80
// samples, a third of them pressure pens and a sixth highlighters.
std::vector<std::shared_ptr<InkStroke>> canvasStrokes(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, 1920), y(0, 1080), turn(-0.6, 0.6), unit(0, 1);
    std::uniform_int_distribution<int> length(20, 80);
    std::vector<std::shared_ptr<InkStroke>> strokes;
    strokes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const bool highlighter = i % 6 == 5;
        auto stroke = std::make_shared<InkStroke>(
            RGBA(0.9, 0.2, 0.1, highlighter ? 0.45 : 1), highlighter ? 26 : 6,
            highlighter ? StrokeKind::highlighter : StrokeKind::pen, i % 3 == 0);
        Point at{x(random), y(random)};
        double heading = unit(random) * 2 * std::numbers::pi;
        const int samples = length(random);
        for (int s = 0; s < samples; ++s) {
            stroke->append(InkPoint(at, unit(random)), 0.75);
            heading += turn(random);
            at = at + Point{std::cos(heading), std::sin(heading)} * 3.0;
        }
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

void BM_EraserDragOver2000Strokes(benchmark::State& state)
{
    const auto strokes = canvasStrokes(2000);
    const double radius = 13; // pen size 6
    std::size_t position = 0;
    std::size_t touched = 0;
    for (auto _ : state) {
        // Eraser positions along a diagonal drag, one per iteration.
        const double t = static_cast<double>(position++ % 500) / 500;
        const Point centre{100 + 1700 * t, 100 + 880 * t};
        for (const auto& stroke : strokes)
            if (auto pieces = Eraser::erase(*stroke, centre, radius))
                touched += pieces->size() + 1;
        benchmark::DoNotOptimize(touched);
    }
    state.SetLabel("per eraser position");
}
BENCHMARK(BM_EraserDragOver2000Strokes);

void BM_RecognizeCircleOf200Points(benchmark::State& state)
{
    std::vector<Point> points;
    for (int i = 0; i < 200; ++i) {
        const double theta = 1.97 * std::numbers::pi * i / 199;
        const double r = 120 + 3 * std::sin(9 * theta);
        points.push_back({400 + r * std::cos(theta), 300 + r * std::sin(theta)});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartShapes::recognize(points, 6));
}
BENCHMARK(BM_RecognizeCircleOf200Points);

void BM_Render5000Strokes(benchmark::State& state)
{
    const auto strokes = canvasStrokes(5000);
    NullDrawingContext context;
    for (auto _ : state) {
        for (const auto& stroke : strokes)
            StrokeRenderer::draw(*stroke, context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Render5000Strokes)->Unit(benchmark::kMillisecond);

} // namespace
