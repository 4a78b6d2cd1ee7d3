// Pointer lookups as the editor's preview and the export make them: one per output frame, over
// a five-minute recording sampled at 60 per second, with the pointer leaving the area now and
// then. Each iteration makes 10^6 lookups.

#include "Core/Recording/PointerTrack.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using zevrin::PointerTrack;

PointerTrack fiveMinuteTrack()
{
    PointerTrack track{{1920, 1080}, {{{0x89, 'P', 'N', 'G'}, 12, 19, 1, 1}}, {}, {}, {}, {}};
    constexpr int samples = 5 * 60 * 60;
    for (int i = 0; i < samples; ++i) {
        const double t = i / 60.0;
        const bool outside = (i / 600) % 7 == 6; // ten seconds away every seventy
        track.add(t, 960 + 800 * std::sin(t * 0.7), 540 + 400 * std::cos(t * 1.3),
                  outside ? -1 : 0);
    }
    return track;
}

void lookups(benchmark::State& state, PointerTrack::Smoothing smooth)
{
    const PointerTrack track = fiveMinuteTrack();
    constexpr int count = 1'000'000;
    const double span = track.t.back();
    // Frame times of an export at 60 frames per second, wrapping round at the end: a step that
    // is no multiple of the sample interval, so lookups fall between samples.
    constexpr double frame = 1.0 / 59.94;
    for (auto _ : state) {
        double sum = 0;
        double time = 0;
        for (int i = 0; i < count; ++i) {
            if (const auto p = track.at(time, smooth))
                sum += p->x;
            time += frame;
            if (time > span)
                time -= span;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_PointerTrackAt(benchmark::State& state)
{
    lookups(state, PointerTrack::Smoothing::off);
}

void BM_PointerTrackAtSmoothed(benchmark::State& state)
{
    lookups(state, PointerTrack::Smoothing::on);
}

} // namespace

BENCHMARK(BM_PointerTrackAt)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PointerTrackAtSmoothed)->Unit(benchmark::kMillisecond)->Repetitions(5);
