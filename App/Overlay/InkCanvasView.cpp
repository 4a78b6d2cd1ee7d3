/*
 * Receives Qt's mouse, pen and key events for one drawing surface, holds the ink drawn on it and
 * repaints the areas that change. A left press finishes any leftover drag, asks the current tool
 * for a new one and keeps it in drag_, which then gets the moves and the release; the right button
 * has a slot of its own, filled by the grab tool. Content edits repaint the area they report, and
 * added ink also wakes the sticky engine. Much of the rest passes calls on to a tool, the fader or
 * the overlay manager, which share this canvas as their context.
 */
#include "Overlay/InkCanvasView.h"

#include "Overlay/CanvasKeyMap.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/DisappearingInk.h"
#include "Overlay/InkCommands.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/TextItem.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// Ink read from a file or a peer can hold points no pixel can show (NaN, 1e300); their area
// would not fit an int, so such ink repaints the whole canvas instead.
QRect dirtyArea(const Rect& r, const QRect& whole)
{
    // The empty result makes markDirty() skip the update, so an edit that changed nothing can
    // report a null rect.
    if (r.isNull() || r.isEmpty())
        return QRect();
    const Rect i = r.integral();
    constexpr double limit = 1 << 30;
    // The test is written as a negation because every comparison with NaN is false: NaN then
    // counts as out of range. With whole edges below 2^30 in size, the width is at most
    // 2147483646, which still fits an int.
    for (const double v : {i.minX(), i.minY(), i.maxX(), i.maxY()}) {
        if (!(std::abs(v) < limit))
            return whole;
    }
    return QRect(static_cast<int>(i.minX()), static_cast<int>(i.minY()),
                 static_cast<int>(i.width()), static_cast<int>(i.height()));
}

} // namespace

InkCanvasView::InkCanvasView(const QRect& frame, OverlayManager& overlay, QWidget* parent)
    : QWidget(parent), overlay_(overlay), tools_(std::make_unique<CanvasToolSet>(*this)),
      fading_(std::make_unique<DisappearingInk>(*this, overlay.services().clock))
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // Tablet and mouse tracking deliver moves with no button down, which the cursor, the ring and
    // the tools' hover depend on.
    setAttribute(Qt::WA_TabletTracking);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

InkCanvasView::~InkCanvasView()
{
    // Drags and tools refer to the canvas; they go while it is still whole.
    drag_.reset();
    // The right drag holds a reference to the grab tool inside tools_, so it must go before tools_
    // does. Resetting a drag is not finishing it: a freehand stroke still in progress is dropped,
    // not put on the canvas.
    rightDrag_.reset();
    fading_.reset();
    tools_.reset();
}

void InkCanvasView::markDirty(const Rect& r)
{
    const QRect area = dirtyArea(r, rect());
    if (!area.isEmpty())
        update(area);
}

void InkCanvasView::markAllDirty()
{
    update();
}

// --- Content ---

void InkCanvasView::change(const std::function<Rect(CanvasContent&)>& edit)
{
    // The edit returns the area it touched, and that is all that gets repainted.
    markDirty(edit(content_));
    // An edit may bring ink back (an undone clear, a highlighter band): the sticky engine sleeps
    // while there is none.
    if (holdsInk())
        if (StickyInkServices* sticky = overlay_.sticky())
            sticky->inkAdded();
}

void InkCanvasView::add(const InkStrokePtr& stroke)
{
    // The overlay manager may know another canvas as the stroke's home, and then that one takes
    // it. The test against this canvas ends the forwarding: the home finds itself and adds the
    // stroke.
    if (InkCanvasView* home = overlay_.home(stroke); home && home != this) {
        home->add(stroke);
        return;
    }
    markDirty(content_.add(stroke));
    if (StickyInkServices* sticky = overlay_.sticky())
        sticky->inkAdded();
}

void InkCanvasView::addText(const TextItemPtr& item)
{
    // Texts follow the same rule as strokes in add().
    if (InkCanvasView* home = overlay_.home(item); home && home != this) {
        home->addText(item);
        return;
    }
    markDirty(content_.add(item));
    if (StickyInkServices* sticky = overlay_.sticky())
        sticky->inkAdded();
}

void InkCanvasView::remove(const InkStrokePtr& stroke)
{
    // The canvas's own content is asked first, before the home lookup, so what it holds is removed
    // here whatever the lookup would say.
    if (content_.contains(stroke)) {
        markDirty(content_.remove(stroke));
        return;
    }
    if (InkCanvasView* home = overlay_.home(stroke); home && home != this) {
        home->remove(stroke);
        return;
    }
    // Neither here nor at another home: nothing is left to remove, but the stroke's area is still
    // repainted.
    markDirty(CanvasContent::areaOf(stroke));
}

void InkCanvasView::removeText(const TextItemPtr& item)
{
    if (content_.contains(item)) {
        markDirty(content_.remove(item));
        return;
    }
    if (InkCanvasView* home = overlay_.home(item); home && home != this) {
        home->removeText(item);
        return;
    }
    markDirty(CanvasContent::areaOf(item));
}

void InkCanvasView::handOver(InkStrokePtr stroke)
{
    // Unlike add(), this does not look for a home: a newly finished stroke belongs to the canvas
    // it was drawn on. It joins the content before the overlay manager is told, so whatever that
    // does already finds it here.
    markDirty(content_.add(stroke));
    overlay_.didAdd(stroke, this);
    if (StickyInkServices* sticky = overlay_.sticky())
        sticky->inkAdded();
}

// --- Tools and drags ---

CanvasTool& InkCanvasView::currentTool() const
{
    return tools_->forTool(overlay_.tool());
}

void InkCanvasView::toolChanged()
{
    // The overlay manager already reports the new tool here, so the ring takes on that tool's
    // look, or hides if it has none.
    refreshRing();
    // First: a grab ends its move through the selection, which the select tool then clears.
    tools_->rightGrab.toolChanged();
    for (CanvasTool* tool : tools_->all())
        tool->toolChanged();
    markAllDirty();
}

void InkCanvasView::finishActive()
{
    if (!drag_)
        return;
    // Out of the slot first: what the finish hands over must not see a drag in progress.
    std::unique_ptr<CanvasDrag> ending = std::move(drag_);
    ending->finish();
}

InkStrokePtr InkCanvasView::activeStroke() const
{
    return drag_ ? drag_->stroke() : nullptr;
}

// --- Qt events ---

InkCanvasView::PointerEvent InkCanvasView::pointerEvent(QPointF position,
                                                        std::optional<double> tabletPressure,
                                                        Qt::KeyboardModifiers modifiers) const
{
    // Stamped on arrival: X event times run on the server's clock, not on ours.
    return PointerEvent{Point{position.x(), position.y()}, overlay_.now(), tabletPressure,
                        modifiers};
}

void InkCanvasView::mousePressEvent(QMouseEvent* event)
{
    PointerEvent e = pointerEvent(event->position(), std::nullopt, event->modifiers());
    // Qt hands the second press of a double click here too.
    if (event->type() == QEvent::MouseButtonDblClick)
        e.clickCount = 2;
    if (event->button() == Qt::LeftButton)
        press(Button::left, e);
    else if (event->button() == Qt::RightButton)
        press(Button::right, e);
    event->accept();
}

void InkCanvasView::mouseMoveEvent(QMouseEvent* event)
{
    const PointerEvent e = pointerEvent(event->position(), std::nullopt, event->modifiers());
    // A move is not caused by a button, so the held buttons are read instead. With both held, the
    // left one wins and the right drag gets no moves until it is released.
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
    // Any pen button other than the right one counts as left, the tip included. This serves press
    // and release; a move goes by the held buttons, as with the mouse.
    const Button button = event->button() == Qt::RightButton ? Button::right : Button::left;
    switch (event->type()) {
    case QEvent::TabletPress:
        press(button, e);
        break;
    case QEvent::TabletMove:
        // A pen hovering above the tablet is passed on without pressure, just as a mouse move
        // would be.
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

void InkCanvasView::keyPressEvent(QKeyEvent* event)
{
    // While the text editor is open it has the keyboard; what it leaves is not the map's.
    if (isEditingText() || CanvasKeyMap::keyDown(*this, *event) == CanvasKeyMap::Result::passedOn) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void InkCanvasView::press(Button button, const PointerEvent& event)
{
    if (button == Button::left) {
        mouseDown(event);
        return;
    }
    // A right press while the last right drag is unfinished ends that one first. Both would share
    // the grab tool's flags, so finishing the old one after the new press would end the new move.
    if (rightDrag_) {
        std::unique_ptr<CanvasDrag> ending = std::move(rightDrag_);
        ending->finish();
    }
    // With Control and Alt held, this press calls back into mouseDown() and fills drag_ too; the
    // right slot then holds just the object that forwards to it.
    rightDrag_ = tools_->rightGrab.press(event);
}

void InkCanvasView::drag(Button button, const PointerEvent& event)
{
    if (button == Button::left)
        mouseDragged(event);
    else if (rightDrag_)
        rightDrag_->drag(event);
}

void InkCanvasView::release(Button button, const PointerEvent& event)
{
    if (button == Button::left) {
        mouseUp(event);
        return;
    }
    // Taken out of the slot before the release runs, so code called from it sees no right drag,
    // and a release without a press does nothing.
    if (std::unique_ptr<CanvasDrag> ending = std::move(rightDrag_))
        ending->release(event);
}

// --- Pointer handlers ---

void InkCanvasView::mouseDown(const PointerEvent& event)
{
    Log::debugLazy([&] {
        return std::string("mouseDown draw=") + (overlay_.drawMode() ? "true" : "false") +
               " tool=" + std::string(rawValue(overlay_.tool()));
    });
    // Without draw mode no drag is made, so the moves and the release that follow find the slot
    // empty.
    if (!overlay_.drawMode())
        return;
    // The cast gives null when the canvas sits in some other kind of window, or in none of its
    // own, and the key step is then skipped.
    if (auto* panel = qobject_cast<OverlayPanel*>(window()))
        panel->makeKey();
    overlay_.state().lastInkActivity = event.time;
    // A press while a drag is still in progress means its release was lost (to a grab, or a
    // tablet that never sent it): that drag is finished as its release would have, so the
    // new one cannot overwrite the stroke or the undo snapshot it holds.
    finishActive();
    // The slot is empty while press() runs and is filled when it returns. A finishActive() called
    // by the tool during its press therefore cannot end the drag being made.
    drag_ = currentTool().press(event);
}

void InkCanvasView::mouseDragged(const PointerEvent& event)
{
    if (drag_)
        drag_->drag(event);
}

void InkCanvasView::mouseUp(const PointerEvent& event)
{
    // As in finishActive(), the slot is emptied first: a stroke handed over by the release no
    // longer counts as the active one.
    if (std::unique_ptr<CanvasDrag> ending = std::move(drag_))
        ending->release(event);
}

void InkCanvasView::mouseMoved(const PointerEvent& event)
{
    if (!overlay_.drawMode())
        return;
    updateCursor();
    moveRing(event.location);
    currentTool().hover(event);
}

void InkCanvasView::mouseExited()
{
    // One ring serves all canvases, so it is hidden just when hover_ says this canvas showed it.
    // Otherwise leaving this canvas could hide the ring another one had just put up.
    if (hover_) {
        hover_.reset();
        BrushRing::shared().hide();
    }
    tools_->laser.pointerLeft();
}

void InkCanvasView::updateCursor()
{
    if (!overlay_.drawMode())
        return;
    // The position is asked for afresh, since entering the widget brings no pointer event of ours
    // with it.
    const QPointF local = mapFromGlobal(overlay_.pointerLocation());
    setCursor(currentTool().cursor(Point{local.x(), local.y()}));
}

Point InkCanvasView::clamped(Point p) const
{
    // The right and bottom edges lie one past the last pixel: on a canvas 1920 wide, x is held to
    // 0 to 1919. The inner max covers a canvas of no size, where the upper bound would fall below
    // the lower one and std::clamp would be undefined.
    const QRectF b(rect());
    return Point{std::clamp(p.x, b.left(), std::max(b.left(), b.right() - 1)),
                 std::clamp(p.y, b.top(), std::max(b.top(), b.bottom() - 1))};
}

// --- Brush ring ---

void InkCanvasView::refreshRing()
{
    // A pointer outside the panel gives no point, which moveRing() takes as a request to hide.
    moveRing(localPoint(overlay_.pointerLocation()));
}

void InkCanvasView::moveRing(std::optional<Point> point)
{
    const std::optional<BrushRing::Look> look = currentTool().ringLook();
    // The ring needs all of these at once, and when one fails it is hidden if this canvas was
    // showing it. So a change of draw mode, tool or text editing takes effect at the next call,
    // not by itself.
    if (point && overlay_.drawMode() && !isEditingText() && window() && look) {
        hover_ = point;
        const QPointF global = mapToGlobal(QPointF(point->x, point->y));
        BrushRing::shared().show(global, *look, window());
        return;
    }
    if (!hover_)
        return;
    hover_.reset();
    BrushRing::shared().hide();
}

std::optional<Point> InkCanvasView::localPoint(QPointF global) const
{
    const QWidget* panel = window();
    if (!panel)
        return std::nullopt;
    // Subtracting the panel's corner and then the canvas's place in it gives canvas coordinates:
    // with the panel at (1920, 0) and the canvas at its corner, the global point (2000, 50)
    // becomes (80, 50).
    const QRect frame = panel->geometry();
    const Rect area(frame.x(), frame.y(), frame.width(), frame.height());
    if (!area.contains(Point{global.x(), global.y()}))
        return std::nullopt;
    const QPointF local = global - QPointF(frame.topLeft()) - QPointF(pos());
    return Point{local.x(), local.y()};
}

// --- Reached through the canvas ---

void InkCanvasView::clearSelection()
{
    tools_->select.clearSelection();
}

bool InkCanvasView::hasSelection() const
{
    return tools_->select.hasSelection();
}

void InkCanvasView::select(std::vector<InkStrokePtr> strokes, std::vector<TextItemPtr> texts)
{
    tools_->select.select(std::move(strokes), std::move(texts));
}

void InkCanvasView::commitText()
{
    tools_->text.commitText();
}

bool InkCanvasView::isEditingText() const
{
    return tools_->text.isEditingText();
}

const LaserTrail& InkCanvasView::laser() const
{
    return tools_->laser.trail();
}

bool InkCanvasView::laserTimerRunning() const
{
    return tools_->laser.isTicking();
}

void InkCanvasView::laserTick()
{
    tools_->laser.tick();
}

void InkCanvasView::laserMove(Point point, LaserTrail::Press press)
{
    tools_->laser.move(point, press);
}

void InkCanvasView::drawLaser(DrawingContext& context) const
{
    tools_->laser.drawLaser(context);
}

std::optional<Rect> InkCanvasView::grabRect() const
{
    return tools_->textGrab.grabRect();
}

void InkCanvasView::drawGrabRect(DrawingContext& context) const
{
    tools_->textGrab.drawGrabRect(context);
}

void InkCanvasView::startFading(const std::vector<InkStrokePtr>& strokes)
{
    fading_->start(strokes);
}

void InkCanvasView::stopFading()
{
    fading_->stop();
}

void InkCanvasView::fadeTick()
{
    fading_->tick();
}

const std::vector<std::pair<InkStrokePtr, double>>& InkCanvasView::fadingStrokes() const
{
    return fading_->strokes();
}

bool InkCanvasView::continueFading(const InkStrokePtr& stroke,
                                   const std::vector<InkStrokePtr>& pieces)
{
    return fading_->replace(stroke, pieces);
}

// --- The tools' context ---

DrawingState& InkCanvasView::state()
{
    return overlay_.state();
}

const AppServices& InkCanvasView::services() const
{
    return overlay_.services();
}

double InkCanvasView::now() const
{
    return overlay_.now();
}

void InkCanvasView::post(Notice notice)
{
    // Any notice other than overlayChanged goes out as selectionMoving, so a new kind needs a case
    // here. The sender given is the overlay manager, not the canvas.
    overlay_.services().notifications.post(notice == Notice::overlayChanged
                                               ? OverlayManager::overlayChanged
                                               : OverlayManager::selectionMoving,
                                           &overlay_);
}

StickyInkServices* InkCanvasView::sticky() const
{
    return overlay_.sticky();
}

void InkCanvasView::record(std::function<void()> undo, std::function<void()> redo)
{
    overlay_.record(std::move(undo), std::move(redo));
}

void InkCanvasView::didAdd(const std::vector<InkStrokePtr>& strokes)
{
    overlay_.didAdd(strokes, this);
}

void InkCanvasView::didReplace(const std::vector<InkStrokePtr>& before,
                               const std::vector<InkStrokePtr>& after)
{
    overlay_.didReplace(this, before, after);
}

void InkCanvasView::didAddText(const TextItemPtr& item)
{
    overlay_.commands().didAddText(item, this);
}

void InkCanvasView::didMove(const TextItemPtr& item, Point from, Point to)
{
    overlay_.commands().didMove(item, from, to, this);
}

void InkCanvasView::markItemDirty(const DrawingItem& item, const Rect& area)
{
    // The area is repainted where the item lives now, which may be another canvas; an item without
    // a home falls back to this one.
    InkCanvasView* home = overlay_.home(item);
    (home ? home : this)->markDirty(area);
}

void InkCanvasView::setTool(Tool tool)
{
    overlay_.setTool(tool);
}

void InkCanvasView::setDrawMode(bool on)
{
    overlay_.setDrawMode(on);
}

void InkCanvasView::beginEdit()
{
    overlay_.beginEdit();
}

void InkCanvasView::redrawAll()
{
    overlay_.redrawAll();
}

void InkCanvasView::spotlightMoved()
{
    overlay_.spotlightMoved();
}

void InkCanvasView::finishTextGrab(const Rect& rect)
{
    overlay_.finishTextGrab(rect, this);
}

std::vector<std::uint32_t> InkCanvasView::overlayWindowIDs() const
{
    return overlay_.overlayWindowIDs();
}

// --- Sticky ink ---

std::vector<DrawingItem> InkCanvasView::stickyItems() const
{
    // Strokes come first, then texts, each in list order. The text open in the editor is left out,
    // although holdsInk() counts it once it is in the list, so this can be empty while holdsInk()
    // is true.
    std::vector<DrawingItem> items;
    items.reserve(strokes().size() + texts().size());
    for (const InkStrokePtr& s : strokes())
        items.emplace_back(s);
    const TextItemPtr& editing = tools_->text.editing();
    for (const TextItemPtr& t : texts()) {
        if (t != editing)
            items.emplace_back(t);
    }
    return items;
}

bool InkCanvasView::holdsInk() const
{
    return !strokes().empty() || !texts().empty();
}

std::optional<Rect> InkCanvasView::globalFrame() const
{
    const QWidget* panel = window();
    // A canvas without a parent is its own window, so there is no panel whose frame could be
    // given.
    if (!panel || panel == this)
        return std::nullopt;
    const QRect frame = panel->geometry();
    return Rect(frame.x(), frame.y(), frame.width(), frame.height());
}

void InkCanvasView::replaceClips(ItemMap<Rect> clips)
{
    // The clips are moved out inside the edit, so change() must run it exactly once. Any
    // difference repaints the whole canvas, and equal clips repaint nothing, but the sticky engine
    // is told in both cases if the canvas holds ink.
    change([&](CanvasContent& content) {
        return content.replaceClips(std::move(clips)) ? Rect(0, 0, width(), height())
                                                      : Rect::null();
    });
}

} // namespace zevrin
