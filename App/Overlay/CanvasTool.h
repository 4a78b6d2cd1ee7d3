#pragma once
// What one tool does on a canvas. A canvas owns one object per tool (CanvasToolSet) and hands
// every pointer event in draw mode to the current tool:
//
//   press    the left button goes down; the tool may begin a drag (CanvasDrag) that the canvas
//            holds as its one drag in progress until the release
//   hover    the pointer moves with no button down
//   cursor   the pointer shape over a canvas point
//   draw     the tool's marks over the texts (laser, spotlight, lens, selection, grab shade)
//
// A drag advances with every move while the button is down and ends with the release, or with
// finish() when something ends it without one: a command (tool change, undo, clear, draw mode
// off), a display going away, or a second press whose release never came. finish() commits
// what the drag made as the release would; nothing is dropped.
//
// Tools keep the state that is theirs (the laser trail, the selection, the text editor) and
// read the shared drawing state through their ToolContext at every event. Main thread only.

#include "Core/Geometry/DrawingContext.h"
#include "Core/Geometry/Geometry.h"
#include "Core/Ink/InkStroke.h"
#include "Overlay/BrushRing.h"
#include "Overlay/ToolContext.h"

#include <Qt>

#include <memory>
#include <optional>

class QPainter;

namespace zevrin {

// One pointer event in canvas coordinates, stamped with the overlay's clock.
struct CanvasPointerEvent
{
    Point location;
    double time = 0;
    // The pen's pressure for a tablet event; none for a mouse (which counts as 0.5).
    std::optional<double> tabletPressure;
    Qt::KeyboardModifiers modifiers;
    // 2 for the second press of a double click.
    int clickCount = 1;

    double pressure() const { return tabletPressure.value_or(0.5); }
    bool isTablet() const { return tabletPressure.has_value(); }
};

class CanvasDrag
{
public:
    virtual ~CanvasDrag() = default;
    virtual void drag(const CanvasPointerEvent& event) = 0;
    // The button came up; by default the same as finish().
    virtual void release(const CanvasPointerEvent& event);
    // Ends the drag without a release, committing what it made.
    virtual void finish() = 0;
    // The drag's own ink in progress, drawn under the texts.
    virtual void draw(DrawingContext& context) const;
    // The stroke being drawn, if the drag draws one.
    virtual InkStrokePtr stroke() const;
};

class CanvasTool
{
public:
    explicit CanvasTool(ToolContext& canvas) : canvas_(canvas) {}
    virtual ~CanvasTool() = default;
    CanvasTool(const CanvasTool&) = delete;
    CanvasTool& operator=(const CanvasTool&) = delete;

    // Left button down in draw mode; the drag it begins, if any.
    virtual std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) = 0;
    // Pointer moved in draw mode with no button down.
    virtual void hover(const CanvasPointerEvent& event);
    virtual Qt::CursorShape cursor(Point at) const;
    // The brush ring this tool shows at the pointer; none for no ring.
    virtual std::optional<BrushRing::Look> ringLook() const;
    // The tool's marks over ink and texts, for the dirty rectangle.
    virtual void draw(QPainter& painter, DrawingContext& context, const Rect& dirty) const;
    // The tool changed (to another, or this one's size): drop what only the current tool shows.
    virtual void toolChanged();

protected:
    ToolContext& canvas() const { return canvas_; }
    DrawingState& state() const { return canvas_.state(); }

private:
    ToolContext& canvas_;
};

} // namespace zevrin
