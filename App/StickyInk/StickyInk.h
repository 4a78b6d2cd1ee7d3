#pragma once
// The sticky-ink engine: ties every stroke and text on the overlay's canvases to the other
// program's window under it and keeps it with that window.
//
// Twenty times a second (tickSeconds, on the overlay's clock) a tracking step reads the window
// list once and, for every item on every canvas:
//   - anchors an item it has not seen yet to the front-most ordinary window of another program
//     under the item's centre (none while a board is shown or nothing lies there: such items
//     are never moved, hidden or clipped);
//   - moves an anchored item by the distance its window moved since the last step;
//   - hides the item while its window is closed, minimised, on another desktop, shows another
//     tab or document, is covered by other windows at the item's place, or while a board is
//     shown, and shows it again when that ends;
//   - hands the item to another display's canvas once its window took it there.
// A step with no ink on any canvas reads nothing, only clears leftover clips, and is the last
// one: with nothing to follow the program sleeps until a canvas tells it of new ink
// (inkAdded), which brings the next step tickSeconds later.
//
// Parking. A hidden item is moved parkDistance points right and down, far off every display,
// and flagged parked in its anchor; showing it moves it back. Nothing else changes: it stays in
// its canvas's lists and keeps following its window. So an item's true place is its geometry
// less parkOffset(item), which is what saving a drawing stores, and the canvas calls unpark()
// before it moves items by hand so that edits act on true places.
//
// Identity. Items are keyed by their control block (ItemMap), held weakly: the engine never
// keeps an item or a canvas alive. An item that leaves every canvas (an undone stroke) is
// retired to `gone` with its anchor and parked state and restored when it comes back. Windows
// are keyed by WindowIdentity, so a reused X window id never takes over older ink.
//
// Scroll following. The ScrollWatch keeps a live capture of every window that anchored ink
// belongs to and hands each frame to received(), which moves the window's ink by the scrolls
// the frame reports, checks with content signatures that each item's content is still under it,
// corrects small misplacements once the content settled, marks items whose content left as lost
// (hidden like any other hidden item, keeping their anchor) and finds lost items again. The
// decisions themselves (which items a scroll carries, when a doubt becomes a loss) are
// ScrollFollow's; this class applies them to the items. Every step ends with the three content
// calls: learning signatures for new anchors, re-checking items that came back through undo and
// giving up on items whose content stayed missing. Following never records undo steps: it only
// keeps ink where its content is.
//
// Global coordinates are Qt's: logical pixels, origin top-left of the virtual desktop, y down.
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Core/Sticky/ClosedWindows.h"
#include "Core/Sticky/ContentFrame.h"
#include "Core/Sticky/ScrollFollow.h"
#include "Core/Sticky/StickyWindow.h"
#include "Overlay/DrawingItem.h"
#include "Overlay/OverlayServices.h"
#include "Overlay/StickyCanvas.h"
#include "Platform/Settings/SettingKey.h"
#include "StickyInk/ScrollWatch.h"
#include "StickyInk/StickyAnchor.h"
#include "StickyInk/WindowSnapshot.h"
#include "StickyInk/WindowSource.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace zevrin {

class Clock;

class StickyInk final : public QObject, public StickyInkServices
{
    Q_OBJECT

public:
    using Win = StickyWindow;
    using Anchor = StickyAnchor;

    static constexpr double tickSeconds = 0.05;
    static inline const SettingKey<bool> tipShownKey{"stickyTipShown", false,
                                                     &SettingReads::plainBool};

    // Reads windows through `windows` and captures them through `streams` (none: no captures);
    // applies the "stickyInk" setting at once.
    StickyInk(StickyHost& overlay, std::unique_ptr<WindowSource> windows,
              ScrollWatch::StreamFactory streams = {});
    ~StickyInk() override;
    StickyInk(const StickyInk&) = delete;
    StickyInk& operator=(const StickyInk&) = delete;

    // Makes the engine over the X server's window list and hands it to the overlay, which
    // keeps it for the rest of the run. Called once at launch, after the overlay is built.
    static StickyInk& install(StickyHost& overlay);

    // --- What the overlay, the toolbar and Settings call ---
    // Starts tracking when the setting is on; when it is off, stops, brings every parked item
    // back, forgets every anchor and clears every clip.
    void apply() override;
    bool enabled() const override;
    void placed(const std::vector<DrawingItem>& items) override;
    void unpark(const std::vector<DrawingItem>& items) override;
    Point parkOffset(const DrawingItem& item) const override;
    void inkAdded() override;

    // One tracking step. The timer runs it; scroll following runs one at once after it moved
    // items.
    void tick();

    // --- Reading the state (scroll following, tests) ---
    bool isTracking() const { return tracking_; }
    // How many tracking steps have run.
    int steps() const { return steps_; }
    int hiddenCount() const { return hiddenCount_; }
    // The item's anchor while the engine knows the item (on a canvas or retired).
    std::optional<Anchor> anchorOf(const DrawingItem& item) const;
    const ScrollWatch& watch() const { return watch_; }
    ScrollWatch& watch() { return watch_; }
    const ScrollFollow& follow() const { return follow_; }
    const ClosedWindows& closedWindows() const { return closed_; }
    // When a window was last seen moving, on the overlay's clock.
    std::optional<double> movedAt(const WindowIdentity& window) const;

    // --- Scroll following's entries ---
    // Pixels per point of the window's latest capture; needed to place a scrolled region.
    void setScale(const WindowIdentity& window, double pixelsPerPoint);
    // The scrolled region (and the uncovered strips, which win) an item belongs to, in pixels
    // of a capture of `captureSize`; the item is shown only inside it, clipped to it.
    void setRegion(const DrawingItem& item, std::optional<Rect> view, std::optional<Rect> clear,
                   Size captureSize);

    // --- Geometry ---
    // The canvas's place in global coordinates; none while it is in no window of its own.
    static std::optional<Point> offset(const StickyCanvas& canvas);
    // The display canvas that should hold an item whose global centre is `point`; none when
    // it should stay on `except`.
    StickyCanvas* canvas(Point point, StickyCanvas* except) const;
    // The anchor's scrolled region in global points for the window's present size; none
    // without a region or when the window's size no longer matches the capture.
    std::optional<Rect> viewGlobal(const Anchor& anchor, const Win& window) const;

private:
    using WeakItem = std::variant<std::weak_ptr<InkStroke>, std::weak_ptr<TextItem>>;

    struct Entry
    {
        WeakItem item;
        Guarded<StickyCanvas> canvas;
        Anchor anchor;

        std::optional<DrawingItem> lock() const;
    };

    struct DisplayMove
    {
        DrawingItem item;
        StickyCanvas* from;
        StickyCanvas* to;
    };

    void scheduleTick();
    void clearAllClips();
    Entry& entryFor(const DrawingItem& item, StickyCanvas* canvas, Point canvasOffset,
                    const WindowSnapshot& windows, bool boardShown);
    Anchor anchorAt(Point global, const WindowSnapshot& windows) const;
    const Entry* findEntry(const DrawingItem& item) const;
    Entry* findEntry(const DrawingItem& item);
    // Moves entries off the canvases into `gone` (dropping those of freed items).
    void retire(const std::vector<ItemIdentity>& items);
    void setHidden(int count);

    // --- Scroll following (StickyInkFollow.cpp) ---
    enum class Certainty { unsure, certain };
    // A frame of a watched window, on the main thread.
    void received(const WindowIdentity& window, const ContentFrame& frame, double scale);
    // Learns signatures of anchors that have none from their window's latest settled frame.
    void learnNew(const WindowSnapshot& windows);
    // Checks the content under items that came back through undo.
    void recheckBack(const WindowSnapshot& windows);
    // Hides pending items whose window stayed still, releases those of animating windows.
    void settlePending();
    // The item's centre in pixels of a capture of `window` at `scale`; none when the item, its
    // canvas or the canvas's window is gone, or the item has no bounds.
    std::optional<Point> centerPx(const Entry& entry, const Win& window, double scale) const;
    // The content signature at `position` (capture pixels), within the item's region when that
    // applies to the frame.
    std::optional<ContentSig> learn(const Entry& entry, const ContentFrame& frame,
                                    Point position) const;
    void relearn(Entry& entry, const ContentFrame& frame, const Win& window, double scale,
                 Certainty certainty);
    // Moves the item by capture pixels, repainting where it was and where it is.
    void moveItem(Entry& entry, const DrawingItem& item, int dx, int dy, double scale);

    StickyHost& overlay_;
    Clock& clock_;
    std::unique_ptr<WindowSource> windows_;
    ItemMap<Entry> entries_;
    ItemMap<Entry> gone_;
    std::uint64_t tickHandle_ = 0;
    // The setting was on at the last apply() and the steps have not found it off since.
    bool tracking_ = false;
    // The last step found no ink on any canvas; no step is due until inkAdded().
    bool idle_ = false;
    int steps_ = 0;
    ScrollWatch watch_;
    const std::int32_t me_;
    std::map<WindowIdentity, double> scale_;
    std::map<WindowIdentity, double> movedAt_;
    ScrollFollow follow_;
    int hiddenCount_ = 0;
    ClosedWindows closed_;
};

} // namespace zevrin
