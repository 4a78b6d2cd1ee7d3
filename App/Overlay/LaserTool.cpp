/*
 * Feeds presses, drags and hovers into laser_ and repaints the areas it reports from a one-shot
 * clock callback. Each tick books the next one while the trail still holds points, so the chain
 * ends by itself and the next movement starts it again. Changing the tool or leaving draw mode
 * stops it at once.
 */
#include "Overlay/LaserTool.h"

namespace zevrin {

namespace {

class LaserDrag final : public CanvasDrag
{
public:
    explicit LaserDrag(LaserTool& tool) : tool_(tool) {}
    void drag(const CanvasPointerEvent& event) override
    {
        tool_.move(event.location, LaserTrail::Press::pressed);
    }
    // Releasing needs no step of its own, as the pending ticks let the trail fade.
    void finish() override {}

private:
    LaserTool& tool_;
};

} // namespace

// The callback captures this tool but is tied to the canvas widget, so it has to be cancelled if
// the tool goes first.
LaserTool::~LaserTool()
{
    cancelTick();
}

std::unique_ptr<CanvasDrag> LaserTool::press(const CanvasPointerEvent& event)
{
    move(event.location, LaserTrail::Press::pressed);
    return std::make_unique<LaserDrag>(*this);
}

void LaserTool::hover(const CanvasPointerEvent& event)
{
    move(event.location, LaserTrail::Press::hovering);
}

Qt::CursorShape LaserTool::cursor(Point) const
{
    return Qt::BlankCursor;
}

void LaserTool::toolChanged()
{
    if (!(state().tool == Tool::laser && state().drawMode))
        stop();
}

void LaserTool::move(Point point, LaserTrail::Press press)
{
    laser_.move(point, press, canvas().now());
    scheduleTick();
}

void LaserTool::pointerLeft()
{
    if (!laser_.dot())
        return;
    laser_.removeDot();
    scheduleTick();
}

void LaserTool::scheduleTick()
{
    if (tick_)
        return;
    // The canvas is the context, so a tick never runs for a canvas that is gone.
    tick_ = canvas().services().clock.after(LaserTrail::tickInterval, &canvas().widget(), [this] {
        // Cleared before tick runs, or scheduleTick would take the finished callback for a pending
        // one and the trail would freeze.
        tick_.reset();
        tick();
    });
}

void LaserTool::cancelTick()
{
    if (!tick_)
        return;
    canvas().services().clock.cancel(*tick_);
    tick_.reset();
}

void LaserTool::tick()
{
    canvas().markDirty(laser_.tick(canvas().now()));
    if (laser_.trail().empty())
        cancelTick();
    else if (!tick_)
        scheduleTick();
}

void LaserTool::stop()
{
    if (!tick_ && laser_.isIdle())
        return;
    canvas().markDirty(laser_.stop());
    cancelTick();
}

void LaserTool::draw(QPainter&, DrawingContext& context, const Rect&) const
{
    drawLaser(context);
}

void LaserTool::drawLaser(DrawingContext& context) const
{
    laser_.draw(context, canvas().now());
}

} // namespace zevrin
