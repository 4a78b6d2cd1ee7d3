/*
 * Turns a press into a freehand drag whose end comes back to finishStroke, which gives the canvas
 * either the stroke as drawn or a recognized outline in its place. Apart from that path, one
 * remote stroke can be begun, extended and ended; it is drawn from here and never handed over to
 * the canvas.
 */
#include "Overlay/PenTool.h"

#include "Core/Ink/StrokeRenderer.h"
#include "Overlay/FreehandDrag.h"
#include "Overlay/OverlaySettings.h"
#include "Platform/Runtime/Log.h"

#include <algorithm>

namespace zevrin {

std::unique_ptr<CanvasDrag> PenTool::press(const CanvasPointerEvent& event)
{
    auto stroke = std::make_shared<InkStroke>(state().penColor, state().penSize, StrokeKind::pen,
                                              event.isTablet());
    // The callback holds a bare pointer to this tool, so the tool has to outlive the drag.
    return std::make_unique<FreehandDrag>(
        canvas(), event, std::move(stroke),
        [this](InkStrokePtr s, double rested) { finishStroke(std::move(s), rested); });
}

Qt::CursorShape PenTool::cursor(Point) const
{
    return Qt::BlankCursor;
}

std::optional<BrushRing::Look> PenTool::ringLook() const
{
    const RGBA pen = state().penColor;
    // A size of 3 still gets a ring of 8 so that it stays visible, and the colour is made opaque
    // even for a translucent pen.
    return BrushRing::Look{BrushRing::Shape::round, std::max(8.0, state().penSize),
                           RGBA(pen.r, pen.g, pen.b, 1)};
}

void PenTool::finishStroke(InkStrokePtr stroke, double restSeconds)
{
    if (OverlaySettings::smartShapes(canvas().services().settings) &&
        restSeconds >= SmartShapes::restTime) {
        std::vector<Point> locations;
        for (const InkPoint& p : stroke->points())
            locations.push_back(p.location);
        if (auto clean = SmartShapes::recognize(locations, stroke->width)) {
            auto replacement =
                std::make_shared<InkStroke>(stroke->color, stroke->width, StrokeKind::pen, false);
            replacement->isPolyline = true;
            std::vector<InkPoint> points;
            // Every point gets the same pressure, so none of the hand's variation carries over.
            for (Point p : *clean)
                points.emplace_back(p, 0.5);
            replacement->setPoints(std::move(points));
            // Both bounds are needed, since the outline may not cover all of the rough stroke;
            // they are taken before the stroke is replaced below.
            canvas().markDirty(stroke->renderBounds().unionWith(replacement->renderBounds()));
            Log::debug("smart shape: " + std::to_string(clean->size()) + " points");
            stroke = std::move(replacement);
        }
    }
    canvas().handOver(std::move(stroke));
}

void PenTool::beginRemote(const InkStrokePtr& stroke)
{
    if (remote_)
        canvas().markDirty(remote_->renderBounds());
    // The old stroke's area was marked first, because its bounds are out of reach after this
    // assignment. A null stroke just clears the remote one.
    remote_ = stroke;
    if (remote_)
        canvas().markDirty(remote_->renderBounds());
}

void PenTool::extendRemote(const InkPoint& point)
{
    if (!remote_)
        return;
    // The stroke is shared with whoever passed it to beginRemote, so the point appears in their
    // copy of the pointer too.
    remote_->append(point, remoteMinDistance);
    canvas().markDirty(remote_->renderBounds());
}

void PenTool::endRemote()
{
    if (!remote_)
        return;
    canvas().markDirty(remote_->renderBounds());
    remote_.reset();
}

void PenTool::drawRemote(DrawingContext& context) const
{
    if (remote_)
        StrokeRenderer::draw(*remote_, context);
}

} // namespace zevrin
