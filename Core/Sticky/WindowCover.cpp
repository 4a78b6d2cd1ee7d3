/*
 * Collects the bounds of the covering windows listed ahead of the given one, then tests sample
 * points against them and stops at the first that lies on the window and under none of them.
 */
#include "Core/Sticky/WindowCover.h"

#include <algorithm>

namespace zevrin::WindowCover {

bool shows(const StickyWindow& window, const Rect& rect, const std::vector<StickyWindow>& list,
           std::int32_t ownPid)
{
    const auto self = std::find_if(list.begin(), list.end(),
                                   [&](const StickyWindow& w) { return w.id == window.id; });
    std::vector<Rect> covering;
    for (auto it = list.begin(); it != self; ++it) {
        if (it->layer == StickyWindow::normalLayer && it->pid != ownPid)
            covering.push_back(it->bounds);
    }
    constexpr double fractions[] = {0.1, 0.5, 0.9};
    bool coveredSample = false;
    for (double f : fractions) {
        for (double g : fractions) {
            const Point p{rect.minX() + rect.width() * f, rect.minY() + rect.height() * g};
            if (!window.bounds.contains(p))
                continue;
            // Different windows may cover different samples, so two that each hide half count
            // together.
            const bool covered = std::any_of(covering.begin(), covering.end(),
                                             [&](const Rect& r) { return r.contains(p); });
            if (!covered)
                return true;
            coveredSample = true;
        }
    }
    // Reached when no sample was free: false if one was covered, true if all fell outside the
    // window.
    return !coveredSample;
}

} // namespace zevrin::WindowCover
