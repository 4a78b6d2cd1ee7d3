#pragma once
// Text grab: the user drags a rectangle over the screen, shaded outside, and its text is read
// and copied when the button comes up (the manager reads the rectangle). A grab that ends
// without its release (a command, another press) is abandoned: reading the screen only ever
// starts from the user's own release.

#include "Overlay/CanvasTool.h"

namespace zevrin {

class TextGrabTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    void draw(QPainter& painter, DrawingContext& context, const Rect& dirty) const override;
    void toolChanged() override;

    std::optional<Rect> grabRect() const { return grabRect_; }
    // Shade and frame around the grab rectangle.
    void drawGrabRect(DrawingContext& context) const;

    // The drag's steps.
    void extendGrab(Point to);
    void releaseGrab();
    void cancelGrab();

private:
    std::optional<Point> grabStart_;
    std::optional<Rect> grabRect_;
};

} // namespace zevrin
