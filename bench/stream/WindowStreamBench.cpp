// One sticky-ink content stream on a live X server: a 1280 × 800 window of another client
// changes its whole picture 30 times a second while the stream captures and reduces it. Reports
// the CPU this process spends on it (capture thread and stream queue; the X server's own copy
// is not counted) as a share of one core, and the time from a change to its frame delivered.
// Run build-ci/bench/zevrin_stream_bench under scripts/test-env.

#include "Platform/Runtime/Clock.h"
#include "Platform/X11/WindowPixmapStream.h"
#include "StickyInk/WindowStream.h"

#include "tests/core/Sticky/SyntheticPage.h"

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

// What the window shows: two pictures of noise that change every cell (the worst case: no
// scroll is found, so both orientations are searched), or a page of text lines scrolled by 30
// rows at each change through eight positions (what scroll following meets).
enum class Content { noise = 0, scrollingText = 1 };
constexpr int pictureCount = 8;
constexpr int scrollStep = 30;

// An override-redirect window of its own client showing one of its pictures, uploaded once, so
// that a change costs this process one small request.
class Client
{
public:
    explicit Client(Content content) : c_(xcb_connect(nullptr, nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen_->white_pixel, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 40, 40, width, height,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * 32);
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        const synthetic::Image page =
            synthetic::textPage(width, height + pictureCount * scrollStep, 77);
        for (int p = 0; p < pictureCount; ++p) {
            pictures_[p] = xcb_generate_id(c_);
            xcb_create_pixmap(c_, screen_->root_depth, pictures_[p], window_, width, height);
            if (p == 0)
                xcb_create_gc(c_, gc, pictures_[p], 0, nullptr);
            std::uint32_t seed = 12345u + static_cast<std::uint32_t>(p % 2);
            for (int top = 0; top < height; top += 32) {
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    if (content == Content::noise) {
                        seed = seed * 1664525u + 1013904223u;
                        rows[i] = (seed >> 24) < 90 ? 0x202020u : 0xF8F8F8u;
                    } else {
                        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
                        const int y = top + static_cast<int>(i / static_cast<std::size_t>(width)) +
                                      p * scrollStep;
                        const std::uint32_t grey =
                            std::min<std::uint32_t>(16 * (page.at(x, y) & 0xFF), 255);
                        rows[i] = grey * 0x010101u;
                    }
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
        for (xcb_pixmap_t picture : pictures_)
            xcb_free_pixmap(c_, picture);
        xcb_disconnect(c_);
    }

    std::uint32_t id() const { return window_; }

    // Shows the n-th change's picture and returns once the server has done it.
    void show(int n)
    {
        xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXMAP, &pictures_[n % pictureCount]);
        xcb_clear_area(c_, 0, window_, 0, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

private:
    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    xcb_window_t window_;
    xcb_pixmap_t pictures_[pictureCount] = {};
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
    Client client(static_cast<Content>(state.range(0)));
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
            client.show(i + 1);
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
            client.show(i);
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

BENCHMARK(WindowStreamThirtyChangesPerSecond)
    ->ArgName("scrollingText")
    ->Arg(static_cast<int>(Content::noise))
    ->Arg(static_cast<int>(Content::scrollingText))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
