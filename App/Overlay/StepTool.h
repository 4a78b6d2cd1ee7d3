#pragma once
// Numbered steps: each click puts a badge with the next number, sized from the pen size, as one
// undo step. Numbers are counted, not stored: after a step is removed the next one repeats a
// number.

#include "Overlay/CanvasTool.h"

namespace zevrin {

class StepTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;

    void addStep(Point point);
};

} // namespace zevrin
