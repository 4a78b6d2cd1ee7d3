/*
 * Erases ink along a drag, either cutting strokes at the tip or removing whole strokes it touches,
 * depending on the mode. press() makes an EraseDrag that snapshots the strokes, feeds points to
 * the tool and, in finish(), hands the snapshot to recordErase() for a single undo step. Both
 * share eraseFading_, which gathers fading strokes and their pieces so the step can leave them
 * out; starting a drag clears it, so drags must not overlap.
 */
#include "Overlay/EraserTool.h"

#include "Core/Ink/Eraser.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

// One press of the eraser, from snapshot to undo step. The tool and canvas are held by reference
// and must outlive it; erasing starts in the constructor, so a click without movement already
// erases.
class EraseDrag final : public CanvasDrag
{
public:
    EraseDrag(EraserTool& tool, ToolContext& canvas, Point at)
        : tool_(tool), canvas_(canvas), before_(canvas.content().strokes())
    {
        // Strokes fading now are noted at the start because they may be gone by the time finish()
        // looks, yet they are in the before_ snapshot.
        tool_.eraseFading_.clear();
        for (const auto& [stroke, alpha] : canvas_.fadingStrokes())
            tool_.eraseFading_.push_back(stroke);
        if (tool_.mode() == EraserTool::Mode::stroke) {
            tool_.strokeErase(at);
            return;
        }
        last_ = at;
        tool_.erase(at);
        canvas_.moveRing(at);
    }

    void drag(const CanvasPointerEvent& event) override
    {
        const Point location = event.location;
        if (tool_.mode() == EraserTool::Mode::stroke) {
            tool_.strokeErase(location);
            return;
        }
        // Steps of a quarter of the tip's diameter leave no gap along a fast drag.
        const Point d = location - last_;
        const double step =
            std::max(1.0, ToolRules::eraserDiameter(canvas_.state().penSize) * 0.5 * 0.5);
        // With a diameter of 40 the step is 10; a move of 45 gives n = 4 points 11.25 apart, the
        // last exactly at the pointer. At least one point is used, even for a tiny move.
        const int n = std::max(1, static_cast<int>(std::hypot(d.x, d.y) / step));
        const Point from = last_;
        for (int i = 1; i <= n; ++i)
            tool_.erase(from + d * (double(i) / n));
        last_ = location;
        canvas_.moveRing(location);
    }

    void finish() override
    {
        // A second finish() would hand on the already moved-from snapshot.
        if (finished_)
            return;
        finished_ = true;
        tool_.recordErase(std::move(before_));
    }

private:
    EraserTool& tool_;
    ToolContext& canvas_;
    std::vector<InkStrokePtr> before_;
    Point last_;
    bool finished_ = false;
};

std::unique_ptr<CanvasDrag> EraserTool::press(const CanvasPointerEvent& event)
{
    return std::make_unique<EraseDrag>(*this, canvas(), event.location);
}

Qt::CursorShape EraserTool::cursor(Point) const
{
    return mode_ == Mode::area ? Qt::BlankCursor : Qt::CrossCursor;
}

std::optional<BrushRing::Look> EraserTool::ringLook() const
{
    if (mode_ != Mode::area)
        return std::nullopt;
    return BrushRing::Look{BrushRing::Shape::round, ToolRules::eraserDiameter(state().penSize),
                           std::nullopt};
}

namespace {

bool holds(const std::vector<InkStrokePtr>& list, const InkStrokePtr& stroke)
{
    return std::find(list.begin(), list.end(), stroke) != list.end();
}

} // namespace

double EraserTool::radius() const
{
    return ToolRules::eraserDiameter(state().penSize) * 0.5;
}

void EraserTool::erase(Point at)
{
    const std::vector<InkStrokePtr>& strokes = canvas().strokes();
    if (strokes.empty())
        return;
    const double r = radius();
    std::vector<InkStrokePtr> output;
    output.reserve(strokes.size());
    Rect dirty = Rect::null();
    bool changed = false;
    for (const InkStrokePtr& stroke : strokes) {
        // No value leaves the stroke as it is; an empty list means nothing remains of it, so it
        // disappears from the output.
        std::optional<std::vector<InkStrokePtr>> pieces = Eraser::erase(*stroke, at, r);
        if (!pieces) {
            output.push_back(stroke);
            continue;
        }
        changed = true;
        dirty = dirty.unionWith(stroke->renderBounds());
        output.insert(output.end(), pieces->begin(), pieces->end());
        // Pieces of a fading stroke go on fading with it and stay out of the undo step.
        if (canvas().continueFading(stroke, *pieces))
            eraseFading_.insert(eraseFading_.end(), pieces->begin(), pieces->end());
    }
    if (!changed)
        return;
    canvas().change([&](CanvasContent& content) {
        // Every stroke is in one of the two lists, so the list becomes the output exactly.
        const std::vector<InkStrokePtr> old = content.strokes();
        content.replaceStrokes(std::move(output), old);
        return dirty;
    });
}

void EraserTool::strokeErase(Point at)
{
    removeStrokes(at, radius());
}

bool EraserTool::remoteErase(Point at, double reach)
{
    return removeStrokes(at, reach);
}

bool EraserTool::removeStrokes(Point at, double tolerance)
{
    std::vector<InkStrokePtr> hits;
    for (const InkStrokePtr& stroke : canvas().strokes()) {
        if (stroke->hit(at, tolerance))
            hits.push_back(stroke);
    }
    if (hits.empty())
        return false;
    canvas().change([&](CanvasContent& content) { return content.removeStrokes(hits); });
    return true;
}

void EraserTool::recordErase(std::vector<InkStrokePtr> before)
{
    // Disappearing ink never has an undo step: its strokes (and pieces cut from them) are left
    // out of both lists, so undo neither brings them back nor takes them away.
    std::vector<InkStrokePtr> excluded = std::move(eraseFading_);
    // A moved-from vector has no guaranteed contents, so the clear is what makes it empty.
    eraseFading_.clear();
    // Strokes that began to fade during the drag are caught here.
    for (const auto& [stroke, alpha] : canvas().fadingStrokes())
        excluded.push_back(stroke);
    auto kept = [&](std::vector<InkStrokePtr> list) {
        std::erase_if(list, [&](const InkStrokePtr& s) { return holds(excluded, s); });
        return list;
    };
    const std::vector<InkStrokePtr> b = kept(std::move(before));
    const std::vector<InkStrokePtr> a = kept(canvas().strokes());
    // The lists compare by stroke identity and order, so a drag that touched nothing but fading
    // ink records no step.
    if (a == b)
        return;
    canvas().didReplace(b, a);
}

} // namespace zevrin
