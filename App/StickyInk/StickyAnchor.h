#pragma once
// What ties one stroke or text to a window: the window, where that window was when the item was
// last moved with it, the page (tab or document) it was drawn on, whether it is parked, and the
// content fields scroll following keeps. A new anchor has only window, origin and page set.

#include "Core/Geometry/Geometry.h"
#include "Core/Sticky/ContentSig.h"
#include "Core/Sticky/WindowIdentity.h"

#include <memory>
#include <optional>
#include <string>

namespace zevrin {

// Held by pointer: its header uses a name that Qt reserves as a macro.
struct SegmentSig;

struct StickyAnchor
{
    WindowIdentity window;           // none: not anchored, never moved, hidden or clipped
    Point origin;                    // global origin of the window's bounds at the last move
    std::optional<std::string> page; // the window's page key when anchored
    std::optional<Rect> view;        // scrolled region that moved the item, capture pixels
    Size viewSize;                   // capture size at which view and clear were recorded
    std::optional<Rect> clear;       // uncovered strips of those scrolls; wins over view
    bool parked = false;             // moved parkDistance off every display
    std::optional<ContentSig> sig;   // content around the item (scroll following)
    bool sigStale = false;           // a scroll moved the item since sig was learned
    bool lost = false;               // its content was declared missing: stays hidden
    double pending = 0;              // when a change of its content was first suspected
    std::optional<ContentSig> home;  // signature from when its place was certain
    bool unsure = false;             // moved by a scroll, not yet confirmed
    int sigFrom = 0;                 // watcher frame that sig was learned from
    std::shared_ptr<const SegmentSig> pieces; // line-segment signature, to find it again
    bool recheck = false;                     // came back from retirement: verify its content

    bool isAnchored() const { return !window.isNone(); }
};

} // namespace zevrin
