#pragma once
// The content watcher: keeps a live capture of each window that anchored ink belongs to, so that
// scroll following can move ink with the scrolled content. Captures are not built yet; the
// engine already tells the watcher which windows to watch on every tick, and switching sticky
// ink off empties the set. Main thread only.

#include "Core/Sticky/WindowIdentity.h"

#include <set>

namespace zevrin {

class ScrollWatch
{
public:
    const std::set<WindowIdentity>& watched() const { return watched_; }
    // Starts watching new windows and stops watching those no longer in the set.
    void setWatched(std::set<WindowIdentity> windows);

private:
    std::set<WindowIdentity> watched_;
};

} // namespace zevrin
