#pragma once
// The right button's grab: with draw mode off, a right-button drag on ink picks up the stroke
// or text under the pointer and moves it (across displays too), whatever the current tool;
// with draw mode on the right button can draw instead. Filled in by the right-button grab; the
// canvas sends it every right-button press, move and release.

#include "Overlay/CanvasTool.h"

namespace zevrin {

class GrabTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;

    void rightMouseDown(const CanvasPointerEvent& event);
    void rightMouseDragged(const CanvasPointerEvent& event);
    void rightMouseUp(const CanvasPointerEvent& event);
};

} // namespace zevrin
