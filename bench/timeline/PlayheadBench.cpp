// One preview tick's playhead step over the editor's timeline: a 10-minute video shown whole at
// 1120 points, the ruler, the film strip with its twelve pictures of the recording and three span
// rows marking only their playhead areas, then painted by Qt's backing store as on screen. Run
// build/bench/zevrin_timeline_bench (offscreen; no display needed; the first run writes the
// recording into the build folder).

#include "Editor/TimeRuler.h"
#include "Editor/TrimStrip.h"
#include "Editor/ZoomTrackView.h"
#include "Platform/Media/MediaComposition.h"
#include "Platform/Media/MediaProbe.h"
#include "support/CachedRecording.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace zevrin;

namespace {

constexpr double videoSeconds = 600;
constexpr int widthPoints = 1120;

enum class Views { all, ruler, strip, rows, none };

void playheadStep(benchmark::State& state)
{
    const auto views = static_cast<Views>(state.range(0));
    QWidget timeline;
    timeline.resize(widthPoints + 28, 220);
    auto* ruler = new TimeRuler(&timeline);
    ruler->setGeometry(14, 0, widthPoints, 24);
    ruler->range = TrimRange(videoSeconds);
    ruler->shown = TimeWindow(videoSeconds);
    auto* strip = new TrimStrip(&timeline);
    strip->setGeometry(0, 26, widthPoints + 28, 72);
    strip->range = TrimRange(videoSeconds);
    strip->shown = TimeWindow(videoSeconds);
    strip->clips = ClipList(videoSeconds, {100, 200, 300, 400}, {1, 0, 2, 1, 1});
    // The strip paints the recording's pictures, as in the editor: a step that repaints the
    // strip under the playhead scales them again.
    const QString movie = bench::cachedRecording(QStringLiteral("playhead-600s.mp4"),
                                                 {videoSeconds, 2, QSize(1280, 720)});
    const MediaProbe::Result probe = MediaProbe::read(movie);
    if (!probe.info) {
        state.SkipWithError("the recording could not be written or read");
        return;
    }
    std::vector<ZoomTrackView*> rows;
    for (int i = 0; i < 3; ++i) {
        auto* row = new ZoomTrackView(&timeline);
        row->setGeometry(14, 104 + 38 * i, widthPoints, 34);
        row->duration = videoSeconds;
        row->range = TrimRange(videoSeconds);
        row->shown = TimeWindow(videoSeconds);
        for (double t = 5; t < videoSeconds; t += 20)
            row->spans.push_back({t, t + 8, "2×"});
        rows.push_back(row);
    }
    timeline.show();
    strip->loadThumbnails(MediaComposition::of(*probe.info));
    const auto shown = [strip] {
        return std::count_if(strip->thumbs().begin(), strip->thumbs().end(),
                             [](const QImage& image) { return !image.isNull(); });
    };
    QElapsedTimer waited;
    waited.start();
    while (shown() < TrimStrip::thumbCount && waited.elapsed() < 60'000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (shown() < TrimStrip::thumbCount) {
        state.SkipWithError("the film strip's pictures did not arrive");
        return;
    }
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();

    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 60;
        if (t > videoSeconds)
            t = 0;
        if (views == Views::all || views == Views::ruler)
            ruler->setPlayhead(t);
        if (views == Views::all || views == Views::strip)
            strip->setPlayhead(t);
        if (views == Views::all || views == Views::rows)
            for (ZoomTrackView* row : rows)
                row->setPlayhead(t);
        QApplication::processEvents();
    }
}
// The whole step, then each view alone to see where the time goes.
BENCHMARK(playheadStep)
    ->Unit(benchmark::kMicrosecond)
    ->ArgName("views")
    ->Arg(int(Views::all))
    ->Arg(int(Views::ruler))
    ->Arg(int(Views::strip))
    ->Arg(int(Views::rows))
    ->Arg(int(Views::none));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
