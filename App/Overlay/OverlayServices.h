#pragma once
// What the overlay uses of subsystems that plug into it: the sticky-ink engine and the board's
// system-wide Esc listener. The overlay holds each as an optional object and makes no call
// while it is absent.

#include "Core/Geometry/Geometry.h"
#include "Overlay/DrawingItem.h"

#include <vector>

namespace zevrin {

// Ties strokes and texts to the window under them. An item whose window is not shown is
// parked far off every display (moved by parkDistance in x and y) until it shows again.
class StickyInkServices
{
public:
    static constexpr double parkDistance = 100000;

    virtual ~StickyInkServices() = default;
    // Applies the "stickyInk" setting after the toolbar or Settings changed it.
    virtual void apply() = 0;
    // The "stickyInk" setting.
    virtual bool enabled() const = 0;
    // Items the user just put at a new place by hand: anchor them afresh.
    virtual void placed(const std::vector<DrawingItem>& items) = 0;
    // Brings parked items back to their place before they are moved by hand.
    virtual void unpark(const std::vector<DrawingItem>& items) = 0;
    // (parkDistance, parkDistance) for a parked item, else (0, 0).
    virtual Point parkOffset(const DrawingItem& item) const = 0;
    // New ink appeared on a canvas (or came back); an engine that sleeps while there is none
    // looks at it promptly.
    virtual void inkAdded() {}
};

// Catches Esc typed in any application while a board is shown.
class BoardEscapeServices
{
public:
    virtual ~BoardEscapeServices() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Whether its event tap exists (then the board can be closed without our keyboard focus).
    virtual bool isListening() const = 0;
};

} // namespace zevrin
