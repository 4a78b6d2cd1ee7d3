#pragma once
// A freehand stroke in progress (pen and highlighter): every move adds a clamped point unless
// it lies too close to the last one, and the recent moves are kept with their times so that
// the finish can tell how long the pen rested before it lifted.

#include "Core/Ink/Shapes.h"
#include "Overlay/CanvasTool.h"

#include <functional>
#include <vector>

namespace zevrin {

class FreehandDrag final : public CanvasDrag
{
public:
    // Receives the finished stroke and the seconds the pen rested before the finish.
    using Finish = std::function<void(InkStrokePtr stroke, double restSeconds)>;

    // Freehand points closer than this to the last one are dropped: it keeps strokes small.
    static constexpr double minPointDistance = 0.75;

    FreehandDrag(ToolContext& canvas, const CanvasPointerEvent& event, InkStrokePtr stroke,
                 Finish finish);

    void drag(const CanvasPointerEvent& event) override;
    void finish() override;
    void draw(DrawingContext& context) const override;
    InkStrokePtr stroke() const override { return stroke_; }

    // How long the pointer stayed within a few points of where it is now, up to `now`.
    double restTime(double now) const;

private:
    ToolContext& canvas_;
    InkStrokePtr stroke_;
    std::vector<SmartShapes::Sample> samples_;
    Finish finish_;
};

} // namespace zevrin
