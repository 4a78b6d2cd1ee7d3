// Scroll following: the engine's handling of the frames of watched windows and its three content
// steps at the end of every tick. The decisions are ScrollFollow's and StickyContent's; here they
// are applied to the items on the canvases.

#include "StickyInk/StickyInk.h"

#include "Core/Sticky/ContentIndex.h"
#include "Core/Sticky/LineSegments.h"
#include "Core/Sticky/ScrollFollow.h"
#include "Core/Sticky/StickyContent.h"
#include "Core/Sticky/WindowPages.h"
#include "Overlay/CanvasContent.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Log.h"
#include "StickyInk/StickyItem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zevrin {
namespace {

// Hidden items lie this far right and down of their true place, so centerPx takes it off both axes
// before it compares an item with a capture.
constexpr double park = StickyInkServices::parkDistance;

struct Pixel
{
    int x = 0;
    int y = 0;
};

// A capture position cut to whole pixels; none for places no capture can have.
std::optional<Pixel> wholePixel(Point p)
{
    // The bound keeps the casts below within int (1e8 against about 2.1e9) and leaves room for
    // adding offsets to the result. Infinite and NaN values are turned away first, because casting
    // them to int is undefined.
    constexpr double limit = 1e8;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > limit ||
        std::abs(p.y) > limit)
        return std::nullopt;
    // Truncation goes toward zero: 12.9 becomes 12, and -0.5 becomes 0, so a centre less than a
    // pixel left of the capture counts as column 0.
    return Pixel{static_cast<int>(std::trunc(p.x)), static_cast<int>(std::trunc(p.y))};
}

std::string pairText(int a, int b)
{
    return std::to_string(a) + "," + std::to_string(b);
}

std::string wholeText(double v)
{
    return std::to_string(static_cast<long long>(std::trunc(v)));
}

std::string rectText(const std::optional<Rect>& r)
{
    if (!r)
        return "nil";
    return "(" + wholeText(r->minX()) + "," + wholeText(r->minY()) + " " + wholeText(r->width()) +
           "x" + wholeText(r->height()) + ")";
}

// Bundles the anchor's three region fields in the form ScrollFollow works on; viewSize is the
// capture size that view and clear were measured in.
ScrollFollow::Region regionOf(const StickyAnchor& a)
{
    return {a.view, a.clear, a.viewSize};
}

// The region when it applies to a frame of this size.
std::optional<Rect> viewFor(const StickyAnchor& a, const ContentFrame& frame)
{
    return regionOf(a).applies(frame.w, frame.h) ? a.view : std::nullopt;
}

// Tells whether a frame was taken at the window's present size. Callers drop frames that fail,
// since a centre worked out from the window's bounds would point at the wrong pixel in them.
bool fitsWindow(const StickyWindow& window, const ContentFrame& frame, double scale)
{
    return ScrollFollow::fits(window.bounds.size, scale, frame.w, frame.h);
}

} // namespace

// Goes from canvas points to global points to capture pixels, undoing parking on the way so that
// hidden items can be checked too. With the canvas at (1920, 0), an item centred on (100, 50) in
// it, the window at (1800, 20) and scale 2, the result is ((2020 - 1800) * 2, (50 - 20) * 2) =
// (440, 60).
std::optional<Point> StickyInk::centerPx(const Entry& entry, const Win& window, double scale) const
{
    const std::optional<DrawingItem> item = entry.lock();
    if (!item || !entry.canvas)
        return std::nullopt;
    const std::optional<Point> g = offset(*entry.canvas);
    if (!g)
        return std::nullopt;
    Rect bounds = StickyItem::rect(*item);
    if (bounds.isNull())
        return std::nullopt;
    if (entry.anchor.parked)
        bounds = bounds.offsetBy(-park, -park);
    bounds = bounds.offsetBy(g->x, g->y);
    return Point{(bounds.midX() - window.bounds.minX()) * scale,
                 (bounds.midY() - window.bounds.minY()) * scale};
}

std::optional<ContentSig> StickyInk::learn(const Entry& entry, const ContentFrame& frame,
                                           Point position) const
{
    const std::optional<Rect> view = viewFor(entry.anchor, frame);
    // An item outside its own scrolled region has foreign content under its centre, so nothing is
    // learned there.
    if (view && !view->contains(position))
        return std::nullopt;
    const std::optional<Pixel> at = wholePixel(position);
    if (!at)
        return std::nullopt;
    return StickyContent::sig(frame, at->x, at->y, view);
}

// Takes the content now under the item as its new signature. `sig` is what the frame checks
// compare with; `home` is the reference from a place known to be right and is replaced only when
// the caller is certain. If nothing can be learned, both old signatures stay, but the stale mark
// is still cleared.
void StickyInk::relearn(Entry& entry, const ContentFrame& frame, const Win& window, double scale,
                        Certainty certainty)
{
    const std::optional<Point> position = centerPx(entry, window, scale);
    if (!position)
        return;
    Anchor& a = entry.anchor;
    if (std::optional<ContentSig> sig = learn(entry, frame, *position)) {
        a.sig = sig;
        if (certainty == Certainty::certain) {
            a.home = std::move(sig);
            a.unsure = false;
        }
    }
    a.sigStale = false;
}

void StickyInk::moveItem(Entry& entry, const DrawingItem& item, int dx, int dy, double scale)
{
    // Shifts come in capture pixels while items are kept in points: a dx of 30 at scale 2 moves
    // the item 15 points.
    const double px = double(dx) / scale;
    const double py = double(dy) / scale;
    if (!entry.canvas) {
        StickyItem::moveBy(item, px, py);
        return;
    }
    entry.canvas->change([&](CanvasContent&) {
        // Must be measured before moveBy, which changes the item in place; afterwards the old area
        // could no longer be told and would not be repainted.
        const Rect before = CanvasContent::areaOf(item);
        StickyItem::moveBy(item, px, py);
        return before.unionWith(CanvasContent::areaOf(item));
    });
}

// Applies one frame in a fixed order: a resize marks the window's items lost, reported scrolls
// carry items along, then each item's content is checked at its place. An unsettled frame can
// carry items and raise doubts, but searching for content and learning signatures wait for a
// settled one. When items moved or changed state, a redraw and an extra step follow at the end.
void StickyInk::received(const WindowIdentity& window, const ContentFrame& frame, double scale)
{
    // moveItem divides by the scale.
    if (scale <= 0)
        return;
    const WindowSnapshot windows(windows_->read());
    const Win* listed = windows.find(window);
    if (!listed || !fitsWindow(*listed, frame, scale))
        return;
    const Win win = *listed;
    scale_[window] = scale;
    const double now = clock_.now();

    // An anchor holding another origin than the window has now shows a move that no step has dealt
    // with yet. Stamping the time here lets the stillMoving test below see the drag at once.
    for (const auto& [key, entry] : entries_) {
        if (entry.anchor.window == window && entry.anchor.origin != win.bounds.origin) {
            movedAt_[window] = now;
            break;
        }
    }
    // While the window is dragged its frames show it mid-move; only settled ones are trusted.
    if (ScrollFollow::stillMoving(movedAt(window), now)) {
        follow_.changedAt(window, now);
        if (!frame.settled)
            return;
    }

    // The frame is the watcher's, which a tick may drop; keep it in the index from here on.
    ContentIndex index(frame);
    const ContentFrame& f = index.f;

    if (const std::optional<Size> former = follow_.resize(window, Size{double(f.w), double(f.h)})) {
        // A new size can reflow the content, so old places mean nothing, on whatever page the
        // items belong to. Those of the present page go on through this same frame as lost items
        // and, if it is settled, can be found again at once.
        for (auto& [key, entry] : entries_) {
            Anchor& a = entry.anchor;
            if (a.window != window || a.lost)
                continue;
            a.lost = true;
            a.pending = 0;
            a.unsure = false;
        }
        Log::debug("sticky: " + std::to_string(window.id) + " resized " + wholeText(former->width) +
                   "x" + wholeText(former->height) + " → " + std::to_string(f.w) + "x" +
                   std::to_string(f.h));
        overlay_.redrawAll();
        tick();
    }

    const std::optional<std::string> page = WindowPages::pageKey(win.application, win.title);
    // Gathered after the resize branch because its tick may add entries or retire some, which
    // could leave earlier pointers dangling. The page must match exactly here: an anchor without a
    // page takes part only while the window yields none either.
    std::vector<Entry*> mine;
    for (auto& [key, entry] : entries_) {
        if (entry.anchor.window == window && entry.anchor.page == page && entry.canvas &&
            entry.lock())
            mine.push_back(&entry);
    }
    if (mine.empty())
        return;

    bool changed = false;

    // Scrolls: each item moves at most once, with the first shift that carries it.
    std::vector<char> moved(mine.size(), 0);
    for (const ScrollDetect::Shift& shift : f.shifts) {
        for (std::size_t i = 0; i < mine.size(); ++i) {
            Entry& entry = *mine[i];
            Anchor& a = entry.anchor;
            // Lost items get their place from a search, and items back from undo wait for
            // recheckBack, so carrying either along would shift a place that is not known to be
            // right.
            if (a.lost || a.recheck || moved[i])
                continue;
            const std::optional<DrawingItem> item = entry.lock();
            const std::optional<Point> position = centerPx(entry, win, scale);
            if (!item || !position)
                continue;
            const ScrollFollow::Region region = regionOf(a);
            if (!ScrollFollow::moves(shift, *position, region, f.w, f.h))
                continue;
            moveItem(entry, *item, shift.dx, shift.dy, scale);
            // The region is carried from its state before the shift and stored with this frame's
            // size, so that viewFor accepts it for later frames of that size.
            const ScrollFollow::Region after = ScrollFollow::moved(shift, region, f.w, f.h);
            a.view = after.view;
            a.clear = after.clear;
            a.viewSize = after.size;
            // The reported distance may be slightly off; the flag asks for a comparison with
            // `home` on a later settled frame.
            a.unsure = true;
            moved[i] = 1;
            changed = true;
        }
    }

    const double now2 = clock_.now();
    const ScrollFollow::Activity activity = follow_.capture(window, f, index.changedShare(), now2);
    const std::vector<Rect> movedRegions = ScrollFollow::movedRegions(f.shifts);

    for (std::size_t i = 0; i < mine.size(); ++i) {
        Entry& entry = *mine[i];
        Anchor& a = entry.anchor;
        if (a.recheck)
            continue;
        const std::optional<DrawingItem> item = entry.lock();
        if (!item)
            continue;
        // The signature was learned before the scroll, so it is not tested against this frame.
        // Even if this frame is settled, the comparison with `home` waits for the next one. An
        // open doubt is dropped, as the scroll accounts for the change.
        if (moved[i]) {
            a.sigStale = true;
            a.pending = 0;
            continue;
        }
        std::optional<Point> position = centerPx(entry, win, scale);
        const std::optional<Pixel> px = position ? wholePixel(*position) : std::nullopt;
        if (!px)
            continue;
        int x = px->x;
        int y = px->y;

        // The first settled frame after a scroll: is the item exactly where its content went?
        if (f.settled && a.unsure && !a.lost) {
            a.unsure = false;
            if (!a.home) {
                a.home = learn(entry, f, *position);
            } else {
                // Comparing with `home` rather than `sig` keeps small errors of several scrolls
                // from adding up, since `sig` may have been relearned at a slightly wrong place. A
                // correction of (0, -3) for an item at (400, 300) moves it to (400, 297), 1.5
                // points up at scale 2; `position`, x and y follow so that the checks below use
                // the new place.
                const StickyContent::Verdict verdict = StickyContent::verify(*a.home, index, x, y);
                Log::debugLazy([&] {
                    return "sticky: settle check at " + pairText(x, y) + ": fix " +
                           (verdict.fix ? pairText(verdict.fix->dx, verdict.fix->dy) : "nil") +
                           " sure " + (verdict.sure ? "true" : "false") + " " +
                           StickyContent::debugVotes(*a.home, index, x, y);
                });
                if (verdict.fix) {
                    moveItem(entry, *item, verdict.fix->dx, verdict.fix->dy, scale);
                    *position = *position + Point{double(verdict.fix->dx), double(verdict.fix->dy)};
                    x += verdict.fix->dx;
                    y += verdict.fix->dy;
                    Log::debug("sticky: settled, corrected " +
                               pairText(verdict.fix->dx, verdict.fix->dy) + " px");
                    changed = true;
                }
                // Without a correction or a sure match the old `home` stays the reference,
                // although the item no longer counts as unsure.
                if (verdict.fix || verdict.sure) {
                    if (std::optional<ContentSig> sig = learn(entry, f, *position)) {
                        a.sig = sig;
                        a.home = std::move(sig);
                        a.sigStale = false;
                    }
                }
            }
        }

        // With no signature there is nothing to compare. A settled frame supplies one, except for
        // a lost item, whose place no longer shows its own content.
        if (!a.sig) {
            if (!a.lost && f.settled) {
                a.sig = learn(entry, f, *position);
                if (!a.home)
                    a.home = a.sig;
            }
            continue;
        }

        const std::optional<Rect> view = viewFor(a, f);
        // The check in place is also told which regions just scrolled, while the searches further
        // down are limited by the item's region alone.
        const StickyContent::CheckResult check =
            StickyContent::check(*a.sig, f, x, y, ScrollFollow::checkFilter(view, movedRegions));
        const StickyContent::PointTest within = ScrollFollow::searchFilter(view);

        if (a.lost) {
            if (!f.settled)
                continue;
            // Three attempts, in this order: the content is back under the item, the signature
            // turns up elsewhere, or the item's pieces do. A match in place does not count while
            // the item lies outside its region. Each success relearns as certain, because the
            // place was confirmed by content.
            if (ScrollFollow::backInPlace(check) && (!view || view->contains(*position))) {
                a.lost = false;
                Log::debug("sticky: back in place");
                relearn(entry, f, win, scale, Certainty::certain);
                changed = true;
                continue;
            }
            if (const auto move = StickyContent::find(*a.sig, index, x, y, within)) {
                moveItem(entry, *item, move->dx, move->dy, scale);
                a.lost = false;
                Log::debugLazy([&] {
                    return "sticky: found again, moved " + pairText(move->dx, move->dy) +
                           " px; votes " + StickyContent::debugVotes(*a.sig, index, x, y);
                });
                relearn(entry, f, win, scale, Certainty::certain);
                changed = true;
                continue;
            }
            if (a.pieces && f.segs) {
                if (const auto place = a.pieces->find(*f.segs)) {
                    // The pieces search gives a position in the capture, not a distance: a place
                    // of (640, 900) for an item at (600, 1000) means a move of (40, -100).
                    const int dx = place->x - x;
                    const int dy = place->y - y;
                    moveItem(entry, *item, dx, dy, scale);
                    a.lost = false;
                    // This search is not limited to the old region, so the place may lie outside
                    // it, where the item would be clipped away. The region has to go before
                    // relearn, which would otherwise refuse to learn there.
                    a.view = std::nullopt;
                    a.clear = std::nullopt;
                    a.viewSize = {};
                    Log::debug("sticky: found again by its pieces, moved " + pairText(dx, dy) +
                               " px");
                    relearn(entry, f, win, scale, Certainty::certain);
                    changed = true;
                    continue;
                }
            }
            Log::debugLazy([&] {
                const ContentSig& sig = *a.sig;
                const auto rows = static_cast<std::size_t>(std::clamp(sig.rows, 0, sig.count()));
                int low = 0;
                int high = 0;
                // On an empty range minmax_element returns the end iterator, which must not be
                // dereferenced.
                if (rows > 0) {
                    const auto [mn, mx] =
                        std::minmax_element(sig.off.begin(), sig.off.begin() + long(rows));
                    low = *mn;
                    high = *mx;
                }
                return "sticky: still lost at " + pairText(x, y) + " (" +
                       std::to_string(check.back) + "/" + std::to_string(check.seen) +
                       "), sig rows " + std::to_string(sig.rows) + " offs " + std::to_string(low) +
                       ".." + std::to_string(high) + ", own " + rectText(view);
            });
            continue;
        }

        // Unsettled frames may show a page half drawn, so missing content usually just starts a
        // doubt. If the whole page changed, the item is hidden without waiting.
        if (!f.settled) {
            if (!ScrollFollow::questions(check)) {
                a.pending = 0;
            } else if (ScrollFollow::wholePage(f, activity, check)) {
                a.lost = true;
                a.pending = 0;
                Log::debug("sticky: the whole page changed (" + std::to_string(check.back) + "/" +
                           std::to_string(check.seen) + ")");
                changed = true;
            } else if (a.pending == 0) {
                // Holds the time the doubt began, with 0 for none. Later doubtful frames leave it
                // alone, so that settlePending measures from the first.
                a.pending = now2;
            }
            continue;
        }

        const bool confirmed = ScrollFollow::confirmed(check);
        // A settled frame decides an open doubt: the content is found elsewhere and the item
        // follows, or the item is lost. Without an earlier doubt a failed check changes nothing,
        // so one odd settled frame does not hide ink.
        if (!confirmed && a.pending != 0) {
            a.pending = 0;
            if (const auto move = StickyContent::find(*a.sig, index, x, y, within)) {
                moveItem(entry, *item, move->dx, move->dy, scale);
                Log::debugLazy([&] {
                    return "sticky: jump, moved " + pairText(move->dx, move->dy) + " px; votes " +
                           StickyContent::debugVotes(*a.sig, index, x, y);
                });
                relearn(entry, f, win, scale, Certainty::certain);
            } else {
                a.lost = true;
                Log::debug("sticky: its content left (" + std::to_string(check.back) + "/" +
                           std::to_string(check.seen) + ")");
            }
            changed = true;
            continue;
        }
        a.pending = 0;
        if (!confirmed)
            continue;
        // The content matches, but a scroll chose the place, so `sig` is renewed and `home` keeps
        // its last certain content.
        if (a.sigStale)
            relearn(entry, f, win, scale, Certainty::unsure);
        // Pieces are what a lost item is found by after its layout changed, so they are renewed
        // only from a place not in question. If none can be made, the previous ones stay.
        if (!a.unsure && f.segs) {
            if (std::optional<SegmentSig> pieces = SegmentSig::make(
                    *f.segs, x, y, ScrollFollow::segmentReachX, ScrollFollow::segmentReachY))
                a.pieces = std::make_shared<const SegmentSig>(std::move(*pieces));
        }
    }

    // Running a step now hides lost items and shows found ones without waiting for the timer. It
    // comes last because it may change the entries that `mine` points to.
    if (changed) {
        overlay_.redrawAll();
        tick();
    }
}

// Lets new ink get its signature from the capture already at hand, as a still window may not send
// another frame soon.
void StickyInk::learnNew(const WindowSnapshot& windows)
{
    for (auto& [key, entry] : entries_) {
        Anchor& a = entry.anchor;
        if (a.sig || a.lost || !a.isAnchored())
            continue;
        const auto latest = watch_.latest().find(a.window);
        if (latest == watch_.latest().end())
            continue;
        const ScrollWatch::Latest& capture = latest->second;
        const Win* win = windows.find(a.window);
        // Each capture is tried once per anchor: the serial is noted below even when nothing could
        // be learned, so a place without usable content is not read again at every step.
        if (capture.serial == a.sigFrom || !capture.f.settled || !win ||
            !fitsWindow(*win, capture.f, capture.k))
            continue;
        // Unlike in received(), an anchor without a page accepts any title here.
        if (a.page && WindowPages::pageKey(win->application, win->title) != a.page)
            continue;
        const std::optional<Point> position = centerPx(entry, *win, capture.k);
        if (!position)
            continue;
        a.sigFrom = capture.serial;
        a.sig = learn(entry, capture.f, *position);
        // An item still unsure after a scroll gets no `home` yet; the settled check in received()
        // sets it.
        if (!a.home && !a.unsure)
            a.home = a.sig;
        if (capture.f.segs) {
            a.pieces = nullptr;
            if (const std::optional<Pixel> at = wholePixel(*position)) {
                if (std::optional<SegmentSig> pieces =
                        SegmentSig::make(*capture.f.segs, at->x, at->y, ScrollFollow::segmentReachX,
                                         ScrollFollow::segmentReachY))
                    a.pieces = std::make_shared<const SegmentSig>(std::move(*pieces));
            }
        }
    }
}

// While `recheck` is set, received() leaves the item alone. The flag stays up until a settled
// capture of the right size is there, so a later step tries again.
void StickyInk::recheckBack(const WindowSnapshot& windows)
{
    for (auto& [key, entry] : entries_) {
        Anchor& a = entry.anchor;
        if (!a.recheck)
            continue;
        const Win* win = windows.find(a.window);
        const auto latest = watch_.latest().find(a.window);
        if (!win || latest == watch_.latest().end())
            continue;
        const ScrollWatch::Latest& capture = latest->second;
        const std::optional<DrawingItem> item = entry.lock();
        if (!capture.f.settled || !fitsWindow(*win, capture.f, capture.k) || !item ||
            !entry.canvas || !offset(*entry.canvas))
            continue;
        const std::optional<Point> position = centerPx(entry, *win, capture.k);

        // From here the one attempt counts, whatever it finds; afterwards received() takes the
        // item over again.
        a.recheck = false;
        if ((a.page && WindowPages::pageKey(win->application, win->title) != a.page) || !a.sig ||
            a.lost)
            continue;
        const std::optional<Pixel> px = position ? wholePixel(*position) : std::nullopt;
        if (!px)
            continue;
        const std::optional<Rect> view = viewFor(a, capture.f);
        const StickyContent::PointTest within = ScrollFollow::searchFilter(view);
        const StickyContent::CheckResult check =
            StickyContent::check(*a.sig, capture.f, px->x, px->y, within);
        if (ScrollFollow::confirmed(check))
            continue;

        ContentIndex index(capture.f);
        const std::optional<StickyContent::Move> move =
            StickyContent::find(*a.sig, index, px->x, px->y, within);
        if (!move) {
            // Too few points seen, or a centre outside the region, is no proof that the content
            // left: with 5 seen the item stays as it is, with 6 and no match elsewhere it is
            // hidden.
            if (check.seen < 6 || (view && !view->contains(*position)))
                continue;
            a.lost = true;
            Log::debug("sticky: back from undo, its content isn't showing: hidden");
            entry.canvas->markAllDirty();
            continue;
        }
        moveItem(entry, *item, move->dx, move->dy, capture.k);
        // The centre is worked out again because moveItem changed the item's geometry.
        if (const std::optional<Point> now = centerPx(entry, *win, capture.k)) {
            if (std::optional<ContentSig> sig = learn(entry, capture.f, *now)) {
                a.sig = sig;
                a.home = std::move(sig);
                a.unsure = false;
            }
            a.sigStale = false;
        }
        Log::debug("sticky: back from undo, its content moved " + pairText(move->dx, move->dy) +
                   " px");
        entry.canvas->markAllDirty();
    }
}

// Ends doubts that no settled frame has decided, as when a window falls still or keeps animating.
// An item marked lost here is parked by the following step.
void StickyInk::settlePending()
{
    const double now = clock_.now();
    for (auto& [key, entry] : entries_) {
        Anchor& a = entry.anchor;
        if (a.pending == 0)
            continue;
        switch (follow_.settle(a.window, a.pending, now)) {
        case ScrollFollow::Pending::wait:
            break;
        // A released item stays visible; the next unsettled frame that questions its content can
        // start a new doubt with a new time.
        case ScrollFollow::Pending::release:
            a.pending = 0;
            break;
        case ScrollFollow::Pending::lose:
            a.pending = 0;
            a.lost = true;
            Log::debug("sticky: its content is missing and the window is still: hidden");
            break;
        }
    }
}

} // namespace zevrin
