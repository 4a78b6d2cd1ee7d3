#pragma once
// The laser pointer: a red dot with a fading trail, never ink. Moves collect repaint areas; a
// tick every 1/60 second on the overlay's clock repaints them and lets the trail fade, and stops
// once the trail is gone.

#include "Overlay/CanvasTool.h"
#include "Overlay/LaserTrail.h"
#include "Platform/Runtime/Clock.h"

namespace zevrin {

class LaserTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;
    ~LaserTool() override;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    void hover(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;
    void draw(QPainter& painter, DrawingContext& context, const Rect& dirty) const override;
    void toolChanged() override;

    const LaserTrail& trail() const { return laser_; }
    void move(Point point, LaserTrail::Press press);
    // The pointer left the canvas: the dot goes, the trail keeps fading.
    void pointerLeft();
    void tick();
    void stop();
    bool isTicking() const { return tick_.has_value(); }
    void drawLaser(DrawingContext& context) const;

private:
    void scheduleTick();
    void cancelTick();

    LaserTrail laser_;
    std::optional<Clock::Handle> tick_;
};

} // namespace zevrin
