/*
 * Turns presses, drags and releases into picking, moving, resizing and marquee selection of canvas
 * items. A press stores a Drag in selectDrag_ and, for a move or resize, a snapshot in
 * selectBefore_. Drag events recompute the items from that snapshot, and the release compares it
 * with the present state to decide whether an undo step is recorded. A band keeps only its
 * rectangle in bandRect_ while it is drawn and becomes a selection at the end.
 */
#include "Overlay/SelectTool.h"

#include "Core/Ink/Selection.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/TextItem.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QPointer>

namespace zevrin {

namespace {

// Shared by mouseDown and cursor, so the pointing hand shows just where a press would pick a
// stroke.
constexpr double pickTolerance = 10;
// A band smaller than this both ways is a click on empty canvas.
constexpr double bandClick = 3;
// Limits for a text scaled by a resize: a size of 100 pulled to five times its height ends at 400,
// not 500.
constexpr double minFontSize = 6;
constexpr double maxFontSize = 400;

// Moves and lifts of the button while selecting go to the selection's editing.
class SelectDrag final : public CanvasDrag
{
public:
    explicit SelectDrag(SelectTool& tool) : tool_(tool) {}
    void drag(const CanvasPointerEvent& event) override { tool_.mouseDragged(event); }
    void release(const CanvasPointerEvent& event) override { tool_.mouseUp(event); }
    void finish() override { tool_.finishDrag(); }

private:
    SelectTool& tool_;
};

bool hitsHandle(const Rect& square, Point p)
{
    // Grows the 9 by 9 square by 4 on each side, so a handle answers within 17 by 17.
    return square.insetBy(-4, -4).contains(p);
}

} // namespace

std::unique_ptr<CanvasDrag> SelectTool::press(const CanvasPointerEvent& event)
{
    mouseDown(event);
    return std::make_unique<SelectDrag>(*this);
}

void SelectTool::toolChanged()
{
    // Reads the tool now in the state, so this has to run after the state has changed.
    if (state().tool != Tool::select)
        clearSelection();
}

void SelectTool::postChanged() const
{
    canvas().post(ToolContext::Notice::overlayChanged);
}

void SelectTool::postMoving() const
{
    canvas().post(ToolContext::Notice::selectionMoving);
}

// --- Selection state ---

void SelectTool::clearSelection()
{
    // A band can be on screen with nothing selected, so it counts here too. With neither, no
    // notice is posted.
    if (!hasSelection() && !bandRect_)
        return;
    // Marked while the lists are still filled; once they are cleared the old frame's area can no
    // longer be worked out.
    canvas().markDirty(selectionDirty());
    if (bandRect_)
        canvas().markDirty(bandRect_->insetBy(-2, -2));
    strokes_.clear();
    texts_.clear();
    bandRect_.reset();
    selectDrag_.reset();
    postChanged();
}

void SelectTool::select(std::vector<InkStrokePtr> strokes, std::vector<TextItemPtr> texts)
{
    // Marked with the old lists and again with the new ones, so the old frame is erased and the
    // new one painted. selectBefore_ is left alone: a caller that goes on to drag must take its
    // snapshot afterwards.
    canvas().markDirty(selectionDirty());
    strokes_ = std::move(strokes);
    texts_ = std::move(texts);
    canvas().markDirty(selectionDirty());
    postChanged();
}

Rect SelectTool::contentBox() const
{
    // Strokes count by their points, without pen width. This is the box that moves and resizes
    // map; selectionBox adds the margin for the frame.
    Rect box = Rect::null();
    for (const InkStrokePtr& s : strokes_)
        box = box.unionWith(s->pointBounds());
    for (const TextItemPtr& t : texts_)
        box = box.unionWith(t->bounds());
    return box;
}

Rect SelectTool::selectionBox() const
{
    if (!hasSelection())
        return Rect::null();
    const Rect box = contentBox();
    if (box.isNull())
        return box;
    double widest = 0;
    for (const InkStrokePtr& s : strokes_)
        widest = std::max(widest, s->maxDrawWidth());
    // Half of the widest pen lies outside the points, and 6 more keeps the frame off the ink: a
    // widest stroke of 10 gives 6 + 5 = 11 on each side.
    const double margin = 6 + widest / 2;
    return box.insetBy(-margin, -margin);
}

Rect SelectTool::selectionDirty() const
{
    Rect area = selectionBox();
    for (const InkStrokePtr& s : strokes_)
        area = area.unionWith(s->renderBounds());
    for (const TextItemPtr& t : texts_)
        area = area.unionWith(t->hitBounds());
    // The handles stand out 4.5 beyond the frame, which the extra 8 covers. A null area is
    // returned as it is, not grown.
    return area.isNull() ? area : area.insetBy(-8, -8);
}

std::optional<RGBA> SelectTool::selectionColor() const
{
    std::vector<RGBA> colors;
    for (const InkStrokePtr& s : strokes_)
        colors.push_back(s->color);
    for (const TextItemPtr& t : texts_)
        colors.push_back(t->color);
    if (colors.empty())
        return std::nullopt;
    const RGBA& first = colors.front();
    const bool same = std::all_of(colors.begin(), colors.end(), [&](const RGBA& c) {
        return c.r == first.r && c.g == first.g && c.b == first.b && c.a == first.a;
    });
    return same ? std::optional<RGBA>(first) : std::nullopt;
}

std::array<Rect, 8> SelectTool::handleRects(const Rect& box)
{
    // The order matters: even numbers are corners and odd ones edge midpoints. moveOrResize
    // chooses its font factor by these numbers, and mouseDown stores the index as Drag::handle.
    const std::array<Point, 8> centres{
        Point{box.minX(), box.minY()}, Point{box.midX(), box.minY()}, Point{box.maxX(), box.minY()},
        Point{box.maxX(), box.midY()}, Point{box.maxX(), box.maxY()}, Point{box.midX(), box.maxY()},
        Point{box.minX(), box.maxY()}, Point{box.minX(), box.midY()}};
    std::array<Rect, 8> squares;
    for (std::size_t i = 0; i < centres.size(); ++i)
        squares[i] = Rect(centres[i].x - 4.5, centres[i].y - 4.5, 9, 9);
    return squares;
}

SelectTool::Snapshot SelectTool::snapshot() const
{
    Snapshot snap;
    // The item is shared but its points are copied, so later setPoints calls leave the snapshot as
    // it was.
    for (const InkStrokePtr& s : strokes_)
        snap.strokes.push_back({s, s->points()});
    for (const TextItemPtr& t : texts_)
        snap.texts.push_back({t, t->origin, t->fontSize});
    return snap;
}

// --- Gestures ---

void SelectTool::mouseDown(const CanvasPointerEvent& event)
{
    const Point p = event.location;
    // A double click opens the topmost editable text under it, even inside the selection. If there
    // is none, the press goes on as a single click.
    if (event.clickCount >= 2) {
        const auto& texts = canvas().texts();
        for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
            if ((*it)->isEditable() && (*it)->hitBounds().contains(p)) {
                const TextItemPtr item = *it;
                clearSelection();
                canvas().tools().text.startEditing(std::nullopt, item);
                return;
            }
        }
    }
    bool picked = false;
    if (hasSelection()) {
        const Rect box = selectionBox();
        const auto squares = handleRects(box);
        // Handles straddle the frame, so they are tried before the box; otherwise their inner
        // parts would start a move.
        for (std::size_t i = 0; i < squares.size() && !picked; ++i) {
            if (hitsHandle(squares[i], p)) {
                selectDrag_ = Drag{Drag::Kind::resize, p, contentBox(), static_cast<int>(i)};
                picked = true;
            }
        }
        // The whole box takes the press, so the gaps between selected items move the selection
        // too.
        if (!picked && box.contains(p)) {
            selectDrag_ = Drag{Drag::Kind::move, p, contentBox(), 0};
            picked = true;
        }
    }
    if (!picked) {
        // Texts lie over strokes, so they are found first.
        std::optional<DrawingItem> found;
        const auto& texts = canvas().texts();
        // Both lists are walked from the back, so the later of two overlapping items is picked.
        for (auto it = texts.rbegin(); it != texts.rend() && !found; ++it) {
            if ((*it)->hitBounds().contains(p))
                found = *it;
        }
        const auto& strokes = canvas().strokes();
        for (auto it = strokes.rbegin(); it != strokes.rend() && !found; ++it) {
            if ((*it)->hit(p, pickTolerance))
                found = *it;
        }
        // clearSelection comes first because it also resets selectDrag_ and bandRect_, which are
        // set right after it. A band needs no snapshot, hence the early return.
        if (!found) {
            clearSelection();
            selectDrag_ = Drag{Drag::Kind::band, p, Rect::null(), 0};
            bandRect_ = Rect(p.x, p.y, 0, 0);
            return;
        }
        if (const auto* stroke = std::get_if<InkStrokePtr>(&*found))
            select({*stroke}, {});
        else
            select({}, {std::get<TextItemPtr>(*found)});
        // select has already run, so the box and the snapshot below describe the new item, and one
        // press can both pick and drag it.
        selectDrag_ = Drag{Drag::Kind::move, p, contentBox(), 0};
    }
    selectBefore_ = snapshot();
}

void SelectTool::startMove(Point at)
{
    // Sets up the same state as a press inside the box, so mouseDragged and mouseUp carry on from
    // here. The selection must be made before the call.
    if (!hasSelection())
        return;
    selectDrag_ = Drag{Drag::Kind::move, at, contentBox(), 0};
    selectBefore_ = snapshot();
}

void SelectTool::mouseDragged(const CanvasPointerEvent& event)
{
    if (!selectDrag_)
        return;
    const Point p = event.location;
    const Drag drag = *selectDrag_;
    switch (drag.kind) {
    case Drag::Kind::band: {
        if (bandRect_)
            canvas().markDirty(bandRect_->insetBy(-2, -2));
        // Any drag direction gives a positive size: from (50, 40) to (20, 60) the band starts at
        // (20, 40) and is 30 by 20.
        bandRect_ = Rect(std::min(drag.start.x, p.x), std::min(drag.start.y, p.y),
                         std::abs(p.x - drag.start.x), std::abs(p.y - drag.start.y));
        canvas().markDirty(bandRect_->insetBy(-2, -2));
        return;
    }
    case Drag::Kind::resize: {
        if (!selectBefore_)
            return;
        postMoving();
        // Shift is read at each event, so it can be pressed or let go in the middle of a resize.
        const bool keepAspect = event.modifiers.testFlag(Qt::ShiftModifier);
        const Rect to = Geometry::resize(drag.box, drag.handle, p, keepAspect);
        const Snapshot before = *selectBefore_;
        moveOrResize(before, drag.box, to, drag.handle);
        return;
    }
    case Drag::Kind::move: {
        if (!selectBefore_)
            return;
        const Point d = p - drag.start;
        // The notice waits until the pointer is more than 2 away from the press, but the items
        // follow it from the first event.
        if (std::hypot(d.x, d.y) > 2)
            postMoving();
        const Snapshot before = *selectBefore_;
        moveOrResize(before, drag.box, drag.box.offsetBy(d.x, d.y), std::nullopt);
        return;
    }
    }
}

void SelectTool::moveOrResize(const Snapshot& snap, const Rect& from, const Rect& to,
                              std::optional<int> handle)
{
    // Maps the box at the press onto the wanted one. It is applied to the snapshot's coordinates,
    // so each call replaces the previous result instead of adding to it.
    const AffineTransform t = Geometry::map(from, to);
    canvas().markDirty(selectionDirty());
    for (const Snapshot::Stroke& s : snap.strokes) {
        std::vector<InkPoint> points = s.points;
        for (InkPoint& point : points)
            point.location = t.apply(point.location);
        s.item->setPoints(std::move(points));
    }
    // A level line has a box without height and so no ratio; 1 avoids dividing by zero and leaves
    // the font size alone.
    const double sx = from.width() > 0 ? std::abs(to.width() / from.width()) : 1;
    const double sy = from.height() > 0 ? std::abs(to.height() / from.height()) : 1;
    // Text scales by one factor. The top and bottom handles (1, 5) use the height, the side
    // handles (3, 7) the width, and corners the geometric mean: sx = 4 with sy = 1 gives 2. A move
    // passes no handle and keeps 1.
    double k = 1;
    if (handle) {
        switch (*handle) {
        case 1:
        case 5:
            k = sy;
            break;
        case 3:
        case 7:
            k = sx;
            break;
        default:
            k = std::sqrt(sx * sy);
            break;
        }
    }
    for (const Snapshot::Text& text : snap.texts) {
        canvas().markDirty(text.item->hitBounds());
        text.item->origin = t.apply(text.origin);
        text.item->fontSize = std::clamp(text.fontSize * k, minFontSize, maxFontSize);
    }
    canvas().markDirty(selectionDirty());
}

namespace {

// Compares exactly, which makes a click without a drag count as no change. Items are paired by
// index, so both snapshots must come from the same selection.
bool changed(const SelectTool::Snapshot& a, const SelectTool::Snapshot& b)
{
    const std::size_t strokes = std::min(a.strokes.size(), b.strokes.size());
    for (std::size_t i = 0; i < strokes; ++i) {
        if (a.strokes[i].points != b.strokes[i].points)
            return true;
    }
    const std::size_t texts = std::min(a.texts.size(), b.texts.size());
    for (std::size_t i = 0; i < texts; ++i) {
        if (a.texts[i].origin != b.texts[i].origin || a.texts[i].fontSize != b.texts[i].fontSize)
            return true;
    }
    return false;
}

std::vector<DrawingItem> itemsOf(const SelectTool::Snapshot& snap)
{
    std::vector<DrawingItem> items;
    for (const auto& s : snap.strokes)
        items.emplace_back(s.item);
    for (const auto& t : snap.texts)
        items.emplace_back(t.item);
    return items;
}

} // namespace

void SelectTool::mouseUp(const CanvasPointerEvent&)
{
    // Taken and cleared in one step, so a second release finds no drag and records nothing.
    const std::optional<Drag> drag = std::exchange(selectDrag_, std::nullopt);
    if (drag && drag->kind == Drag::Kind::band) {
        endBand(true);
        return;
    }
    if (drag && selectBefore_) {
        const Snapshot before = *std::exchange(selectBefore_, std::nullopt);
        const Snapshot after = snapshot();
        if (changed(before, after)) {
            // The undo step comes first and the redo step second. Both hold the canvas weakly, so
            // they do nothing once it has gone.
            const WeakToolContext weak(canvas());
            canvas().record(
                [weak, before, after] {
                    if (ToolContext* context = weak.get())
                        context->tools().select.applyMove(before, after);
                },
                [weak, before, after] {
                    if (ToolContext* context = weak.get())
                        context->tools().select.applyMove(after, before);
                });
            if (StickyInkServices* sticky = canvas().sticky())
                sticky->placed(itemsOf(before));
        }
    }
    selectBefore_.reset();
    postChanged();
}

void SelectTool::finishDrag()
{
    // A band cannot go through mouseUp, which would end it as a release and could switch the tool.
    // The other kinds can, since mouseUp ignores its event.
    if (selectDrag_ && selectDrag_->kind == Drag::Kind::band) {
        selectDrag_.reset();
        endBand(false);
        return;
    }
    mouseUp(CanvasPointerEvent{});
}

void SelectTool::endBand(bool byRelease)
{
    // With no band the size is zero, which takes the click branch below.
    const Rect r = bandRect_.value_or(Rect::zero());
    if (bandRect_)
        canvas().markDirty(bandRect_->insetBy(-2, -2));
    bandRect_.reset();
    // Both sides must be under 3: a band of 2 by 2 is a click, while one of 2 by 40 still selects.
    if (r.width() < bandClick && r.height() < bandClick) {
        clearSelection();
        // A click on empty canvas ends an edit begun by a grab: the tool in use before it
        // comes back, and draw mode goes if the grab had turned it on. A drag ended by a
        // command leaves that to the command.
        if (byRelease) {
            DrawingState& state = canvas().state();
            const bool fromMouse = state.editFromMouse;
            // The exchange empties toolBeforeEdit before the tool is set, so the earlier tool
            // comes back only once.
            if (const std::optional<Tool> previous = std::exchange(state.toolBeforeEdit, {}))
                canvas().setTool(*previous);
            if (fromMouse)
                canvas().setDrawMode(false);
        }
        selectBefore_.reset();
        postChanged();
        return;
    }
    std::vector<InkStrokePtr> strokes;
    for (const InkStrokePtr& s : canvas().strokes()) {
        if (s->caught(r))
            strokes.push_back(s);
    }
    std::vector<TextItemPtr> texts;
    for (const TextItemPtr& t : canvas().texts()) {
        if (t->bounds().intersects(r))
            texts.push_back(t);
    }
    // Replaces the selection rather than adding to it; a band that caught nothing leaves it empty.
    select(std::move(strokes), std::move(texts));
    selectBefore_.reset();
    postChanged();
}

// Tests handles, box, texts and strokes in the order of mouseDown, so the shape foretells what a
// press would do. Within a list the order is free, as any hit gives the same hand.
Qt::CursorShape SelectTool::cursor(Point at) const
{
    if (hasSelection()) {
        const Rect box = selectionBox();
        for (const Rect& square : handleRects(box)) {
            if (hitsHandle(square, at))
                return Qt::CrossCursor;
        }
        if (box.contains(at))
            return Qt::OpenHandCursor;
    }
    for (const TextItemPtr& t : canvas().texts()) {
        if (t->hitBounds().contains(at))
            return Qt::PointingHandCursor;
    }
    for (const InkStrokePtr& s : canvas().strokes()) {
        if (s->hit(at, pickTolerance))
            return Qt::PointingHandCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace zevrin
