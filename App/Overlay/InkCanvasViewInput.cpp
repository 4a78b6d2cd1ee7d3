// Pointer and tablet input of the canvas: what each tool does on press, drag and release, and
// how freehand and shape strokes are built.

#include "Overlay/InkCanvasView.h"

#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/Runtime/Log.h"

#include <QMouseEvent>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// Freehand points closer than this to the last one are dropped: it keeps strokes small.
constexpr double minPointDistance = 0.75;
// A text drag shorter than this is a click that opens the text for editing.
constexpr double textMoveThreshold = 3;

} // namespace

// --- Qt events ---

InkCanvasView::PointerEvent InkCanvasView::pointerEvent(QPointF position,
                                                        std::optional<double> tabletPressure,
                                                        Qt::KeyboardModifiers modifiers) const
{
    // Stamped on arrival: X event times run on the server's clock, not on ours.
    return PointerEvent{Point{position.x(), position.y()}, overlay_.now(), tabletPressure,
                        modifiers};
}

// A mouse has no pressure to report, so the event carries none. Buttons other than left and right
// start nothing, yet the event is still accepted and so does not travel on to the parent widget.
void InkCanvasView::mousePressEvent(QMouseEvent* event)
{
    const PointerEvent e = pointerEvent(event->position(), std::nullopt, event->modifiers());
    if (event->button() == Qt::LeftButton)
        press(Button::left, e);
    else if (event->button() == Qt::RightButton)
        press(Button::right, e);
    event->accept();
}

void InkCanvasView::mouseMoveEvent(QMouseEvent* event)
{
    const PointerEvent e = pointerEvent(event->position(), std::nullopt, event->modifiers());
    // A move reports no button of its own, so the set of held buttons decides. With both held, the
    // left drag gets the move.
    if (event->buttons() & Qt::LeftButton)
        drag(Button::left, e);
    else if (event->buttons() & Qt::RightButton)
        drag(Button::right, e);
    else
        mouseMoved(e);
    event->accept();
}

void InkCanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    const PointerEvent e = pointerEvent(event->position(), std::nullopt, event->modifiers());
    if (event->button() == Qt::LeftButton)
        release(Button::left, e);
    else if (event->button() == Qt::RightButton)
        release(Button::right, e);
    event->accept();
}

void InkCanvasView::tabletEvent(QTabletEvent* event)
{
    // Accepted tablet events are not repeated as mouse events, so each pen sample arrives once,
    // with its pressure.
    const PointerEvent e = pointerEvent(event->position(), event->pressure(), event->modifiers());
    // A tip press and every button but the right count as left. This is used for press and release
    // only; a move looks at the held buttons instead.
    const Button button = event->button() == Qt::RightButton ? Button::right : Button::left;
    switch (event->type()) {
    case QEvent::TabletPress:
        press(button, e);
        break;
    case QEvent::TabletMove:
        if (event->buttons() & Qt::LeftButton)
            drag(Button::left, e);
        else if (event->buttons() & Qt::RightButton)
            drag(Button::right, e);
        else
            mouseMoved(PointerEvent{e.location, e.time, std::nullopt, e.modifiers});
        break;
    case QEvent::TabletRelease:
        release(button, e);
        break;
    default:
        // Other tablet event types stay ignored: the return skips the accept() below.
        event->ignore();
        return;
    }
    event->accept();
}

void InkCanvasView::enterEvent(QEnterEvent*)
{
    updateCursor();
}

void InkCanvasView::leaveEvent(QEvent*)
{
    mouseExited();
}

// Mouse and tablet input meet here. Past this point only the event's tablet pressure tells them
// apart.
void InkCanvasView::press(Button button, const PointerEvent& event)
{
    if (button == Button::left)
        mouseDown(event);
    else
        rightMouseDown(event);
}

void InkCanvasView::drag(Button button, const PointerEvent& event)
{
    if (button == Button::left)
        mouseDragged(event);
    else
        rightMouseDragged(event);
}

void InkCanvasView::release(Button button, const PointerEvent& event)
{
    if (button == Button::left)
        mouseUp(event);
    else
        rightMouseUp(event);
}

// --- Cursor ---

void InkCanvasView::updateCursor()
{
    // With draw mode off the cursor shape is left as it was.
    if (!overlay_.drawMode())
        return;
    // The position comes from the overlay and not from an event, so this can also run when nothing
    // moved, as on entering the widget or after a release.
    const QPointF local = mapFromGlobal(overlay_.pointerLocation());
    const Point p{local.x(), local.y()};
    Qt::CursorShape shape = Qt::CrossCursor;
    switch (overlay_.tool()) {
    case Tool::text: {
        shape = Qt::IBeamCursor;
        // Walks from the last text to the first, so the topmost one wins. The test is the same as
        // in mouseDown(), which makes the open hand appear exactly where a press would pick a text
        // up. The text being edited keeps the I-beam.
        for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
            if ((*it)->isEditable() && *it != editing_ && (*it)->hitBounds().contains(p)) {
                shape = Qt::OpenHandCursor;
                break;
            }
        }
        break;
    }
    case Tool::laser:
    case Tool::magnifier:
    case Tool::pen:
    case Tool::highlighter:
    case Tool::eraser:
        shape = Qt::BlankCursor;
        break;
    case Tool::spotlight:
        shape = Qt::ArrowCursor;
        break;
    case Tool::step:
        shape = Qt::PointingHandCursor;
        break;
    case Tool::select:
        shape = selectCursor(p);
        break;
    // These match the initial shape, but naming them instead of using a default lets a compiler
    // with switch warnings on point out a new tool that was not considered here.
    case Tool::strokeEraser:
    case Tool::line:
    case Tool::arrow:
    case Tool::rectangle:
    case Tool::ellipse:
    case Tool::textGrab:
        shape = Qt::CrossCursor;
        break;
    }
    setCursor(shape);
}

// --- Pointer handlers ---

void InkCanvasView::mouseMoved(const PointerEvent& event)
{
    if (!overlay_.drawMode())
        return;
    updateCursor();
    const Point p = event.location;
    moveRing(p);
    switch (overlay_.tool()) {
    case Tool::laser:
        laserMove(p, LaserTrail::Press::hovering);
        break;
    case Tool::spotlight:
        overlay_.spotlightMoved();
        break;
    case Tool::magnifier:
        lensMoved(p);
        // The lens follows every move, but its image is fetched here only if there is none yet and
        // the lens is not hidden.
        if (!lensImage_ && !lensHidden_)
            refreshLens();
        break;
    default:
        break;
    }
}

void InkCanvasView::mouseExited()
{
    // The brush ring is one shared object, so it is hidden only if this canvas had the pointer;
    // otherwise a leave here could hide a ring shown for another canvas.
    if (hover_) {
        hover_.reset();
        BrushRing::shared().hide();
    }
    if (laser_.dot()) {
        laser_.removeDot();
        startLaserTimer();
    }
}

// Keeps a point at least one unit inside the right and bottom edges: on a canvas 1920 wide, x ends
// up in 0 to 1919. The inner max() matters for an empty widget, where the upper bound would fall
// below the lower one and std::clamp would be undefined.
Point InkCanvasView::clamped(Point p) const
{
    const QRectF b(rect());
    return Point{std::clamp(p.x, b.left(), std::max(b.left(), b.right() - 1)),
                 std::clamp(p.y, b.top(), std::max(b.top(), b.bottom() - 1))};
}

void InkCanvasView::mouseDown(const PointerEvent& event)
{
    Log::debugLazy([&] {
        return std::string("mouseDown draw=") + (overlay_.drawMode() ? "true" : "false") +
               " tool=" + std::string(rawValue(overlay_.tool()));
    });
    if (!overlay_.drawMode())
        return;
    if (auto* panel = qobject_cast<OverlayPanel*>(window()))
        panel->makeKey();
    overlay_.lastInkActivity = event.time;
    const Point p = event.location;
    const RGBA pen = overlay_.penColor();
    const double size = overlay_.penSize();

    switch (overlay_.tool()) {
    case Tool::pen:
        startFreehand(event,
                      std::make_shared<InkStroke>(pen, size, StrokeKind::pen, event.isTablet()));
        break;
    case Tool::highlighter:
        startFreehand(event, std::make_shared<InkStroke>(pen.withAlpha(ToolRules::highlighterAlpha),
                                                         ToolRules::highlighterWidth(size),
                                                         StrokeKind::highlighter, false));
        break;
    case Tool::eraser:
        // The list as it stands before the first erase. While it is set, mouseDragged() also
        // treats the drag as an erasing one. Fading strokes are noted separately because they are
        // held in their own list.
        eraseBefore_ = strokes;
        eraseFading_.clear();
        for (const auto& [stroke, alpha] : fading_)
            eraseFading_.push_back(stroke);
        // The start of the first interpolated segment in mouseDragged().
        lastErase_ = p;
        erase(p);
        moveRing(p);
        break;
    case Tool::strokeEraser:
        strokeEraseBefore_ = strokes;
        eraseFading_.clear();
        for (const auto& [stroke, alpha] : fading_)
            eraseFading_.push_back(stroke);
        strokeErase(p);
        break;
    case Tool::select:
        selectMouseDown(event);
        break;
    case Tool::line:
    case Tool::arrow:
    case Tool::rectangle:
    case Tool::ellipse:
        startShape(p);
        break;
    case Tool::text: {
        TextItemPtr hit;
        for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
            if ((*it)->isEditable() && *it != editing_ && (*it)->hitBounds().contains(p)) {
                hit = *it;
                break;
            }
        }
        if (hit) {
            // Ends an edit still open on another text before the move begins; the text being
            // edited was already ruled out as the hit.
            commitText();
            movingText_ = hit;
            // The press point and the original origin are both kept, so each drag computes the
            // position afresh from them. Until textMoved_ is set, the release counts as a click.
            moveStart_ = p;
            moveFrom_ = hit->origin;
            textMoved_ = false;
            setCursor(Qt::ClosedHandCursor);
        } else {
            startEditing(p, nullptr);
        }
        break;
    }
    case Tool::laser:
        laserMove(p, LaserTrail::Press::pressed);
        break;
    case Tool::spotlight:
        break;
    case Tool::magnifier:
        lensMoved(p);
        refreshLens();
        break;
    case Tool::step:
        addStep(p);
        break;
    case Tool::textGrab:
        grabStart_ = p;
        grabRect_ = Rect(p, Size{0, 0});
        markAllDirty();
        break;
    }
}

// Begins a pen or highlighter stroke from one whose colour, width and kind are already set.
// Clearing shapeStart_ is what makes later drags extend the stroke instead of rebuilding a shape.
// The samples start with the first point and its time.
void InkCanvasView::startFreehand(const PointerEvent& event, InkStrokePtr stroke)
{
    const Point q = clamped(event.location);
    stroke->append(InkPoint(q, event.pressure()), minPointDistance);
    active_ = std::move(stroke);
    shapeStart_.reset();
    moveSamples_ = {SmartShapes::Sample{event.time, active_->points().front().location}};
    markDirty(active_->renderBounds());
}

// Begins a line, arrow, rectangle or ellipse as a single point with a fixed pressure of 0.5.
// Setting shapeStart_ sends later drags to updateShape().
void InkCanvasView::startShape(Point p)
{
    auto stroke = std::make_shared<InkStroke>(overlay_.penColor(), overlay_.penSize(),
                                              StrokeKind::pen, false);
    stroke->isPolyline = true;
    stroke->setPoints({InkPoint(p, 0.5)});
    shapeStart_ = p;
    active_ = std::move(stroke);
    markDirty(active_->renderBounds());
}

// The order of the tests matters. A text being moved comes first, whatever the tool or draw mode;
// then the tools recognised by name; then the state the press left behind, which lets an erase,
// grab or stroke go on without asking for draw mode again.
void InkCanvasView::mouseDragged(const PointerEvent& event)
{
    const Point location = event.location;
    const bool drawing = overlay_.drawMode();
    const Tool tool = overlay_.tool();

    if (movingText_) {
        const Point d = location - moveStart_;
        // From (100, 50) to (102, 51) is about 2.2, so the text stays put; at (104, 50) the
        // distance is 4 and it starts to follow. Once moved, it keeps following even if it comes
        // back within the threshold.
        if (!textMoved_ && std::hypot(d.x, d.y) < textMoveThreshold)
            return;
        textMoved_ = true;
        // Marked before and after the change, so that both the old place and the new one are
        // repainted.
        markDirty(movingText_->hitBounds());
        movingText_->origin = moveFrom_ + d;
        markDirty(movingText_->hitBounds());
        return;
    }
    // No return here: the ring follows the pointer and the stroke is extended further down.
    if (drawing && (tool == Tool::pen || tool == Tool::highlighter))
        moveRing(location);
    if (drawing && tool == Tool::spotlight) {
        overlay_.spotlightMoved();
        return;
    }
    if (drawing && tool == Tool::magnifier) {
        lensMoved(location);
        return;
    }
    if (drawing && tool == Tool::laser) {
        laserMove(location, LaserTrail::Press::pressed);
        return;
    }
    if (drawing && tool == Tool::select) {
        selectMouseDragged(event);
        return;
    }
    if (strokeEraseBefore_) {
        strokeErase(location);
        return;
    }
    if (grabStart_) {
        // Taking the smaller coordinates allows a drag in any direction: from (100, 100) to (60,
        // 130) gives origin (60, 100) and size 40 by 30.
        const Rect next(std::min(grabStart_->x, location.x), std::min(grabStart_->y, location.y),
                        std::abs(location.x - grabStart_->x), std::abs(location.y - grabStart_->y));
        if (!grabRect_)
            markAllDirty();
        else
            markDirty(grabRect_->unionWith(next).insetBy(-4, -4));
        grabRect_ = next;
        return;
    }
    if (eraseBefore_) {
        if (lastErase_) {
            // Fast moves arrive far apart, so the gap is filled with erases about a quarter of the
            // eraser's diameter apart. With a diameter of 20 the step is 5, and a move of 23 gives
            // n = 4, spaced 5.75. The loop starts at 1 because the previous point was erased
            // already, and the minimum step of 1 bounds the count for tiny erasers.
            const Point d = location - *lastErase_;
            const double step =
                std::max(1.0, ToolRules::eraserDiameter(overlay_.penSize()) * 0.5 * 0.5);
            const int n = std::max(1, static_cast<int>(std::hypot(d.x, d.y) / step));
            const Point from = *lastErase_;
            for (int i = 1; i <= n; ++i)
                erase(from + d * (double(i) / n));
        }
        lastErase_ = location;
        moveRing(location);
        return;
    }
    if (!active_)
        return;
    // A pointer dragged past the edge keeps drawing along the border. Shift is read on every move,
    // so a shape can be constrained or released halfway through.
    const Point q = clamped(location);
    if (shapeStart_)
        updateShape(q, event.modifiers.testFlag(Qt::ShiftModifier));
    else
        extendFreehand(PointerEvent{q, event.time, event.tabletPressure, event.modifiers});
}

// Needs an active stroke and a location already clamped. The sample is stored before the distance
// test: a resting pen adds no points, but its times must still be recorded for the rest to be
// measurable.
void InkCanvasView::extendFreehand(const PointerEvent& event)
{
    const Point q = event.location;
    moveSamples_.push_back(SmartShapes::Sample{event.time, q});
    if (!active_->append(InkPoint(q, event.pressure()), minPointDistance))
        return;
    const auto& points = active_->points();
    // Only the box of the last three points is repainted, grown by half the widest drawn width
    // plus 2. With 10 points that is indices 7 to 9; with three or fewer, all of them.
    Rect last = Rect::null();
    for (std::size_t i = points.size() > 3 ? points.size() - 3 : 0; i < points.size(); ++i)
        last = last.unionWith(Rect(points[i].location, Size{0, 0}));
    const double grow = active_->maxDrawWidth() * 0.5 + 2;
    markDirty(last.insetBy(-grow, -grow));
}

// Rebuilds the whole shape from its fixed start on each move, so nothing accumulates. The old and
// new bounds are repainted together, since a shrinking shape must also clear the area it leaves.
void InkCanvasView::updateShape(Point to, bool shift)
{
    if (!active_ || !shapeStart_)
        return;
    const Tool tool = overlay_.tool();
    const Point end = shift ? Shapes::constrain(tool, *shapeStart_, to) : to;
    const Rect before = active_->renderBounds();
    std::vector<InkPoint> points;
    for (Point p : Shapes::points(tool, *shapeStart_, end, active_->width))
        points.emplace_back(p, 0.5);
    active_->setPoints(std::move(points));
    markDirty(before.unionWith(active_->renderBounds()));
}

// Without a text move, a select drag or a text grab, the release goes to finishActive().
void InkCanvasView::mouseUp(const PointerEvent& event)
{
    if (!movingText_) {
        if (overlay_.tool() == Tool::select && selectDrag_) {
            selectMouseUp(event);
            return;
        }
        if (!grabStart_) {
            finishActive();
            return;
        }
        // The rectangle is copied out before the grab state is cleared. repaint() then paints at
        // once, where a mere dirty mark would wait for the event loop, so the canvas is drawn
        // without the grab before the overlay gets the rectangle.
        const Rect rect = grabRect_.value_or(Rect::zero());
        grabStart_.reset();
        grabRect_.reset();
        markAllDirty();
        repaint();
        overlay_.finishTextGrab(rect, this);
        return;
    }
    // The move ends before anything else is called, so the code below runs with no text move
    // pending.
    TextItemPtr item = std::move(movingText_);
    movingText_.reset();
    if (textMoved_) {
        const Point from = moveFrom_;
        const Point to = item->origin;
        // The history can outlive this canvas. The guarded pointer turns null when the widget is
        // destroyed, and undo and redo then do nothing.
        QPointer<InkCanvasView> self(this);
        overlay_.history.record(
            [self, item, from, to] {
                if (self)
                    self->shift(item, to, from);
            },
            [self, item, from, to] {
                if (self)
                    self->shift(item, from, to);
            });
        if (StickyInkServices* sticky = overlay_.sticky())
            sticky->placed({item});
    } else {
        // The press never became a move, so it was a click: the text opens for editing and no undo
        // step is recorded here.
        startEditing(std::nullopt, item);
    }
    updateCursor();
}

// Used by undo and redo with the two ends swapped. It adds the difference instead of setting the
// target: undoing a move from (10, 10) to (40, 30) adds (-30, -20), so any other offset the text
// gained since is kept. Sticky ink is told to unpark the text before its origin changes and that
// it is placed afterwards.
void InkCanvasView::shift(const TextItemPtr& item, Point from, Point to)
{
    if (StickyInkServices* sticky = overlay_.sticky())
        sticky->unpark({item});
    markDirty(item->hitBounds());
    item->origin = item->origin + (to - from);
    markDirty(item->hitBounds());
    if (StickyInkServices* sticky = overlay_.sticky())
        sticky->placed({item});
    overlay_.redrawAll();
}

} // namespace zevrin
