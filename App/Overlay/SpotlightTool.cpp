/*
 * Darkens the canvas except for a round hole that follows the pointer. Hover and drag events only
 * call spotlightMoved on the canvas; the hole itself is set by moveHole and painted by draw.
 */
#include "Overlay/SpotlightTool.h"

#include <algorithm>

namespace zevrin {

namespace {

class SpotlightDrag final : public CanvasDrag
{
public:
    explicit SpotlightDrag(ToolContext& canvas) : canvas_(canvas) {}
    void drag(const CanvasPointerEvent&) override { canvas_.spotlightMoved(); }
    void finish() override {}

private:
    ToolContext& canvas_;
};

} // namespace

std::unique_ptr<CanvasDrag> SpotlightTool::press(const CanvasPointerEvent&)
{
    return std::make_unique<SpotlightDrag>(canvas());
}

void SpotlightTool::hover(const CanvasPointerEvent&)
{
    canvas().spotlightMoved();
}

Qt::CursorShape SpotlightTool::cursor(Point) const
{
    return Qt::ArrowCursor;
}

void SpotlightTool::moveHole(std::optional<QPointF> global)
{
    const std::optional<Point> old = hole_;
    hole_ = global ? canvas().localPoint(*global) : std::nullopt;
    // The 2 extra on each side covers the soft edge: a radius of 50 marks a square of 104.
    const double side = 2 * (state().spotRadius + 2);
    for (const auto& hole : {old, hole_}) {
        if (hole)
            canvas().markDirty(Rect(hole->x - side / 2, hole->y - side / 2, side, side));
    }
    // When the hole appears or goes, the whole canvas is marked, not just its square.
    if (old.has_value() != hole_.has_value())
        canvas().markAllDirty();
}

void SpotlightTool::wheel(int direction)
{
    DrawingState& state = canvas().state();
    // The radius stops at its limits, so turning the wheel further has no effect.
    state.spotRadius = std::clamp(state.spotRadius + radiusStep * direction, minRadius, maxRadius);
    canvas().markAllDirty();
}

void SpotlightTool::draw(QPainter&, DrawingContext& context, const Rect& dirty) const
{
    if (!state().drawMode || state().tool != Tool::spotlight)
        return;
    context.saveGState();
    context.setFillColor(RGBA(0, 0, 0, 200.0 / 255));
    Path path;
    path.addRect(dirty);
    if (hole_) {
        const double r = state().spotRadius;
        path.addEllipse(Rect(hole_->x - r, hole_->y - r, 2 * r, 2 * r));
    }
    context.addPath(path);
    // The hole lies inside both shapes, so the even-odd rule leaves it unfilled.
    context.fillPath(FillRule::evenOdd);
    context.restoreGState();
}

} // namespace zevrin
