#pragma once
// Whether a window shows some of a rectangle, or whether other programs' windows in front of it
// cover all of it. Ink stays visible while any part of it can still be seen on its window: a
// window dragged over half a stroke leaves the stroke in place, one that covers it hides it.
//
// The rectangle is sampled on a 3 x 3 grid at 10 %, 50 % and 90 % of its width and height.
// Samples outside the window's bounds do not count either way, so ink drawn partly beside its
// window is judged by the part on it, and ink wholly beside its window is never "covered".
// Only ordinary windows of other processes cover: our own windows (the overlay, the toolbar) and
// menus, docks and floating palettes never do.

#include "Core/Geometry/Geometry.h"
#include "Core/Sticky/StickyWindow.h"

#include <cstdint>
#include <vector>

namespace zevrin::WindowCover {

// `list` is the on-screen window list, front to back. A window not in it counts as behind
// every listed window. `ownPid` is this process's id.
bool shows(const StickyWindow& window, const Rect& rect, const std::vector<StickyWindow>& list,
           std::int32_t ownPid);

} // namespace zevrin::WindowCover
