#pragma once
// The windows one tracking step works with: the on-screen windows that ink can belong to, front
// to back, and a lookup by identity. A window counts only while it is shown on the current
// desktop, more opaque than minimumAlpha and larger than minimumSide in both directions; a
// window that fails any of these is "not listed", and ink anchored to it hides.

#include "Core/Sticky/StickyWindow.h"
#include "Platform/X11/WindowList.h"

#include <map>
#include <vector>

namespace zevrin {

class WindowSnapshot
{
public:
    static constexpr double minimumAlpha = 0.05;
    static constexpr double minimumSide = 40;

    WindowSnapshot() = default;
    explicit WindowSnapshot(const std::vector<ListedWindow>& windows);

    // Front to back.
    const std::vector<StickyWindow>& list() const { return list_; }
    bool isEmpty() const { return list_.empty(); }
    // The front-most listed window with that identity; null when it is not listed.
    const StickyWindow* find(const WindowIdentity& id) const;
    bool contains(const WindowIdentity& id) const { return find(id) != nullptr; }

private:
    std::vector<StickyWindow> list_;
    std::map<WindowIdentity, std::size_t> index_;
};

} // namespace zevrin
