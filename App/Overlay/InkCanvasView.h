#pragma once
// The drawing view of one display. The overlay manager gives every display one transparent
// panel whose content is one canvas; the canvas holds that display's finished strokes and texts
// in drawing order and turns pointer and tablet input into ink.
//
// The canvas keeps no copy of the tool, pen colour, pen size, draw mode or board: it reads them
// from its overlay manager at every event. It works in widget coordinates (points, origin
// top-left). Every pointer event is stamped on arrival with the overlay's one monotonic clock,
// so the rest before a lifted pen is measured on the same clock the finish reads.
//
// Pointer input is a set of mutually exclusive drags, each begun by a press, advanced by drags
// and ended by the release or by finishActive():
//   freehand stroke  active set, shapeStart none      pen, highlighter
//   shape            active and shapeStart set         line, arrow, rectangle, ellipse
//   area erase       eraseBefore set                   eraser
//   stroke erase     strokeEraseBefore set             stroke eraser
//   text move        movingText set                    text, on an existing item
//   text grab        grabStart set                     text grab
//   selection drag   selectDrag set                    select
//
// A change marks only the area it touched for repainting (render bounds of a stroke, hit
// bounds of a text, the last points of a growing stroke); mode changes repaint everything.
//
// Main thread only.

#include "Core/Geometry/DrawingContext.h"
#include "Core/Ink/InkStroke.h"
#include "Core/Ink/Shapes.h"
#include "Core/Ink/SmartHighlight.h"
#include "Overlay/BrushRing.h"
#include "Overlay/DrawingItem.h"
#include "Overlay/LaserTrail.h"
#include "Overlay/TextItem.h"

#include <QImage>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <optional>
#include <vector>

class QTimer;
class QPaintEvent;

namespace zevrin {

class OverlayManager;

class InkCanvasView : public QWidget
{
    Q_OBJECT

public:
    // A canvas's content as the clear command keeps it for its undo step.
    struct Content
    {
        std::vector<InkStrokePtr> strokes;
        std::vector<TextItemPtr> texts;
    };
    // The selection before a drag, and the selection drag in progress; filled in by selection
    // editing.
    struct SelectionSnapshot
    {
    };
    struct SelectDrag
    {
    };

    // One pointer event in canvas coordinates, stamped with the overlay's clock.
    struct PointerEvent
    {
        Point location;
        double time = 0;
        // The pen's pressure for a tablet event; none for a mouse (which counts as 0.5).
        std::optional<double> tabletPressure;
        Qt::KeyboardModifiers modifiers;

        double pressure() const { return tabletPressure.value_or(0.5); }
        bool isTablet() const { return tabletPressure.has_value(); }
    };

    // Made only by the overlay manager, which owns the canvas through its panel.
    InkCanvasView(const QRect& frame, OverlayManager& overlay, QWidget* parent);
    ~InkCanvasView() override;
    InkCanvasView(const InkCanvasView&) = delete;
    InkCanvasView& operator=(const InkCanvasView&) = delete;

    OverlayManager& overlay() const { return overlay_; }

    // Finished ink in drawing order (later on top). Read by the overlay manager, drawing files
    // and sticky ink; changed through add/remove and the overlay's commands.
    std::vector<InkStrokePtr> strokes;
    std::vector<TextItemPtr> texts;
    // Clip rectangles of items, set by sticky ink; applied when an item is drawn.
    ItemMap<Rect> clips;
    // The existing item whose text is being typed (none for a new text or no editor). Sticky
    // ink leaves it where it is while it is being typed.
    const TextItemPtr& editing() const { return editing_; }

    // Puts a stroke on the canvas that is its home (the redo of an added stroke, opening a
    // drawing, moving items between displays); a stroke already there is left alone.
    void add(const InkStrokePtr& stroke);
    // Takes a stroke off the canvas that holds it (the undo of an added stroke).
    void remove(const InkStrokePtr& stroke);
    void addText(const TextItemPtr& item);
    void removeText(const TextItemPtr& item);

    // After every change of tool or pen size, and when draw mode goes off during a text grab.
    void toolChanged();
    // Places or hides the brush ring for the current pointer position.
    void refreshRing();
    // Shows the brush ring at a canvas point for the current tool, or hides it for none.
    void moveRing(std::optional<Point> point);
    // Ends whatever drag is pending and hands a finished stroke over.
    void finishActive();

    // The pointer handlers; the Qt event handlers translate into these.
    void mouseDown(const PointerEvent& event);
    void mouseDragged(const PointerEvent& event);
    void mouseUp(const PointerEvent& event);
    void mouseMoved(const PointerEvent& event);
    void mouseExited();

    // The laser: moves collect repaint areas, the 1/60-second tick repaints them.
    void laserMove(Point point, LaserTrail::Press press);
    void startLaserTimer();
    void laserTick();
    void stopLaser();
    const LaserTrail& laser() const { return laser_; }
    bool laserTimerRunning() const;

    // Paints the canvas's layers for the dirty rectangle.
    void draw(QPainter& painter, const Rect& dirty);
    void drawLaser(DrawingContext& context);
    // Text-grab shade and frame around the grab rectangle.
    void drawGrabRect(DrawingContext& context) const;

    // State that the overlay manager and tests look at.
    const InkStrokePtr& activeStroke() const { return active_; }
    std::optional<Point> hover() const { return hover_; }
    std::optional<Rect> grabRect() const { return grabRect_; }
    bool isDragging() const;

    // Text editing: ends the open editor, turning its text into an item.
    void commitText();
    void startEditing(std::optional<Point> point, const TextItemPtr& item);
    bool isEditingText() const { return !editor_.isNull(); }
    // The open editor's text takes this colour (the pen colour changed while typing).
    void setEditorColor(const RGBA& color);

    // Swaps the stroke list to `with`, keeping on top the strokes in neither list: the undo and
    // redo of an erase.
    void replaceStrokes(std::vector<InkStrokePtr> with, const std::vector<InkStrokePtr>& other);

    // Selection editing.
    void clearSelection();
    bool hasSelection() const { return !selStrokes_.empty() || !selTexts_.empty(); }
    void select(std::vector<InkStrokePtr> selectedStrokes, std::vector<TextItemPtr> selectedTexts);
    void recolorSelection(const RGBA& color);
    void resizeSelection(double size);
    void deleteSelection();

    // Canvas modes.
    void drawBoard(DrawingContext& context, const Rect& dirty) const;
    // Moves the spotlight hole to a global point (Qt coordinates), or removes it.
    void spotlightMoved(std::optional<QPointF> global);
    void lensMoved(std::optional<Point> point);
    void refreshLens();
    void addStep(Point point);
    void startFading(const std::vector<InkStrokePtr>& fadingStrokes);
    void stopFading();
    // One step of the fade; the fade timer calls it every 0.03 seconds while strokes fade.
    void fadeTick();
    // Disappearing-ink strokes with the alpha their colour had when fading began.
    const std::vector<std::pair<InkStrokePtr, double>>& fadingStrokes() const { return fading_; }
    // Strokes waiting for the smart-highlighter hand-off.
    std::vector<InkStrokePtr>& pendingHighlights() { return pending_; }
    // The canvas point of a global point (Qt coordinates); none when it lies off this display.
    std::optional<Point> localPoint(QPointF global) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Button { left, right };

    PointerEvent pointerEvent(QPointF position, std::optional<double> tabletPressure,
                              Qt::KeyboardModifiers modifiers) const;
    void press(Button button, const PointerEvent& event);
    void drag(Button button, const PointerEvent& event);
    void release(Button button, const PointerEvent& event);

    Point clamped(Point p) const;
    void startFreehand(const PointerEvent& event, InkStrokePtr stroke);
    void extendFreehand(const PointerEvent& event);
    void startShape(Point p);
    void updateShape(Point to, bool shift);
    void shift(const TextItemPtr& item, Point from, Point to);
    void updateCursor();
    double restTime(double now) const;
    void handOver(InkStrokePtr stroke);
    std::optional<BrushRing::Look> ringLook() const;
    void markDirty(const Rect& r);
    void markAllDirty();

    // Later operations of the canvas: erasing, the right button, the smart highlighter.
    void erase(Point at);
    void strokeErase(Point at);
    void recordErase(std::vector<InkStrokePtr> before);
    void smartHighlight(const InkStrokePtr& stroke, const std::vector<SmartHighlight::Line>& lines);
    void selectMouseDown(const PointerEvent& event);
    void selectMouseDragged(const PointerEvent& event);
    void selectMouseUp(const PointerEvent& event);
    Qt::CursorShape selectCursor(Point at) const;
    void rightMouseDown(const PointerEvent& event);
    void rightMouseDragged(const PointerEvent& event);
    void rightMouseUp(const PointerEvent& event);
    void drawSpotlight(DrawingContext& context, const Rect& dirty) const;
    void drawLens(QPainter& painter) const;
    void drawSelection(DrawingContext& context) const;
    void stopFadeTimer();

    OverlayManager& overlay_;

    InkStrokePtr active_;
    std::optional<std::vector<InkStrokePtr>> eraseBefore_;
    std::optional<Point> lastErase_;
    std::optional<Point> hover_;
    std::optional<Point> shapeStart_;
    std::vector<SmartShapes::Sample> moveSamples_;
    QPointer<QTextEdit> editor_;
    TextItemPtr editing_;
    RGBA editorColor_{0, 0, 0, 1};
    TextItemPtr movingText_;
    Point moveStart_;
    Point moveFrom_;
    bool textMoved_ = false;
    LaserTrail laser_;
    QTimer* laserTimer_ = nullptr;
    std::optional<Point> grabStart_;
    std::optional<Rect> grabRect_;
    std::vector<InkStrokePtr> selStrokes_;
    std::vector<TextItemPtr> selTexts_;
    std::optional<SelectDrag> selectDrag_;
    std::optional<SelectionSnapshot> selectBefore_;
    std::optional<Rect> bandRect_;
    std::optional<std::vector<InkStrokePtr>> strokeEraseBefore_;
    std::vector<InkStrokePtr> eraseFading_;
    std::optional<Point> spotHole_;
    std::optional<Point> lensPoint_;
    std::optional<QImage> lensImage_;
    bool lensHidden_ = false;
    std::vector<std::pair<InkStrokePtr, double>> fading_;
    QTimer* fadeTimer_ = nullptr;
    double wheelAcc_ = 0;
    InkStrokePtr remote_;
    std::vector<InkStrokePtr> pending_;
    bool rightDraws_ = false;
    bool askAccessibilityAfterGrab_ = false;
};

} // namespace zevrin
