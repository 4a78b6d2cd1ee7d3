#pragma once
// What a tool may reach on its canvas, and nothing more. The canvas view implements it by
// forwarding to its content, its other tools and the overlay manager; a test hands a tool a
// small fake instead of a whole overlay.
//
// The list is made from what the tools use:
//   state and services   the shared drawing state (tools write only the fields DrawingState
//                        marks as theirs), the settings, the overlay's clock and its notices
//   content              the canvas's strokes and texts, edits of them that repaint what they
//                        report, and the hand-over of a finished stroke
//   undo                 the one history of all drawing, and the steps the overlay records for
//                        added, replaced and moved items (each one step, grouped with an open
//                        edit)
//   commands             the few overlay commands a gesture ends in (tool, draw mode, text
//                        grab, a redraw of every display)
//   canvas               the other tools of the same canvas, the drag in progress, the brush
//                        ring, repaints, and the widget itself for the tools that place widgets
//                        of their own (the text editor) or read the screen under it
//
// A context lives exactly as long as its widget: undo steps and answers that may come later
// hold a WeakToolContext and do nothing once it is gone. Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Core/Ink/InkStroke.h"
#include "Core/Ink/Tool.h"
#include "Foundation/AppServices.h"
#include "Overlay/CanvasContent.h"
#include "Overlay/DrawingItem.h"
#include "Overlay/DrawingState.h"
#include "Overlay/Guarded.h"
#include "Overlay/OverlayServices.h"

#include <QPointF>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace zevrin {

struct CanvasPointerEvent;
struct CanvasToolSet;

class ToolContext
{
public:
    // The overlay's notices a tool posts (with the overlay manager as their object).
    enum class Notice { overlayChanged, selectionMoving };

    virtual ~ToolContext() = default;

    // --- State and services ---
    virtual DrawingState& state() = 0;
    virtual const AppServices& services() const = 0;
    // The overlay's clock, in seconds: the same clock that stamps pointer events.
    virtual double now() const = 0;
    virtual void post(Notice notice) = 0;
    // The sticky-ink engine, none while it is absent.
    virtual StickyInkServices* sticky() const = 0;

    // --- Content ---
    virtual const CanvasContent& content() const = 0;
    virtual const std::vector<InkStrokePtr>& strokes() const = 0;
    virtual const std::vector<TextItemPtr>& texts() const = 0;
    // Runs an edit of the content and repaints the area it reports.
    virtual void change(const std::function<Rect(CanvasContent&)>& edit) = 0;
    virtual void add(const InkStrokePtr& stroke) = 0;
    virtual void addText(const TextItemPtr& item) = 0;
    virtual void remove(const InkStrokePtr& stroke) = 0;
    virtual void removeText(const TextItemPtr& item) = 0;
    // Puts a finished stroke on the canvas with its undo step (or its fade).
    virtual void handOver(InkStrokePtr stroke) = 0;
    // Disappearing ink: the strokes fading now with their alpha, and pieces cut from a fading
    // stroke taking its place (false when it was not fading).
    virtual const std::vector<std::pair<InkStrokePtr, double>>& fadingStrokes() const = 0;
    virtual bool continueFading(const InkStrokePtr& stroke,
                                const std::vector<InkStrokePtr>& pieces) = 0;

    // --- Undo ---
    virtual void record(std::function<void()> undo, std::function<void()> redo) = 0;
    // Strokes already on this canvas: one step (or a fade with disappearing ink).
    virtual void didAdd(const std::vector<InkStrokePtr>& strokes) = 0;
    // This canvas's stroke list went from `before` to `after`.
    virtual void didReplace(const std::vector<InkStrokePtr>& before,
                            const std::vector<InkStrokePtr>& after) = 0;
    virtual void didAddText(const TextItemPtr& item) = 0;
    virtual void didMove(const TextItemPtr& item, Point from, Point to) = 0;
    // Repaints an area of an item where it shows now: it may have moved to another display.
    virtual void markItemDirty(const DrawingItem& item, const Rect& area) = 0;

    // --- Overlay commands ---
    virtual void setTool(Tool tool) = 0;
    virtual void setDrawMode(bool on) = 0;
    // An edit of existing ink starts (a grab): select comes in, remembering the tool before.
    virtual void beginEdit() = 0;
    virtual void redrawAll() = 0;
    virtual void spotlightMoved() = 0;
    virtual void finishTextGrab(const Rect& rect) = 0;
    // The overlay's own windows, which a capture keeps so that the ink shows.
    virtual std::vector<std::uint32_t> overlayWindowIDs() const = 0;

    // --- The canvas ---
    virtual CanvasToolSet& tools() const = 0;
    // The left button's handlers, for the right button drawing like it.
    virtual void mouseDown(const CanvasPointerEvent& event) = 0;
    virtual void mouseDragged(const CanvasPointerEvent& event) = 0;
    // Ends whatever drag is pending, committing what it made; closes the text editor.
    virtual void finishActive() = 0;
    virtual void commitText() = 0;
    virtual void select(std::vector<InkStrokePtr> strokes, std::vector<TextItemPtr> texts) = 0;
    virtual void markDirty(const Rect& r) = 0;
    virtual void markAllDirty() = 0;
    // A point kept inside the canvas, and the canvas point of a global one (none off it).
    virtual Point clamped(Point p) const = 0;
    virtual std::optional<Point> localPoint(QPointF global) const = 0;
    virtual void moveRing(std::optional<Point> point) = 0;
    virtual void refreshRing() = 0;
    virtual void updateCursor() = 0;
    virtual QWidget& widget() = 0;
};

// A context that an undo step or a late answer holds: null once the canvas has gone.
class WeakToolContext : public Guarded<ToolContext>
{
public:
    explicit WeakToolContext(ToolContext& context);
};

} // namespace zevrin
