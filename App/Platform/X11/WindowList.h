#pragma once
// The other programs' windows, front to back, as the window manager knows them: what sticky ink
// needs to tie drawings to the window under them and to decide whether that window shows them.
//
// A WindowList keeps its own X connection (not Qt's), so reading it never disturbs the
// toolkit's event handling and it can be used without a QApplication. Sticky ink reads the list
// twenty times a second, so a read asks the server only for what may have changed: the list
// remembers every window's properties, size and map state and listens for the server's
// property, configure, map and destroy events on it, which mark what must be asked again. A
// read costs one round trip (the stacking order and every window's position on the root, which
// moves without an event to us when the window manager moves the frame) and a second one only
// for windows that are new or changed. Every fullCheckSeconds everything is asked again, in
// case a program changed something in a way no event reports. Windows destroyed between the
// list and the query simply drop out; no X error escapes.
//
// Window identity. X reuses window ids: a program that quits frees its id range and the next
// program to connect gets the same range, so its first window often has the id a dead window
// had. Drawings anchored to the dead window must not reappear on the new one, so every window
// is known by its id together with a serial number that this list hands out the first time it
// sees the id. The serial is kept for as long as the X window exists, also while it is
// minimised, withdrawn or on another desktop, and it is dropped when the server reports the
// window destroyed (the list asks for each window's structure events for that purpose). An id
// that comes back after that gets a new serial, so it compares unequal to every identity handed
// out before.
//
// Coordinates are X pixels of the root window, origin top left. Bounds include the window
// manager's frame and leave out the shadow a program draws around its own decorations.
//
// Not thread-safe: one thread (the main thread in the application) uses a list at a time.

#include "Core/Geometry/Geometry.h"
#include "Core/Sticky/WindowIdentity.h"
#include "Core/Sticky/WindowPages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct xcb_connection_t;

namespace zevrin {

// Layers in the order windows stack; only `normal` windows are ordinary application windows
// that ink is anchored to.
namespace WindowLayer {
constexpr int desktop = -2;
constexpr int below = -1;
constexpr int normal = 0;
constexpr int floating = 3; // kept above, utility windows and tool palettes
constexpr int dock = 20;
constexpr int menu = 24;
constexpr int popup = 101; // tooltips, notifications, windows that bypass the window manager
} // namespace WindowLayer

struct ListedWindow
{
    WindowIdentity identity;
    std::int32_t pid = 0; // 0 when the program does not say
    int layer = WindowLayer::normal;
    Rect bounds;
    std::optional<std::string> title; // UTF-8; none when the window has no name
    ApplicationIdentity application;
    // Shown on the current desktop: mapped, not minimised, not on another desktop.
    bool onScreen = false;
    std::optional<double> alpha; // 0...1, none when the window sets no opacity

    std::uint32_t id() const { return identity.id; }
};

class WindowList
{
public:
    // Connects to `display` (the DISPLAY variable when null). Without a server the list is
    // empty and connected() is false.
    explicit WindowList(const char* display = nullptr);
    ~WindowList();
    WindowList(const WindowList&) = delete;
    WindowList& operator=(const WindowList&) = delete;

    bool connected() const;

    // Every top-level window of other programs, front to back, leaving out the windows whose
    // ids are given (the application's own). With a window manager these are its managed
    // windows, minimised ones and those on other desktops included; without one, the root
    // window's children that can be shown. Empty when the server cannot be read.
    std::vector<ListedWindow> read(const std::vector<std::uint32_t>& excludedIds);

    // Whether the window still exists as the same X window (the id was not destroyed and
    // reused since it was listed with this identity).
    bool exists(WindowIdentity identity);

    // Drops everything remembered about the windows' properties, so the next read asks the
    // server for all of it (the periodic check does this every fullCheckSeconds).
    void forgetCache();
    static constexpr double fullCheckSeconds = 5;

private:
    struct Connection;
    struct Cache;
    void takeEvents();
    void forget(std::uint32_t id);
    WindowIdentity identify(std::uint32_t id);

    std::unique_ptr<Connection> connection_;
    std::unordered_map<std::uint32_t, std::uint64_t> serials_;
    std::uint64_t nextSerial_ = 1;
    std::unique_ptr<Cache> cache_;
    bool managed_ = false;
    double lastFullCheck_ = 0;
};

} // namespace zevrin
