/*
 * Keeps a clock for each missing window and moves the window to the dead set once its grace has
 * run out.
 */
#include "Core/Sticky/ClosedWindows.h"

#include <iterator>

namespace zevrin {

std::vector<WindowIdentity>
ClosedWindows::bury(const std::set<WindowIdentity>& live,
                    const std::function<bool(const WindowIdentity&)>& listed,
                    const std::function<bool(const WindowIdentity&)>& exists, double now)
{
    std::vector<WindowIdentity> buried;
    for (const WindowIdentity& window : live) {
        // Either answer stops the clock, so a later absence gets the full grace again.
        if (listed(window) || exists(window)) {
            missingSince_.erase(window);
            continue;
        }
        // Keeps the first missing time on repeated calls.
        const double since = missingSince_.try_emplace(window, now).first->second;
        if (now - since > graceSeconds) {
            dead_.insert(window);
            missingSince_.erase(window);
            buried.push_back(window);
        }
    }
    std::erase_if(missingSince_, [&](const auto& entry) { return !live.contains(entry.first); });
    return buried;
}

} // namespace zevrin
