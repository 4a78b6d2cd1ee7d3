/*
 * Draws a shape as a single stroke, rebuilt from its start and end on each drag event. The press
 * creates a ShapeDrag that holds the unfinished stroke; finish then either drops it as a click or
 * passes it to the canvas through handOver.
 */
#include "Overlay/ShapeTool.h"

#include "Core/Ink/Shapes.h"
#include "Core/Ink/StrokeRenderer.h"

namespace zevrin {

namespace {

class ShapeDrag final : public CanvasDrag
{
public:
    ShapeDrag(ToolContext& canvas, Point start) : canvas_(canvas), start_(start)
    {
        const DrawingState& state = canvas_.state();
        stroke_ =
            std::make_shared<InkStroke>(state.penColor, state.penSize, StrokeKind::pen, false);
        stroke_->isPolyline = true;
        stroke_->setPoints({InkPoint(start, 0.5)});
        canvas_.markDirty(stroke_->renderBounds());
    }

    void drag(const CanvasPointerEvent& event) override
    {
        const Point to = canvas_.clamped(event.location);
        // Read at each event, so the outline follows the tool now in the state.
        const Tool tool = canvas_.state().tool;
        const Point end =
            event.modifiers.testFlag(Qt::ShiftModifier) ? Shapes::constrain(tool, start_, to) : to;
        // Taken before the points change: a shrinking shape leaves ink outside its new bounds, so
        // both areas are marked.
        const Rect before = stroke_->renderBounds();
        std::vector<InkPoint> points;
        for (Point p : Shapes::points(tool, start_, end, stroke_->width))
            points.emplace_back(p, 0.5);
        stroke_->setPoints(std::move(points));
        canvas_.markDirty(before.unionWith(stroke_->renderBounds()));
    }

    void finish() override
    {
        // A second call must not hand the same stroke over twice.
        if (finished_)
            return;
        finished_ = true;
        const Rect bounds = stroke_->pointBounds();
        // A click with a shape tool makes nothing.
        if (bounds.width() < 3 && bounds.height() < 3) {
            canvas_.markDirty(stroke_->renderBounds());
            return;
        }
        canvas_.handOver(stroke_);
    }

    void draw(DrawingContext& context) const override { StrokeRenderer::draw(*stroke_, context); }
    InkStrokePtr stroke() const override { return stroke_; }

private:
    ToolContext& canvas_;
    Point start_;
    InkStrokePtr stroke_;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<CanvasDrag> ShapeTool::press(const CanvasPointerEvent& event)
{
    return std::make_unique<ShapeDrag>(canvas(), event.location);
}

Qt::CursorShape ShapeTool::cursor(Point) const
{
    return Qt::CrossCursor;
}

} // namespace zevrin
