// One read of the window list with 30 other windows on the display, as sticky ink does twenty
// times a second: with nothing changed since the last read (what it remembers serves), and with
// everything asked again (the first read, and the periodic full check). Needs a running X server
// with a window manager (run it inside scripts/test-env); skipped without a display.
#include "Platform/X11/WindowList.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class Reading { remembered, full };

void readWindowList(benchmark::State& state, Reading reading)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        state.SkipWithError("no X server");
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char netName[] = "_NET_WM_NAME";
    const char utf8[] = "UTF8_STRING";
    auto intern = [&](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t nameAtom = intern(netName);
    const xcb_atom_t utf8Atom = intern(utf8);

    constexpr int count = 30;
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, std::int16_t(20 * i),
                          std::int16_t(10 * i), 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const std::string title = "Bench window " + std::to_string(i);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, nameAtom, utf8Atom, 8,
                            std::uint32_t(title.size()), title.data());
        const char wmClass[] = "bench\0Bench";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof wmClass, wmClass);
        xcb_map_window(c, w);
        windows.push_back(w);
    }
    xcb_flush(c);

    zevrin::WindowList list;
    // Let the window manager take them all on.
    for (int tries = 0; tries < 200; ++tries) {
        int onScreen = 0;
        for (const auto& w : list.read({}))
            onScreen += w.onScreen ? 1 : 0;
        if (onScreen >= count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::size_t listed = 0;
    for (auto _ : state) {
        if (reading == Reading::full)
            list.forgetCache();
        auto result = list.read({});
        listed = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["windows"] = double(listed);

    for (xcb_window_t w : windows)
        xcb_destroy_window(c, w);
    xcb_disconnect(c);
}

void BM_WindowListRead(benchmark::State& state)
{
    readWindowList(state, Reading::remembered);
}
BENCHMARK(BM_WindowListRead)->Unit(benchmark::kMicrosecond);

void BM_WindowListFullRead(benchmark::State& state)
{
    readWindowList(state, Reading::full);
}
BENCHMARK(BM_WindowListFullRead)->Unit(benchmark::kMicrosecond);

} // namespace
