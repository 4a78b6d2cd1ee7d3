#pragma once
// The spotlight: the display darkened except for a round hole that follows the pointer across
// all displays (the manager moves the hole on every canvas).

#include "Overlay/CanvasTool.h"

#include <QPointF>

namespace zevrin {

class SpotlightTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    void hover(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    void draw(QPainter& painter, DrawingContext& context, const Rect& dirty) const override;

    // Moves the hole to a global point (Qt coordinates), or removes it.
    void moveHole(std::optional<QPointF> global);
    std::optional<Point> hole() const { return hole_; }

    static constexpr double radiusStep = 20;
    static constexpr double minRadius = 40;
    static constexpr double maxRadius = 900;
    // One wheel step (direction +1 or -1) grows or shrinks the hole; not saved.
    void wheel(int direction);

private:
    std::optional<Point> hole_;
};

} // namespace zevrin
