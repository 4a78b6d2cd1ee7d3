#include "Overlay/GrabTool.h"

#include "Foundation/PermissionNote.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/TextItem.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <QPointer>

#include <cmath>
#include <string>

namespace zevrin {

namespace {

class RightDrag final : public CanvasDrag
{
public:
    explicit RightDrag(GrabTool& tool) : tool_(tool) {}
    void drag(const CanvasPointerEvent& event) override { tool_.rightMouseDragged(event); }
    void release(const CanvasPointerEvent& event) override
    {
        if (finished_)
            return;
        finished_ = true;
        tool_.rightMouseUp(event);
    }
    void finish() override
    {
        if (finished_)
            return;
        finished_ = true;
        tool_.finishRight();
    }

private:
    GrabTool& tool_;
    bool finished_ = false;
};

// Farther than this from the press, a move tells the edit bar to step aside.
constexpr double movingDistance = 2;

} // namespace

std::unique_ptr<CanvasDrag> GrabTool::press(const CanvasPointerEvent& event)
{
    rightMouseDown(event);
    return std::make_unique<RightDrag>(*this);
}

void GrabTool::rightMouseDown(const CanvasPointerEvent& event)
{
    if (!overlay().drawMode())
        return;
    if (event.modifiers.testFlag(Qt::ControlModifier) &&
        event.modifiers.testFlag(Qt::AltModifier)) {
        rightDraws_ = true;
        canvas().mouseDown(event);
        return;
    }
    rightDraws_ = false;
    const Point p = event.location;
    const bool hit = grab(p);
    Log::debugLazy([&] {
        return "right-click in drawing mode at " + std::to_string(static_cast<long long>(p.x)) +
               "," + std::to_string(static_cast<long long>(p.y)) + ": " +
               (hit ? "grabbed" : "no drawing there");
    });
    // The right-click tap that grabs ink while draw mode is off needs the accessibility
    // permission; the note itself checks whether it is granted.
    askAccessibilityAfterGrab_ = hit;
}

void GrabTool::rightMouseDragged(const CanvasPointerEvent& event)
{
    if (rightDraws_) {
        canvas().mouseDragged(event);
        return;
    }
    if (overlay().tool() == Tool::select && move_)
        moveTo(event.location);
}

void GrabTool::rightMouseUp(const CanvasPointerEvent&)
{
    finishRight();
}

void GrabTool::finishRight()
{
    if (rightDraws_) {
        rightDraws_ = false;
        canvas().finishActive();
    } else if (move_) {
        endMove();
    }
    if (askAccessibilityAfterGrab_) {
        askAccessibilityAfterGrab_ = false;
        PermissionNote::needed(PermissionNote::Kind::accessibility);
    }
}

void GrabTool::toolChanged()
{
    if (move_ && overlay().tool() != Tool::select)
        endMove();
}

bool GrabTool::grab(Point at)
{
    InkStrokePtr stroke;
    TextItemPtr text;
    const std::vector<InkStrokePtr>& strokes = canvas().strokes();
    for (auto s = strokes.rbegin(); s != strokes.rend() && !stroke; ++s) {
        if ((*s)->hit(at, grabTolerance))
            stroke = *s;
    }
    if (!stroke) {
        const std::vector<TextItemPtr>& texts = canvas().texts();
        for (auto t = texts.rbegin(); t != texts.rend() && !text; ++t) {
            if ((*t)->hitBounds().contains(at))
                text = *t;
        }
    }
    if (!stroke && !text)
        return false;
    canvas().finishActive();
    canvas().commitText();
    // A move still running from an earlier grab is kept before the new one starts.
    if (move_)
        endMove();
    overlay().beginEdit();
    if (stroke)
        canvas().select({stroke}, {});
    else
        canvas().select({}, {text});
    overlay().services().notifications.post(OverlayManager::overlayChanged, &overlay());
    move_ = Move{at, snapshot()};
    return true;
}

GrabTool::Snapshot GrabTool::snapshot() const
{
    Snapshot snap;
    for (const InkStrokePtr& s : canvas().tools().select.selectedStrokes())
        snap.strokes.emplace_back(s, s->points());
    for (const TextItemPtr& t : canvas().tools().select.selectedTexts())
        snap.texts.emplace_back(t, t->origin, t->fontSize);
    return snap;
}

void GrabTool::moveTo(Point at)
{
    const Point d = at - move_->start;
    if (std::hypot(d.x, d.y) > movingDistance)
        overlay().services().notifications.post(OverlayManager::selectionMoving, &overlay());
    for (const auto& [stroke, points] : move_->before.strokes) {
        canvas().markDirty(stroke->renderBounds());
        std::vector<InkPoint> moved = points;
        for (InkPoint& p : moved)
            p.location = p.location + d;
        stroke->setPoints(std::move(moved));
        canvas().markDirty(stroke->renderBounds());
    }
    for (const auto& [text, origin, fontSize] : move_->before.texts) {
        canvas().markDirty(text->hitBounds());
        text->origin = origin + d;
        canvas().markDirty(text->hitBounds());
    }
}

void GrabTool::endMove()
{
    const Snapshot before = std::move(move_->before);
    move_.reset();
    Snapshot after;
    for (const auto& [stroke, points] : before.strokes)
        after.strokes.emplace_back(stroke, stroke->points());
    for (const auto& [text, origin, fontSize] : before.texts)
        after.texts.emplace_back(text, text->origin, text->fontSize);
    if (after != before) {
        QPointer<InkCanvasView> weak(&canvas());
        OverlayManager* manager = &overlay();
        auto place = [weak, manager](const Snapshot& target, const Snapshot& source) {
            if (!weak)
                return;
            StickyInkServices* sticky = manager->sticky();
            // Items sticky ink parked off screen come back before they are placed.
            if (sticky)
                sticky->unpark(items(target));
            apply(target, source);
            if (sticky)
                sticky->placed(items(target));
            manager->redrawAll();
        };
        overlay().history.record([place, before, after] { place(before, after); },
                                 [place, before, after] { place(after, before); });
        if (StickyInkServices* sticky = overlay().sticky())
            sticky->placed(items(before));
    }
    overlay().services().notifications.post(OverlayManager::overlayChanged, &overlay());
}

std::vector<DrawingItem> GrabTool::items(const Snapshot& snapshot)
{
    std::vector<DrawingItem> all;
    for (const auto& [stroke, points] : snapshot.strokes)
        all.emplace_back(stroke);
    for (const auto& [text, origin, fontSize] : snapshot.texts)
        all.emplace_back(text);
    return all;
}

void GrabTool::apply(const Snapshot& target, const Snapshot& source)
{
    // A displacement the items got after the move (sticky ink following a window) is kept.
    for (std::size_t i = 0; i < target.strokes.size() && i < source.strokes.size(); ++i) {
        const auto& [stroke, points] = target.strokes[i];
        const std::vector<InkPoint>& from = source.strokes[i].second;
        Point delta{0, 0};
        if (!stroke->points().empty() && !from.empty())
            delta = stroke->points().front().location - from.front().location;
        std::vector<InkPoint> placed = points;
        for (InkPoint& p : placed)
            p.location = p.location + delta;
        stroke->setPoints(std::move(placed));
    }
    for (std::size_t i = 0; i < target.texts.size() && i < source.texts.size(); ++i) {
        const auto& [text, origin, fontSize] = target.texts[i];
        text->origin = origin + (text->origin - std::get<1>(source.texts[i]));
        text->fontSize = fontSize;
    }
}

} // namespace zevrin
