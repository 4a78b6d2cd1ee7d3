#pragma once
// What the sticky-ink engine reads and sets on the overlay, and on each display's canvas, and
// nothing more: the engine sits above the overlay and reaches it only through these two.
//
// On a canvas it reads the items it looks after and the canvas's place on the virtual desktop,
// moves items through content edits that repaint what they touch, and hands the canvas its clip
// table (the scrolled regions items are shown inside). On the overlay it reads the canvases,
// whether a board is shown and the services, and asks for the few things only the overlay may
// do: hand an item to another display's canvas, redraw every display, keep the engine.
//
// New ink wakes the engine the other way round, through StickyInkServices::inkAdded().
// Global coordinates are Qt's. Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Overlay/CanvasContent.h"
#include "Overlay/DrawingItem.h"
#include "Overlay/Guarded.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace zevrin {

struct AppServices;
class StickyInkServices;

class StickyCanvas
{
public:
    virtual ~StickyCanvas() = default;

    // Every stroke, then every text except the one being typed (its place is the editor's
    // until typing ends).
    virtual std::vector<DrawingItem> stickyItems() const = 0;
    virtual bool holdsInk() const = 0;
    // The frame of the canvas's panel on the virtual desktop; none while the canvas is in no
    // window of its own.
    virtual std::optional<Rect> globalFrame() const = 0;
    // Runs an edit of the content and repaints the area it reports.
    virtual void change(const std::function<Rect(CanvasContent&)>& edit) = 0;
    virtual void markAllDirty() = 0;
    // Puts a new clip table in place, repainting the canvas when it changed.
    virtual void replaceClips(ItemMap<Rect> clips) = 0;
    // The canvas as the engine holds it: null once it is gone.
    virtual Guarded<StickyCanvas> guarded() = 0;
};

class StickyHost
{
public:
    virtual ~StickyHost() = default;

    virtual const AppServices& services() const = 0;
    // The canvases of the attached displays, in display-number order.
    virtual std::vector<StickyCanvas*> stickyCanvases() const = 0;
    virtual bool boardShown() const = 0;
    // Moves an item to another display's canvas, keeping its place on the screen.
    virtual void moveToCanvas(const DrawingItem& item, StickyCanvas* from, StickyCanvas* to) = 0;
    virtual void redrawAll() = 0;
    // Where a notice about sticky ink shows.
    virtual QScreen* screenUnderMouse() const = 0;
    // Keeps the engine for the rest of the run.
    virtual void setSticky(std::unique_ptr<StickyInkServices> sticky) = 0;
};

} // namespace zevrin
