// Per-frame cost of following scrolled content: a capture is reduced to brightness, hashed into
// a content frame and compared with the previous frame; settled captures are also cut into line
// segments.

#include "Core/Sticky/ContentFrame.h"
#include "Core/Sticky/LineSegments.h"

#include "tests/core/Sticky/SyntheticPage.h"

#include <benchmark/benchmark.h>

#include <thread>

using namespace zevrin;

namespace {

constexpr int scrollRows = 137;

struct Capture
{
    int w;
    int h;
    int bytesPerRow;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

// Two captures of a text page, the second scrolled down by scrollRows, with padded rows.
Capture scrolledCapture(int width, int height)
{
    const synthetic::Image doc = synthetic::textPage(width, height + scrollRows, 2024);
    const int bytesPerRow = width * 4 + 64;
    return {
        width, height, bytesPerRow,
        synthetic::toArgb2101010(synthetic::crop(doc, 0, 0, width, height), bytesPerRow),
        synthetic::toArgb2101010(synthetic::crop(doc, 0, scrollRows, width, height), bytesPerRow)};
}

void StickyBrightness(benchmark::State& state)
{
    const Capture c =
        scrolledCapture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint32_t> image;
    for (auto _ : state) {
        ContentFrame::brightness(c.after, c.w, c.h, c.bytesPerRow, image);
        benchmark::DoNotOptimize(image.data());
    }
}

void StickyFrameWithoutPrevious(benchmark::State& state)
{
    const Capture c =
        scrolledCapture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto image = ContentFrame::brightness(c.after, c.w, c.h, c.bytesPerRow);
    for (auto _ : state) {
        auto frame = ContentFrame::make(*image, c.w, c.h);
        benchmark::DoNotOptimize(frame);
    }
}

// Runs `frameOf(capture, previous, image)` for every frame of the benchmark on the scrolled
// capture, with the unscrolled one as the previous capture, and checks that it finds the scroll.
template <class FrameOf> void detectEveryFrame(benchmark::State& state, FrameOf&& frameOf)
{
    const Capture c =
        scrolledCapture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto oldImage = ContentFrame::brightness(c.before, c.w, c.h, c.bytesPerRow);
    const auto oldFrame = ContentFrame::make(*oldImage, c.w, c.h);
    const ContentFrame::Previous previous{*oldImage, *oldFrame};
    std::vector<std::uint32_t> image;
    std::size_t found = 0;
    for (auto _ : state) {
        const ContentFrame frame = frameOf(c, previous, image);
        found = frame.shifts.size();
        benchmark::DoNotOptimize(frame);
    }
    if (found != 1) {
        state.SkipWithError("the scroll was not detected");
    }
}

// The whole per-frame work on one thread: brightness, both hash passes, comparison and detection.
void StickyDetect(benchmark::State& state)
{
    detectEveryFrame(state, [](const Capture& c, ContentFrame::Previous previous,
                               std::vector<std::uint32_t>& image) {
        auto builder =
            ContentFrame::Builder::start(c.after, c.w, c.h, c.bytesPerRow, image, previous);
        builder->reduce(0, builder->strips());
        return builder->finish();
    });
}

// The same work split as a capture queue with one helper thread runs it: each thread reduces
// half of the strips, and the detection follows once both halves are done. The helper is started
// for every frame, so its start-up cost is included; the queue's own thread, which starts at
// once, takes the larger half.
void StickyDetectTwoThreads(benchmark::State& state)
{
    detectEveryFrame(state, [](const Capture& c, ContentFrame::Previous previous,
                               std::vector<std::uint32_t>& image) {
        auto builder =
            ContentFrame::Builder::start(c.after, c.w, c.h, c.bytesPerRow, image, previous);
        const int half = (builder->strips() + 1) / 2;
        std::thread helper([&] { builder->reduce(half, builder->strips()); });
        builder->reduce(0, half);
        helper.join();
        return builder->finish();
    });
}

// The per-frame work through the two separate calls, brightness() and then make().
void StickyDetectTwoCalls(benchmark::State& state)
{
    detectEveryFrame(state, [](const Capture& c, ContentFrame::Previous previous,
                               std::vector<std::uint32_t>& image) {
        ContentFrame::brightness(c.after, c.w, c.h, c.bytesPerRow, image);
        return *ContentFrame::make(image, c.w, c.h, previous);
    });
}

// Only the comparison of two hashed frames.
void StickyScrollDetectOnly(benchmark::State& state)
{
    const Capture c =
        scrolledCapture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto oldImage = ContentFrame::brightness(c.before, c.w, c.h, c.bytesPerRow);
    const auto newImage = ContentFrame::brightness(c.after, c.w, c.h, c.bytesPerRow);
    const auto oldFrame = ContentFrame::make(*oldImage, c.w, c.h);
    const auto newFrame = ContentFrame::make(*newImage, c.w, c.h);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto shifts = ScrollDetect::detect(*oldImage, *newImage, c.w, c.h, oldFrame->v,
                                                 newFrame->v, ScrollDetect::Orientation::vertical);
        found = shifts.size();
        benchmark::DoNotOptimize(shifts.data());
    }
    if (found != 1) {
        state.SkipWithError("the scroll was not detected");
    }
}

void StickyLineSegments(benchmark::State& state)
{
    const Capture c =
        scrolledCapture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto image = ContentFrame::brightness(c.after, c.w, c.h, c.bytesPerRow);
    std::size_t segments = 0;
    for (auto _ : state) {
        auto segs = LineSegments::make(*image, c.w, c.h);
        segments = segs->hash.size();
        benchmark::DoNotOptimize(segs);
    }
    state.counters["segments"] = static_cast<double>(segments);
}

void frameSizes(benchmark::internal::Benchmark* b)
{
    b->Args({1600, 1200})->Args({2880, 1800})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(StickyBrightness)->Apply(frameSizes);
BENCHMARK(StickyFrameWithoutPrevious)->Apply(frameSizes);
BENCHMARK(StickyDetect)->Apply(frameSizes);
BENCHMARK(StickyDetectTwoThreads)->Apply(frameSizes)->UseRealTime();
BENCHMARK(StickyDetectTwoCalls)->Apply(frameSizes);
BENCHMARK(StickyScrollDetectOnly)->Apply(frameSizes);
BENCHMARK(StickyLineSegments)->Apply(frameSizes);
