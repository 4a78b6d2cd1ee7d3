// One sticky-ink tick with 500 strokes over 30 windows of another program, window list read
// included, as the engine runs it twenty times a second. The windows belong to a child process
// (the engine leaves out windows of its own process). Needs an X server with a window manager:
// run it inside scripts/test-env.

#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "StickyInk/StickyInk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace zevrin {
namespace {

constexpr int windowCount = 30;
constexpr int strokeCount = 500;

QRect windowRect(int i)
{
    return {40 + 50 * (i % 6), 60 + 40 * (i / 6), 500, 320};
}

// Makes the windows in a child process, which keeps them until `release` is closed.
pid_t makeWindowsElsewhere(int& release)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child != 0) {
        close(fds[0]);
        release = fds[1];
        return child;
    }
    close(fds[1]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (int i = 0; i < windowCount; ++i) {
        const QRect r = windowRect(i);
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, std::int16_t(r.x()),
                          std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height()),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const char wmClass[] = "bench\0Bench";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof wmClass, wmClass);
        xcb_map_window(c, w);
    }
    xcb_flush(c);
    char byte = 0;
    while (read(fds[0], &byte, 1) > 0) {
    }
    xcb_disconnect(c);
    _exit(0);
}

void StickyTick500Strokes30Windows(benchmark::State& state)
{
    // Real time, as the engine ticks on the desktop; a store of its own, so the run leaves the
    // user's settings alone.
    QTemporaryDir folder;
    UserDefaults store(folder.filePath(QStringLiteral("settings.json")), Clock::system());
    Toast toast(Clock::system());
    NotificationCenter notifications;
    OverlayManager overlay(OverlayManager::Creation::withPanels,
                           AppServices{store, toast, notifications, Clock::system(),
                                       ScreenGrabber::shared(), WindowLevels::shared()});
    StickyInk& sticky = StickyInk::install(overlay);
    const std::vector<InkCanvasView*> canvases = overlay.canvases();
    if (canvases.empty()) {
        state.SkipWithError("no display");
        return;
    }
    InkCanvasView* canvas = canvases.front();
    const QPoint panel = canvas->window()->geometry().topLeft();
    std::mt19937 random(7);
    std::vector<DrawingItem> items;
    for (int i = 0; i < strokeCount; ++i) {
        const QRect r = windowRect(i % windowCount);
        std::uniform_real_distribution<double> x(r.left() + 20, r.right() - 60);
        std::uniform_real_distribution<double> y(r.top() + 40, r.bottom() - 40);
        auto stroke = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 4, StrokeKind::pen, false);
        const double sx = x(random) - panel.x();
        const double sy = y(random) - panel.y();
        for (int k = 0; k < 8; ++k)
            stroke->append({{sx + 5 * k, sy + (k % 2) * 3}, 1}, 0);
        canvas->add(stroke);
        items.emplace_back(stroke);
    }
    // Anchoring waits for the window manager to have taken the windows on.
    QElapsedTimer waited;
    waited.start();
    int anchored = 0;
    while (waited.elapsed() < 10000) {
        sticky.placed(items);
        sticky.tick();
        anchored = 0;
        for (const DrawingItem& item : items) {
            const auto anchor = sticky.anchorOf(item);
            anchored += anchor && anchor->window.id != 0 ? 1 : 0;
        }
        if (anchored == strokeCount)
            break;
        QApplication::processEvents();
        usleep(50000);
    }
    for (auto _ : state)
        sticky.tick();
    state.counters["anchored"] = anchored;
}
BENCHMARK(StickyTick500Strokes30Windows)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zevrin

int main(int argc, char** argv)
{
    int release = -1;
    const pid_t child = zevrin::makeWindowsElsewhere(release);
    if (child < 0) {
        std::fprintf(stderr, "could not start the window process\n");
        return 1;
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    close(release);
    waitpid(child, nullptr, 0);
    return 0;
}
