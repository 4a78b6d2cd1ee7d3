#pragma once
// Line, arrow, rectangle and ellipse: the outline from the press to the pointer, rebuilt at
// every move; Shift constrains it while held (square, circle, 45° steps). A click makes nothing.

#include "Overlay/CanvasTool.h"

namespace zevrin {

class ShapeTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
};

} // namespace zevrin
