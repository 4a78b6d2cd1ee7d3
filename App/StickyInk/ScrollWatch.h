#pragma once
// The content watcher: keeps a live capture of each window that anchored ink belongs to, so that
// scroll following can move ink with the scrolled content. The engine tells the watcher which
// windows to watch on every tick, and switching sticky ink off empties the set; every frame a
// window's stream delivers reaches the engine through `onFrame` on the main thread.
// Main thread only.

#include "Core/Sticky/ContentFrame.h"
#include "Core/Sticky/WindowIdentity.h"

#include <functional>
#include <map>
#include <set>

namespace zevrin {

class ScrollWatch
{
public:
    // The latest delivered frame of a window, its scale (pixels per point) and its serial.
    struct Latest
    {
        ContentFrame f;
        int k = 1;
        int serial = 0;
    };

    // Receives every delivered frame.
    std::function<void(const WindowIdentity& window, const ContentFrame& frame, int scale)> onFrame;

    const std::set<WindowIdentity>& watched() const { return watched_; }
    // Starts watching new windows and stops watching those no longer in the set.
    void setWatched(std::set<WindowIdentity> windows);

    const std::map<WindowIdentity, Latest>& latest() const { return latest_; }
    // Frames delivered so far over all windows.
    int serial() const { return serial_; }

    // A stream's frame arriving on the main thread: numbered, kept as the window's latest and
    // handed on; frames of windows no longer watched are dropped.
    void deliver(const WindowIdentity& window, ContentFrame frame, int scale);

private:
    std::set<WindowIdentity> watched_;
    std::map<WindowIdentity, Latest> latest_;
    int serial_ = 0;
};

} // namespace zevrin
