// Building the zoom plan of a long recording (once per change of the zoom spans) and reading the
// camera and the time map on every frame of preview and export.
#include "Core/Edit/TimeMap.h"
#include "Core/Edit/ZoomPlan.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace zevrin;

namespace {

// One hour with a click every two seconds and pointer moves at ten per second.
RecEvents hourOfEvents()
{
    RecEvents log("bench.mp4", {1920, 1080}, {});
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(0, 1920), y(0, 1080);
    for (int i = 0; i < 36000; ++i) {
        const double t = i / 10.0;
        log.events.push_back({i % 20 == 0 ? "L" : "M", t, x(rng), y(rng)});
    }
    return log;
}

void ZoomPlanBuildHour(benchmark::State& state)
{
    const RecEvents log = hourOfEvents();
    const std::vector<ZoomSegment> spans = ZoomPlan::autoSegments(&log, 3600, 2);
    for (auto _ : state) {
        ZoomPlan plan(spans, &log, 3600);
        benchmark::DoNotOptimize(plan.frameCount());
    }
}
BENCHMARK(ZoomPlanBuildHour)->Unit(benchmark::kMillisecond);

// Many separate spans: one second of zoom every two seconds.
void ZoomPlanBuildHourManySpans(benchmark::State& state)
{
    const RecEvents log = hourOfEvents();
    std::vector<ZoomSegment> spans;
    for (double t = 0; t + 1 <= 3600; t += 2) {
        spans.push_back({t, t + 1, 2});
    }
    for (auto _ : state) {
        ZoomPlan plan(spans, &log, 3600);
        benchmark::DoNotOptimize(plan.frameCount());
    }
}
BENCHMARK(ZoomPlanBuildHourManySpans)->Unit(benchmark::kMillisecond);

void ZoomPlanAt(benchmark::State& state)
{
    const RecEvents log = hourOfEvents();
    const ZoomPlan plan(ZoomPlan::autoSegments(&log, 3600, 2), &log, 3600);
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plan.at(t));
        t = t > 3600 ? 0 : t + 1 / 30.0;
    }
}
BENCHMARK(ZoomPlanAt);

void TimeMapOutput(benchmark::State& state)
{
    ClipList clips(3600);
    for (double p = 10; p < 3600; p += 10) {
        clips.split(p);
    }
    for (size_t i = 0; i < clips.count(); i += 3) {
        clips.setSpeed(i, i % 2 == 0 ? 2 : 0);
    }
    const TimeMap map(0, 3600, clips.segments());
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.output(t));
        benchmark::DoNotOptimize(map.source(t));
        t = t > 3600 ? 0 : t + 1 / 30.0;
    }
}
BENCHMARK(TimeMapOutput);

} // namespace
