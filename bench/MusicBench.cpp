// Rendering each built-in song, as the first choice of it in an editor does on a background
// thread. The counter "cpuPerMusicSecond" is the seconds of processor time one second of music
// costs.
#include "Core/Edit/MusicSynth.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

using namespace zevrin;

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void MusicSynthRender(benchmark::State& state, const std::string& id)
{
    const double seconds = *MusicSynth::length(id);
    double cpu = 0;
    for (auto _ : state) {
        const double before = processSeconds();
        auto loop = MusicSynth::render(id, 32000);
        cpu += processSeconds() - before;
        benchmark::DoNotOptimize(loop->left.data());
    }
    state.counters["cpuPerMusicSecond"] = cpu / (seconds * static_cast<double>(state.iterations()));
}
BENCHMARK_CAPTURE(MusicSynthRender, calm, std::string("calm"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MusicSynthRender, bright, std::string("bright"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MusicSynthRender, focus, std::string("focus"))->Unit(benchmark::kMillisecond);

} // namespace
