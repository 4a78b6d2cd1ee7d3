#pragma once
// Drives a canvas tool directly: press, drag and release events built in canvas coordinates
// and stamped with the fixture's clock.

#include "Overlay/CanvasToolSet.h"
#include "OverlayFixture.h"

namespace zevrin::test {

class ToolFixture : public OverlayFixture
{
protected:
    InkCanvasView& drawingCanvas(Tool tool)
    {
        makeOverlay();
        overlay->setTool(tool); // also turns draw mode on
        return canvas();
    }
    CanvasPointerEvent at(Point p, Qt::KeyboardModifiers modifiers = {},
                          std::optional<double> pressure = std::nullopt)
    {
        return CanvasPointerEvent{p, clock.now(), pressure, modifiers};
    }
};

} // namespace zevrin::test
