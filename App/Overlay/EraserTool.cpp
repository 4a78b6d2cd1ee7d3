#include "Overlay/EraserTool.h"

#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

class EraseDrag final : public CanvasDrag
{
public:
    EraseDrag(EraserTool& tool, InkCanvasView& canvas, Point at)
        : tool_(tool), canvas_(canvas), before_(canvas.content().strokes())
    {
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
            std::max(1.0, ToolRules::eraserDiameter(canvas_.overlay().penSize()) * 0.5 * 0.5);
        const int n = std::max(1, static_cast<int>(std::hypot(d.x, d.y) / step));
        const Point from = last_;
        for (int i = 1; i <= n; ++i)
            tool_.erase(from + d * (double(i) / n));
        last_ = location;
        canvas_.moveRing(location);
    }

    void finish() override
    {
        if (finished_)
            return;
        finished_ = true;
        tool_.recordErase(std::move(before_));
    }

private:
    EraserTool& tool_;
    InkCanvasView& canvas_;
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
    return BrushRing::Look{BrushRing::Shape::round, ToolRules::eraserDiameter(overlay().penSize()),
                           std::nullopt};
}

void EraserTool::erase(Point) {}

void EraserTool::strokeErase(Point) {}

void EraserTool::recordErase(std::vector<InkStrokePtr>) {}

} // namespace zevrin
