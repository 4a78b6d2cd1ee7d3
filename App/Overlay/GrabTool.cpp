/*
 * Routes the right button's gesture either into the canvas's left-button path or into a move run
 * by the select tool. The press decides which and leaves it in rightDraws_ or moving_; the later
 * drag and finish calls go by these flags, so they must belong to the same gesture.
 */
#include "Overlay/GrabTool.h"

#include "Foundation/PermissionNote.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/TextItem.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <string>

namespace zevrin {

namespace {

// Passes the canvas's drag calls on to the tool, which holds the gesture's state. The flag lets
// just the first of release() and finish() through.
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

} // namespace

std::unique_ptr<CanvasDrag> GrabTool::press(const CanvasPointerEvent& event)
{
    rightMouseDown(event);
    // A drag is returned whatever the press did, even on a miss; the tool's flags decide what its
    // calls do.
    return std::make_unique<RightDrag>(*this);
}

void GrabTool::rightMouseDown(const CanvasPointerEvent& event)
{
    if (!state().drawMode)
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
    if (state().tool == Tool::select && moving_)
        canvas().tools().select.mouseDragged(event);
}

void GrabTool::rightMouseUp(const CanvasPointerEvent&)
{
    finishRight();
}

void GrabTool::finishRight()
{
    // A Control and Alt stroke sits in the canvas's own left drag slot, so finishActive() is what
    // ends it.
    if (rightDraws_) {
        rightDraws_ = false;
        canvas().finishActive();
    } else if (moving_) {
        endMove();
    }
    if (askAccessibilityAfterGrab_) {
        askAccessibilityAfterGrab_ = false;
        PermissionNote::needed(PermissionNote::Kind::accessibility);
    }
}

void GrabTool::toolChanged()
{
    if (moving_ && state().tool != Tool::select)
        endMove();
}

bool GrabTool::grab(Point at)
{
    InkStrokePtr stroke;
    TextItemPtr text;
    const std::vector<InkStrokePtr>& strokes = canvas().strokes();
    // Walks from the back of the list, where the topmost stroke is, and stops at the first hit.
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
    // Nothing has been changed up to here, so a miss leaves a running drag and an open text alone.
    // The hit is held by its own shared pointer, so it stays valid if these calls alter the lists.
    canvas().finishActive();
    canvas().commitText();
    // A move still running from an earlier grab is kept before the new one starts.
    if (moving_)
        endMove();
    canvas().beginEdit();
    if (stroke)
        canvas().select({stroke}, {});
    else
        canvas().select({}, {text});
    canvas().post(ToolContext::Notice::overlayChanged);
    canvas().tools().select.startMove(at);
    moving_ = true;
    return true;
}

void GrabTool::endMove()
{
    // Cleared first, so that a toolChanged() reached from the mouseUp() below does not end the
    // move a second time.
    moving_ = false;
    SelectTool& select = canvas().tools().select;
    // A left press during the grab may have started a drag of its own, which its release ends.
    if (select.selectDrag() && select.selectDrag()->kind == SelectTool::Drag::Kind::move)
        select.mouseUp(CanvasPointerEvent{});
}

} // namespace zevrin
