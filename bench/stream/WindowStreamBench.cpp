// One sticky-ink content stream on a live X server: a 1280 × 800 window of another client
// changes its whole picture 30 times a second while the stream captures and reduces it. Reports
// the CPU this process spends on it (capture thread and stream queue; the X server's own copy
// is not counted) as a share of one core, and the time from a change to its frame delivered.
// Run build-ci/bench/zevrin_stream_bench under scripts/test-env.

#include "Platform/Runtime/Clock.h"
#include "Platform/X11/WindowPixmapStream.h"
#include "StickyInk/WindowStream.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace zevrin;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int width = 1280;
constexpr int height = 800;

// An override-redirect window of its own client showing one of two pictures of text-like noise,
// uploaded once, so that a change costs this process one small request.
class Client
{
public:
    Client() : c_(xcb_connect(nullptr, nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen_->white_pixel, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 40, 40, width, height,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * 32);
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        for (int p = 0; p < 2; ++p) {
            pictures_[p] = xcb_generate_id(c_);
            xcb_create_pixmap(c_, screen_->root_depth, pictures_[p], window_, width, height);
            if (p == 0)
                xcb_create_gc(c_, gc, pictures_[p], 0, nullptr);
            std::uint32_t seed = 12345u + static_cast<std::uint32_t>(p);
            for (int top = 0; top < height; top += 32) {
                for (auto& word : rows) {
                    seed = seed * 1664525u + 1013904223u;
                    word = (seed >> 24) < 90 ? 0x202020u : 0xF8F8F8u;
                }
                xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pictures_[p], gc, width, 32, 0,
                              static_cast<std::int16_t>(top), 0, screen_->root_depth,
                              static_cast<std::uint32_t>(rows.size() * 4),
                              reinterpret_cast<const std::uint8_t*>(rows.data()));
            }
        }
        xcb_free_gc(c_, gc);
        xcb_map_window(c_, window_);
        show(0);
    }
    ~Client()
    {
        xcb_destroy_window(c_, window_);
        xcb_free_pixmap(c_, pictures_[0]);
        xcb_free_pixmap(c_, pictures_[1]);
        xcb_disconnect(c_);
    }

    std::uint32_t id() const { return window_; }

    // Shows picture 0 or 1 and returns once the server has done it.
    void show(int picture)
    {
        xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXMAP, &pictures_[picture]);
        xcb_clear_area(c_, 0, window_, 0, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

private:
    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    xcb_window_t window_;
    xcb_pixmap_t pictures_[2] = {0, 0};
};

double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Deliveries
{
    std::mutex mutex;
    std::vector<SteadyClock::time_point> at; // guarded by mutex

    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return at.size();
    }
};

void WindowStreamThirtyChangesPerSecond(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: run under scripts/test-env");
        return;
    }
    Client client;
    Deliveries deliveries;
    WindowStream stream(
        std::make_unique<WindowPixmapStream>(client.id(), width, height),
        StreamSize{width, height, 1}, Clock::system(),
        [&](ContentFrame frame, int) {
            benchmark::DoNotOptimize(frame);
            if (frame.settled)
                return;
            std::lock_guard lock(deliveries.mutex);
            deliveries.at.push_back(SteadyClock::now());
        },
        [] {});
    stream.start();
    const auto waitFor = [&](std::size_t frames, std::chrono::milliseconds limit) {
        const auto until = SteadyClock::now() + limit;
        while (deliveries.count() < frames && SteadyClock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return deliveries.count() >= frames;
    };
    if (!waitFor(1, std::chrono::seconds(5))) {
        state.SkipWithError("no first frame");
        return;
    }

    double cpuShare = 0;
    double latencyMean = 0;
    double latencyMax = 0;
    double framesPerSecond = 0;
    for (auto _ : state) {
        // Latency: one change at a time, each waited for.
        std::vector<double> latencies;
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            const std::size_t before = deliveries.count();
            const auto sent = SteadyClock::now();
            client.show((i + 1) % 2);
            if (!waitFor(before + 1, std::chrono::seconds(2)))
                continue;
            std::lock_guard lock(deliveries.mutex);
            latencies.push_back(
                std::chrono::duration<double, std::milli>(deliveries.at[before] - sent).count());
        }
        // Load: 30 changes a second for three seconds.
        const std::size_t before = deliveries.count();
        const double cpuBefore = processCpuSeconds();
        const auto start = SteadyClock::now();
        for (int i = 0; i < 90; ++i) {
            client.show(i % 2);
            std::this_thread::sleep_until(start + std::chrono::microseconds(33'333 * (i + 1)));
        }
        const double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
        cpuShare = (processCpuSeconds() - cpuBefore) / wall;
        framesPerSecond = static_cast<double>(deliveries.count() - before) / wall;
        if (!latencies.empty()) {
            double sum = 0;
            for (double l : latencies)
                sum += l;
            latencyMean = sum / static_cast<double>(latencies.size());
            latencyMax = *std::max_element(latencies.begin(), latencies.end());
        }
    }
    state.counters["cpu_percent_of_core"] = 100 * cpuShare;
    state.counters["frames_per_second"] = framesPerSecond;
    state.counters["change_to_frame_ms_mean"] = latencyMean;
    state.counters["change_to_frame_ms_max"] = latencyMax;
}

} // namespace

BENCHMARK(WindowStreamThirtyChangesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
