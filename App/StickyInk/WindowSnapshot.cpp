/*
 * Filters a raw window listing once, on construction, and keeps the survivors in their given
 * order. The index stores positions in that list, which stays valid because neither container
 * changes afterwards.
 */
#include "StickyInk/WindowSnapshot.h"

namespace zevrin {

WindowSnapshot::WindowSnapshot(const std::vector<ListedWindow>& windows)
{
    for (const ListedWindow& w : windows) {
        if (!w.onScreen || w.identity.id == 0)
            continue;
        // A window that reports no alpha passes; exactly 0.05 is dropped.
        if (w.alpha && !(*w.alpha > minimumAlpha))
            continue;
        const Rect bounds = w.bounds.standardized();
        if (bounds.isNull() || !(bounds.width() > minimumSide && bounds.height() > minimumSide))
            continue;
        StickyWindow out;
        out.id = w.identity;
        out.pid = w.pid;
        out.layer = w.layer;
        out.bounds = bounds;
        out.title = w.title;
        out.application = w.application;
        // Must run before the push, while size() is still the new entry's position. A repeated
        // identity keeps its first, front-most position.
        index_.try_emplace(out.id, list_.size());
        list_.push_back(std::move(out));
    }
}

const StickyWindow* WindowSnapshot::find(const WindowIdentity& id) const
{
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : &list_[it->second];
}

} // namespace zevrin
