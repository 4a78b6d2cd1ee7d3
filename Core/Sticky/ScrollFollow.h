#pragma once
// The decisions of scroll following: keeping anchored ink on the content it was drawn on while
// that content moves inside its window. The engine feeds it every capture of a watched window and
// asks it three kinds of questions, all answered here without touching any item:
//
//   Geometry. Does a capture fit the window (its size is the window's size in whole points times
//   the scale), which items does a scrolled region carry along, and what region does an item
//   belong to afterwards. An item that a scroll moved is shown only inside the union of the
//   regions that moved it, so a pane's ink never spills over a fixed toolbar when it leaves the
//   pane.
//
//   Content. What a content check of an item's signature says: confirmed in place, back in
//   place after being lost, questioned by an unsettled capture, or gone with a whole-page change.
//
//   Time. Per window: when its content or position last changed, its last capture size, and the
//   current burst of changes that were not scrolls. An unsettled capture that questions an item
//   only makes it pending; the item is hidden once the window has been still for stillSeconds
//   without a settled capture resolving it, but a window that keeps changing for longBurstSeconds
//   or more (a video, an animation, a live feed) is animated content, not a replaced page, and
//   its items are released and stay shown.
//
// Times are seconds on the engine's clock. Geometry is in whole capture pixels with the origin at
// the window's top-left corner. Main thread only, like the engine.

#include "Core/Geometry/Geometry.h"
#include "Core/Sticky/ContentFrame.h"
#include "Core/Sticky/ScrollDetect.h"
#include "Core/Sticky/StickyContent.h"
#include "Core/Sticky/WindowIdentity.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace zevrin {

class ScrollFollow
{
public:
    // A window that changed position less than this long ago is still moving.
    static constexpr double movingSeconds = 0.6;
    // Changed share of a capture from which it counts as a change of the window's content.
    static constexpr double changeShare = 0.02;
    // Quiet time before a change may count as a whole-page change.
    static constexpr double quietSeconds = 0.4;
    // Changed share from which an unsettled capture can be a whole-page change.
    static constexpr double pageChangeShare = 0.5;
    // A gap this long ends a burst of changes.
    static constexpr double burstGapSeconds = 0.5;
    // A burst this long releases a pending item instead of losing it.
    static constexpr double longBurstSeconds = 1.2;
    // Stillness after which a pending item is lost.
    static constexpr double stillSeconds = 1.5;
    // Overlap a shift needs with an item's region, per axis, as a share of the smaller extent.
    static constexpr double regionOverlap = 0.5;
    // Share of the region along the scroll axis from which a shift moves all its items.
    static constexpr double regionSpan = 0.7;
    // Reach of segment signatures in pixels.
    static constexpr int segmentReachX = 500;
    static constexpr int segmentReachY = 220;

    // --- Geometry ---

    // The capture size of a window of `windowPoints` at `scale` pixels per point: fractional
    // points are cut off before scaling, as the capture streams do, and at a fractional scale
    // (1.25, 1.5) the product is cut to whole pixels, so a capture never reaches past the
    // window's own pixels.
    static Size captureSize(Size windowPoints, double scale);
    static bool fits(Size windowPoints, double scale, int width, int height);

    // The scrolled region an item belongs to, in pixels of a capture of `size`: the union of the
    // regions whose scrolls moved it, and of the strips those scrolls uncovered.
    struct Region
    {
        std::optional<Rect> view;
        std::optional<Rect> clear;
        Size size;

        friend bool operator==(const Region&, const Region&) = default;

        // The region is only meaningful for captures of the size it was recorded at.
        bool applies(int width, int height) const;
    };

    // Whether `shift` of a capture of width × height carries along an item at `position`.
    static bool moves(const ScrollDetect::Shift& shift, Point position, const Region& region,
                      int width, int height);
    // The item's region after `shift` moved it.
    static Region moved(const ScrollDetect::Shift& shift, const Region& region, int width,
                        int height);
    // The shift's region now and where that content was before: the places whose samples say
    // nothing about whether unmoved content stayed.
    static std::vector<Rect> movedRegions(const std::vector<ScrollDetect::Shift>& shifts);

    // Which samples a content check counts: inside the region when it applies, never inside a
    // moved region. Empty (everything counts) when neither restricts.
    static StickyContent::PointTest checkFilter(const std::optional<Rect>& view,
                                                const std::vector<Rect>& moved);
    // Where a search may look: inside the region when it applies, else anywhere.
    static StickyContent::PointTest searchFilter(const std::optional<Rect>& view);

    // --- Content ---

    // The content under an item is confirmed on a settled capture.
    static bool confirmed(const StickyContent::CheckResult& check);
    // A lost item's content is back under it.
    static bool backInPlace(const StickyContent::CheckResult& check);
    // An unsettled capture suggests that the content under an item went.
    static bool questions(const StickyContent::CheckResult& check);
    // What is left of the content after a whole-page change.
    static bool pageReplaced(const StickyContent::CheckResult& check);

    // --- Time, per window ---

    struct Burst
    {
        double start = 0;
        double last = 0;
        friend bool operator==(const Burst&, const Burst&) = default;
    };

    // A window last seen moving at `movedAt` (none: never) is still moving at `now`.
    static bool stillMoving(std::optional<double> movedAt, double now);

    // The window's content or position changed at `now`.
    void changedAt(const WindowIdentity& window, double now);
    // Records a capture's size; the former size when it differed.
    std::optional<Size> resize(const WindowIdentity& window, Size size);

    // What one capture says about its window's activity.
    struct Activity
    {
        bool quiet = false; // no change for quietSeconds before this capture
        double share = 0;   // changed share of the capture
    };
    // Books an indexed capture arriving at `now` and tells whether the window was quiet before.
    Activity capture(const WindowIdentity& window, const ContentFrame& frame, double share,
                     double now);
    // An unsettled capture that questions an item replaced the whole page: nothing scrolled, the
    // window was quiet, most of it changed and little of the item's content is left.
    static bool wholePage(const ContentFrame& frame, const Activity& activity,
                          const StickyContent::CheckResult& check);

    enum class Pending {
        wait,    // keep it pending
        release, // the window is animating: forget the doubt, keep the item shown
        lose     // the window is still and the content did not come back
    };
    // What becomes of an item of the window that has been pending since `pendingSince`.
    Pending settle(const WindowIdentity& window, double pendingSince, double now) const;

    std::optional<double> lastChange(const WindowIdentity& window) const;
    std::optional<Size> lastSize(const WindowIdentity& window) const;
    std::optional<Burst> burst(const WindowIdentity& window) const;

    // Forgets the windows not in `windows`.
    void keepOnly(const std::set<WindowIdentity>& windows);

private:
    struct Times
    {
        std::optional<double> lastChange;
        std::optional<Size> lastSize;
        std::optional<Burst> burst;
    };

    const Times* find(const WindowIdentity& window) const;

    std::map<WindowIdentity, Times> windows_;
};

} // namespace zevrin
