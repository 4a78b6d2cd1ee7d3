#pragma once
// The content watcher: keeps a live capture of each window that anchored ink belongs to, so that
// scroll following can move ink with the scrolled content. The engine tells the watcher which
// windows to watch on every tick, and switching sticky ink off empties the set; every frame a
// window's stream delivers reaches the engine through `onFrame` on the main thread.
//
// Streams. A change of the watched set runs a sync, as a task on the main thread: it ends the
// streams of windows no longer watched and starts one (a WindowStream over a capture from the
// injected factory) for every watched window that is on screen. Syncs run one at a time; a
// change while one runs (or waits to run) leads to exactly one more pass. Every checkSeconds
// on the clock a check asks for a sync when a watched window still has no stream (it was off
// screen, or its stream ended), and gives a stream a new size when its window's size or scale
// changed. The check is scheduled only while some window is watched, so an idle program is
// not woken for it.
//
// A capture has the window's size in pixels: the bounds' width and height in points, cut to
// whole points, times the scale of the screen that shows most of the window.
//
// Main thread only. Streams hand their frames over from their own threads through `context_`;
// the destructor ends every stream first, so nothing arrives while the watcher goes.

#include "Core/Geometry/Geometry.h"
#include "Core/Sticky/ContentFrame.h"
#include "Core/Sticky/WindowIdentity.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/WindowCapture.h"
#include "StickyInk/WindowSnapshot.h"
#include "StickyInk/WindowStream.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace zevrin {

class ScrollWatch
{
public:
    static constexpr double checkSeconds = 0.3;

    // The latest delivered frame of a window, its scale (pixels per point) and its serial.
    struct Latest
    {
        ContentFrame f;
        double k = 1;
        int serial = 0;
    };

    // A capture of the window at that size; null when the window cannot be captured.
    using StreamFactory =
        std::function<std::unique_ptr<WindowCapture>(const WindowIdentity& window, StreamSize)>;
    // The on-screen windows, read when a stream is to start and at every check.
    using WindowReader = std::function<WindowSnapshot()>;

    // A display: its frame in global points and its pixels per point.
    struct Screen
    {
        Rect frame;
        double scale = 1;
    };

    // Without a factory no stream is ever started.
    ScrollWatch(Clock& clock, WindowReader windows, StreamFactory streams);
    ~ScrollWatch();
    ScrollWatch(const ScrollWatch&) = delete;
    ScrollWatch& operator=(const ScrollWatch&) = delete;

    // The captures of the X server.
    static StreamFactory x11Streams();

    // Receives every delivered frame.
    std::function<void(const WindowIdentity& window, const ContentFrame& frame, double scale)>
        onFrame;

    const std::set<WindowIdentity>& watched() const { return watched_; }
    // Starts watching new windows and stops watching those no longer in the set.
    void setWatched(std::set<WindowIdentity> windows);

    const std::map<WindowIdentity, Latest>& latest() const { return latest_; }
    // Frames delivered so far over all windows.
    int serial() const { return serial_; }

    // A stream's frame arriving on the main thread: numbered, kept as the window's latest and
    // handed on; frames of windows no longer watched are dropped.
    void deliver(const WindowIdentity& window, ContentFrame frame, double scale);

    // Pixels per point of the display that shows most of a global rectangle: the first of
    // `screens` unless a later one shows strictly more of it; 2 without any display. A
    // fractional ratio stays fractional: the X server holds the window in device pixels, and
    // its bounds in points are those pixels divided by the full ratio.
    static double scale(Rect global, const std::vector<Screen>& screens);
    // The same over the application's displays.
    static double scale(Rect global);
    // The application's displays.
    static std::vector<Screen> screens();
    // The capture size of a window with these global bounds at scale k.
    static StreamSize captureSize(Rect bounds, double k);

    // --- Reading the state (tests) ---
    bool syncing() const { return syncing_; }
    // Sync passes run so far.
    int syncPasses() const { return passes_; }
    // The running stream of a window, or null.
    WindowStream* stream(const WindowIdentity& window) const;

private:
    void requestSync();
    void sync();
    void check();
    void scheduleCheck();
    void ended(const WindowIdentity& window, std::uint64_t generation);

    struct Running
    {
        std::unique_ptr<WindowStream> stream;
        std::uint64_t generation = 0;
    };

    Clock& clock_;
    WindowReader windows_;
    StreamFactory factory_;
    QObject context_; // work handed to the main thread dies with it
    std::set<WindowIdentity> watched_;
    std::map<WindowIdentity, Latest> latest_;
    int serial_ = 0;
    std::map<WindowIdentity, Running> streams_;
    std::uint64_t nextGeneration_ = 1;
    bool syncing_ = false;
    bool again_ = false;
    int passes_ = 0;
    Clock::Handle timer_ = 0;
};

} // namespace zevrin
