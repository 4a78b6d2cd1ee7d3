#pragma once
// The drawing view of one display. The overlay manager gives every display one transparent
// panel whose content is one canvas. The canvas is a thin widget over three parts:
//   CanvasContent    the finished strokes and texts in drawing order, and their clips
//   CanvasToolSet    one object per tool, doing what the tool does on press, drag and release
//   DisappearingInk  strokes fading away while disappearing ink is on
//
// The canvas keeps no copy of the tool, pen colour, pen size, draw mode or board: it reads them
// from the overlay manager at every event, and its tools through the ToolContext it implements. It
// works in widget coordinates (points, origin top-left). Every pointer event is stamped on arrival
// with the overlay's one monotonic clock, so the rest before a lifted pen is measured on the same
// clock the finish reads.
//
// At most one drag is in progress: the object the current tool's press returned. It ends with
// the release, or with finishActive() when a command, a lost display or a second press ends it
// first; either way what it made is committed, never dropped.
//
// Every change of the content goes through change(), add() and remove(), which repaint only
// the area the content reports; mode changes repaint everything. Sticky ink reaches the canvas
// only through the StickyCanvas it implements.
//
// Main thread only.

#include "Core/Geometry/DrawingContext.h"
#include "Core/Ink/InkStroke.h"
#include "Overlay/CanvasContent.h"
#include "Overlay/CanvasTool.h"
#include "Overlay/DrawingItem.h"
#include "Overlay/LaserTrail.h"
#include "Overlay/StickyCanvas.h"
#include "Overlay/TextItem.h"
#include "Overlay/ToolContext.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPaintEvent;

namespace zevrin {

class OverlayManager;
struct CanvasToolSet;
class DisappearingInk;

class InkCanvasView : public QWidget, public ToolContext, public StickyCanvas
{
    Q_OBJECT

public:
    using PointerEvent = CanvasPointerEvent;

    // Made only by the overlay manager, which owns the canvas through its panel.
    InkCanvasView(const QRect& frame, OverlayManager& overlay, QWidget* parent);
    ~InkCanvasView() override;
    InkCanvasView(const InkCanvasView&) = delete;
    InkCanvasView& operator=(const InkCanvasView&) = delete;

    OverlayManager& overlay() const { return overlay_; }
    CanvasToolSet& tools() const override { return *tools_; }

    // --- Content ---
    const CanvasContent& content() const override { return content_; }
    const std::vector<InkStrokePtr>& strokes() const override { return content_.strokes(); }
    const std::vector<TextItemPtr>& texts() const override { return content_.texts(); }
    // Runs an edit of the content and repaints the area it reports.
    void change(const std::function<Rect(CanvasContent&)>& edit) override;
    // Puts an item on the canvas that is its home (the redo of an added item, opening a
    // drawing, moving items between displays); an item already there is left alone.
    void add(const InkStrokePtr& stroke) override;
    void addText(const TextItemPtr& item) override;
    // Takes an item off the canvas that holds it (the undo of an added item).
    void remove(const InkStrokePtr& stroke) override;
    void removeText(const TextItemPtr& item) override;
    // Puts a finished stroke of this canvas's own drag on it and tells the overlay (undo step
    // or disappearing ink).
    void handOver(InkStrokePtr stroke) override;

    // --- Tools and drags ---
    // After every change of tool or pen size, and when draw mode goes off during a text grab.
    void toolChanged();
    // Ends whatever drag is pending, committing what it made.
    void finishActive() override;
    bool isDragging() const { return drag_ != nullptr; }
    // The stroke of the drag in progress, if it draws one.
    InkStrokePtr activeStroke() const;

    // The pointer handlers; the Qt event handlers translate into these.
    void mouseDown(const PointerEvent& event) override;
    void mouseDragged(const PointerEvent& event) override;
    void mouseUp(const PointerEvent& event);
    void mouseMoved(const PointerEvent& event);
    void mouseExited();
    void updateCursor() override;
    // One scroll of the wheel: `delta` is in points for a precise (touchpad) scroll, in lines
    // for a wheel with notches; positive away from the user.
    enum class ScrollUnit { points, lines };
    void scrollWheel(double delta, ScrollUnit unit, Qt::KeyboardModifiers modifiers);

    // --- Brush ring ---
    // Places or hides the brush ring for the current pointer position.
    void refreshRing() override;
    // Shows the brush ring at a canvas point for the current tool, or hides it for none.
    void moveRing(std::optional<Point> point) override;
    std::optional<Point> hover() const { return hover_; }

    // --- What tools and the manager reach through the canvas ---
    void clearSelection();
    bool hasSelection() const;
    void select(std::vector<InkStrokePtr> strokes, std::vector<TextItemPtr> texts) override;
    void commitText() override;
    bool isEditingText() const;
    // The laser, for the manager and tests.
    const LaserTrail& laser() const;
    bool laserTimerRunning() const;
    void laserTick();
    void laserMove(Point point, LaserTrail::Press press);
    void drawLaser(DrawingContext& context) const;
    std::optional<Rect> grabRect() const;
    void drawGrabRect(DrawingContext& context) const;

    // --- Disappearing ink ---
    void startFading(const std::vector<InkStrokePtr>& strokes);
    void stopFading();
    void fadeTick();
    const std::vector<std::pair<InkStrokePtr, double>>& fadingStrokes() const override;
    // A fading stroke was cut into pieces: they take its place in the fade. False when the
    // stroke was not fading.
    bool continueFading(const InkStrokePtr& stroke,
                        const std::vector<InkStrokePtr>& pieces) override;

    // --- Painting and geometry ---
    // Paints the canvas's layers for the dirty rectangle.
    void draw(QPainter& painter, const Rect& dirty);
    void drawBoard(DrawingContext& context, const Rect& dirty) const;
    void markDirty(const Rect& r) override;
    void markAllDirty() override;
    // The canvas point of a global point (Qt coordinates); none when it lies off this display.
    std::optional<Point> localPoint(QPointF global) const override;
    // A point kept inside the canvas.
    Point clamped(Point p) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The canvas's key map (CanvasKeyMap); keys it does not take go to the panel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // --- The rest of the tools' context, forwarded to the overlay manager ---
    DrawingState& state() override;
    const AppServices& services() const override;
    double now() const override;
    void post(Notice notice) override;
    StickyInkServices* sticky() const override;
    void record(std::function<void()> undo, std::function<void()> redo) override;
    void didAdd(const std::vector<InkStrokePtr>& strokes) override;
    void didReplace(const std::vector<InkStrokePtr>& before,
                    const std::vector<InkStrokePtr>& after) override;
    void didAddText(const TextItemPtr& item) override;
    void didMove(const TextItemPtr& item, Point from, Point to) override;
    void markItemDirty(const DrawingItem& item, const Rect& area) override;
    void setTool(Tool tool) override;
    void setDrawMode(bool on) override;
    void beginEdit() override;
    void redrawAll() override;
    void spotlightMoved() override;
    void finishTextGrab(const Rect& rect) override;
    std::vector<std::uint32_t> overlayWindowIDs() const override;
    QWidget& widget() override { return *this; }

    // --- What sticky ink reads and sets ---
    std::vector<DrawingItem> stickyItems() const override;
    bool holdsInk() const override;
    std::optional<Rect> globalFrame() const override;
    void replaceClips(ItemMap<Rect> clips) override;
    Guarded<StickyCanvas> guarded() override { return {this, this}; }

    enum class Button { left, right };

    PointerEvent pointerEvent(QPointF position, std::optional<double> tabletPressure,
                              Qt::KeyboardModifiers modifiers) const;
    void press(Button button, const PointerEvent& event);
    void drag(Button button, const PointerEvent& event);
    void release(Button button, const PointerEvent& event);
    CanvasTool& currentTool() const;

    OverlayManager& overlay_;
    CanvasContent content_;
    std::unique_ptr<CanvasToolSet> tools_;
    std::unique_ptr<DisappearingInk> fading_;
    std::unique_ptr<CanvasDrag> drag_;
    // The right button's drag, beside the left one's.
    std::unique_ptr<CanvasDrag> rightDrag_;
    std::optional<Point> hover_;
    // Scroll distance gathered since the last wheel step.
    double wheelAcc_ = 0;
};

} // namespace zevrin
