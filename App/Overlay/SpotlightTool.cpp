#include "Overlay/SpotlightTool.h"

#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"

#include <algorithm>

namespace zevrin {

namespace {

class SpotlightDrag final : public CanvasDrag
{
public:
    explicit SpotlightDrag(OverlayManager& overlay) : overlay_(overlay) {}
    void drag(const CanvasPointerEvent&) override { overlay_.spotlightMoved(); }
    void finish() override {}

private:
    OverlayManager& overlay_;
};

} // namespace

std::unique_ptr<CanvasDrag> SpotlightTool::press(const CanvasPointerEvent&)
{
    return std::make_unique<SpotlightDrag>(overlay());
}

void SpotlightTool::hover(const CanvasPointerEvent&)
{
    overlay().spotlightMoved();
}

Qt::CursorShape SpotlightTool::cursor(Point) const
{
    return Qt::ArrowCursor;
}

void SpotlightTool::moveHole(std::optional<QPointF> global)
{
    const std::optional<Point> old = hole_;
    hole_ = global ? canvas().localPoint(*global) : std::nullopt;
    const double side = 2 * (overlay().state().spotRadius + 2);
    for (const auto& hole : {old, hole_}) {
        if (hole)
            canvas().markDirty(Rect(hole->x - side / 2, hole->y - side / 2, side, side));
    }
    if (old.has_value() != hole_.has_value())
        canvas().markAllDirty();
}

void SpotlightTool::wheel(int direction)
{
    DrawingState& state = overlay().state();
    state.spotRadius = std::clamp(state.spotRadius + radiusStep * direction, minRadius, maxRadius);
    canvas().markAllDirty();
}

void SpotlightTool::draw(QPainter&, DrawingContext& context, const Rect& dirty) const
{
    if (!overlay().drawMode() || overlay().tool() != Tool::spotlight)
        return;
    context.saveGState();
    context.setFillColor(RGBA(0, 0, 0, 200.0 / 255));
    Path path;
    path.addRect(dirty);
    if (hole_) {
        const double r = overlay().state().spotRadius;
        path.addEllipse(Rect(hole_->x - r, hole_->y - r, 2 * r, 2 * r));
    }
    context.addPath(path);
    context.fillPath(FillRule::evenOdd);
    context.restoreGState();
}

} // namespace zevrin
