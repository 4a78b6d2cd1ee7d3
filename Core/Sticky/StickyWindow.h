#pragma once
// One on-screen window as sticky ink sees it: shown on the current desktop, large and opaque
// enough to draw on. Bounds are global points: origin at the top-left of the desktop, y growing
// downward, the convention the window list reports and the overlay's canvases are placed in.

#include "Core/Geometry/Geometry.h"
#include "Core/Sticky/WindowIdentity.h"
#include "Core/Sticky/WindowPages.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zevrin {

struct StickyWindow
{
    // Ordinary application windows; only these take ink and only these cover ink.
    static constexpr int normalLayer = 0;

    WindowIdentity id;
    std::int32_t pid = 0; // owner process, 0 when the program does not say
    int layer = normalLayer;
    Rect bounds;
    std::optional<std::string> title;
    ApplicationIdentity application; // stands in for the owner application's name

    friend bool operator==(const StickyWindow&, const StickyWindow&) = default;
};

} // namespace zevrin
