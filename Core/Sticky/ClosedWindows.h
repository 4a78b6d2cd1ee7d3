#pragma once
// The books of windows that ink was anchored to and that went away. A window missing from the
// on-screen list may only be minimised, on another desktop or briefly unmapped, so it is asked
// about on its own; only a window that no longer exists for longer than graceSeconds is buried.
// A buried window stays dead for the rest of the run and its ink stays hidden; its identity can
// never come back, so nothing else is ever hidden by it.
//
// Times are seconds on the engine's monotonic clock. Plain value logic; the engine asks the
// window system through the callbacks.

#include "Core/Sticky/WindowIdentity.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace zevrin {

class ClosedWindows
{
public:
    static constexpr double graceSeconds = 5;

    bool isDead(const WindowIdentity& window) const { return dead_.contains(window); }
    const std::set<WindowIdentity>& dead() const { return dead_; }
    const std::map<WindowIdentity, double>& missingSince() const { return missingSince_; }

    // Looks at every window in `live` (the windows anchored ink belongs to): `listed` tells
    // whether it is on screen now, `exists` whether it still exists off screen. Returns the
    // windows buried in this call, in identity order.
    std::vector<WindowIdentity> bury(const std::set<WindowIdentity>& live,
                                     const std::function<bool(const WindowIdentity&)>& listed,
                                     const std::function<bool(const WindowIdentity&)>& exists,
                                     double now);

private:
    std::set<WindowIdentity> dead_;
    std::map<WindowIdentity, double> missingSince_;
};

} // namespace zevrin
