/*
 * Turns detected shifts, content check counts and capture times into decisions about ink items.
 * The geometry and content functions are stateless: a shift is tested against an item's region,
 * and the region that results is passed back in for the next shift. Only the time functions share
 * state, one record per window, created by the first call that writes to it. capture must book a
 * frame before wholePage can judge it, because it supplies the Activity; settle later reads the
 * burst and last change left behind by those calls.
 */
#include "Core/Sticky/ScrollFollow.h"

#include <algorithm>
#include <cmath>

namespace zevrin {
namespace {

Rect rectOf(const ScrollDetect::Shift& shift)
{
    return Rect(shift.x, shift.y, shift.w, shift.h);
}

// Undoes the shift: a region now at y = 100 with dy = -30 held the same content at y = 130.
Rect before(const ScrollDetect::Shift& shift)
{
    return rectOf(shift).offsetBy(-shift.dx, -shift.dy);
}

// Negative when the spans are apart, the size then being the gap between them.
double overlap(double min1, double max1, double min2, double max2)
{
    return std::min(max1, max2) - std::max(min1, min2);
}

} // namespace

// --- Geometry ---

Size ScrollFollow::captureSize(Size windowPoints, double scale)
{
    return {std::floor(std::trunc(windowPoints.width) * scale),
            std::floor(std::trunc(windowPoints.height) * scale)};
}

bool ScrollFollow::fits(Size windowPoints, double scale, int width, int height)
{
    // Exact comparison of doubles works here because both sides are whole numbers.
    return captureSize(windowPoints, scale) == Size{double(width), double(height)};
}

// True guarantees that view is set, which moves and moved rely on when they dereference it; clear
// may still be empty.
bool ScrollFollow::Region::applies(int width, int height) const
{
    return view && size == Size{double(width), double(height)};
}

bool ScrollFollow::moves(const ScrollDetect::Shift& shift, Point position, const Region& region,
                         int width, int height)
{
    const Rect s = rectOf(shift);
    const Rect was = before(shift);
    if (!region.applies(width, height))
        return s.unionWith(was).contains(position);

    // A shift in another pane that merely touches this item's pane must not carry it along.
    const Rect& v = *region.view;
    // Both axes must pass. A pane 400 wide and a shift 600 wide need 200 common columns; disjoint
    // spans give a negative overlap and fail.
    if (overlap(v.minX(), v.maxX(), s.minX(), s.maxX()) <
            regionOverlap * std::min(v.width(), s.width()) ||
        overlap(v.minY(), v.maxY(), s.minY(), s.maxY()) <
            regionOverlap * std::min(v.height(), s.height()))
        return false;
    // A shift over most of the pane moves all of the pane's ink, also items whose centre lies
    // in a strip the detection did not report as scrolled.
    const bool spans =
        shift.dy != 0 ? s.height() >= regionSpan * v.height() : s.width() >= regionSpan * v.width();
    // For a pane 1000 high, a vertical shift at least 700 high carries every item. A smaller one
    // carries only items inside its new or old place.
    return spans || s.contains(position) || was.contains(position);
}

ScrollFollow::Region ScrollFollow::moved(const ScrollDetect::Shift& shift, const Region& region,
                                         int width, int height)
{
    const Rect s = rectOf(shift);
    // The clear span runs along the scroll axis, so it supplies y and height for a vertical shift,
    // x and width for a horizontal one.
    const Rect strip = shift.dx == 0
                           ? Rect(s.minX(), shift.clear0, s.width(), shift.clear1 - shift.clear0)
                           : Rect(shift.clear0, s.minY(), shift.clear1 - shift.clear0, s.height());
    Region out;
    if (region.applies(width, height)) {
        out.clear = region.clear ? region.clear->unionWith(strip) : strip;
        out.view = region.view->unionWith(s);
    } else {
        // A region recorded at another size is dropped, since its pixel coordinates cannot be
        // merged with this capture's.
        out.clear = strip;
        out.view = s;
    }
    out.size = {double(width), double(height)};
    return out;
}

std::vector<Rect> ScrollFollow::movedRegions(const std::vector<ScrollDetect::Shift>& shifts)
{
    std::vector<Rect> out;
    out.reserve(shifts.size() * 2);
    for (const ScrollDetect::Shift& shift : shifts) {
        out.push_back(rectOf(shift));
        out.push_back(before(shift));
    }
    return out;
}

StickyContent::PointTest ScrollFollow::checkFilter(const std::optional<Rect>& view,
                                                   const std::vector<Rect>& moved)
{
    if (!view && moved.empty())
        return {};
    // Captures copies, so the test stays valid after the arguments are gone.
    return [view, moved](Point p) {
        if (view && !view->contains(p))
            return false;
        return std::none_of(moved.begin(), moved.end(),
                            [p](const Rect& r) { return r.contains(p); });
    };
}

StickyContent::PointTest ScrollFollow::searchFilter(const std::optional<Rect>& view)
{
    if (!view)
        return {};
    return [area = *view](Point p) { return area.contains(p); };
}

// --- Content ---

bool ScrollFollow::confirmed(const StickyContent::CheckResult& check)
{
    // Integer form of 60 percent: of 6 samples seen, 4 back pass (40 >= 36) and 3 do not.
    return check.nearSame || (check.seen >= 6 && check.back * 10 >= check.seen * 6);
}

bool ScrollFollow::backInPlace(const StickyContent::CheckResult& check)
{
    // Stricter than confirmed, and nearSame does not count: 12 seen need 9 back (90 >= 84).
    return check.seen >= 12 && check.back * 10 >= check.seen * 7;
}

bool ScrollFollow::questions(const StickyContent::CheckResult& check)
{
    return check.changed >= 3 && check.back * 2 < check.changed && !check.nearSame &&
           check.seen > 5;
}

bool ScrollFollow::pageReplaced(const StickyContent::CheckResult& check)
{
    // Strictly below 30 percent, so a check that saw no samples is false.
    return check.back * 10 < check.seen * 3;
}

// --- Time ---

bool ScrollFollow::stillMoving(std::optional<double> movedAt, double now)
{
    // Without a recorded move, -10 puts the last one at least 10 seconds back for any non-negative
    // clock.
    return now - movedAt.value_or(-10) < movingSeconds;
}

void ScrollFollow::changedAt(const WindowIdentity& window, double now)
{
    windows_[window].lastChange = now;
}

std::optional<Size> ScrollFollow::resize(const WindowIdentity& window, Size size)
{
    Times& times = windows_[window];
    std::optional<Size> former;
    if (times.lastSize && *times.lastSize != size)
        former = times.lastSize;
    times.lastSize = size;
    return former;
}

ScrollFollow::Activity ScrollFollow::capture(const WindowIdentity& window,
                                             const ContentFrame& frame, double share, double now)
{
    Times& times = windows_[window];
    Activity activity;
    activity.share = share;
    // Must be read before lastChange is overwritten below, or a changing capture would never find
    // its window quiet.
    activity.quiet = !times.lastChange || now - *times.lastChange > quietSeconds;
    if (!frame.settled && share >= changeShare) {
        times.lastChange = now;
        // Scrolls update lastChange but not the burst, so long scrolling is not mistaken for
        // animation.
        if (frame.shifts.empty()) {
            if (!times.burst || now - times.burst->last > burstGapSeconds)
                times.burst = Burst{now, now};
            else
                times.burst->last = now;
        }
    }
    return activity;
}

bool ScrollFollow::wholePage(const ContentFrame& frame, const Activity& activity,
                             const StickyContent::CheckResult& check)
{
    return frame.shifts.empty() && activity.quiet && frame.prevV.has_value() &&
           activity.share >= pageChangeShare && pageReplaced(check);
}

ScrollFollow::Pending ScrollFollow::settle(const WindowIdentity& window, double pendingSince,
                                           double now) const
{
    const Times* times = find(window);
    double from = pendingSince;
    double to = pendingSince;
    // A burst that ended over burstGapSeconds before the doubt arose is unrelated; from and to
    // then stay equal and give a length of zero.
    if (times && times->burst && pendingSince - burstGapSeconds <= times->burst->last) {
        from = times->burst->start;
        to = times->burst->last;
    }
    // Tested before stillness, so a long burst releases the item even if the window has since gone
    // still. Pending since 10.0 with a burst from 9.8 to 11.1 lasts 1.3 seconds and releases.
    if (to - from >= longBurstSeconds)
        return Pending::release;
    // The burst may have ended before pendingSince, hence the maximum. Scrolls and position
    // changes also restart the wait through lastChange.
    double latest = std::max(to, pendingSince);
    if (times && times->lastChange)
        latest = std::max(latest, *times->lastChange);
    return now - latest >= stillSeconds ? Pending::lose : Pending::wait;
}

const ScrollFollow::Times* ScrollFollow::find(const WindowIdentity& window) const
{
    // Looks up without inserting, so queries never create a record. The pointer holds until
    // keepOnly erases the entry.
    const auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

std::optional<double> ScrollFollow::lastChange(const WindowIdentity& window) const
{
    const Times* times = find(window);
    return times ? times->lastChange : std::nullopt;
}

std::optional<Size> ScrollFollow::lastSize(const WindowIdentity& window) const
{
    const Times* times = find(window);
    return times ? times->lastSize : std::nullopt;
}

std::optional<ScrollFollow::Burst> ScrollFollow::burst(const WindowIdentity& window) const
{
    const Times* times = find(window);
    return times ? times->burst : std::nullopt;
}

void ScrollFollow::keepOnly(const std::set<WindowIdentity>& windows)
{
    // A forgotten window that returns starts afresh: it counts as quiet and has no former size.
    std::erase_if(windows_, [&](const auto& entry) { return !windows.contains(entry.first); });
}

} // namespace zevrin
