#include "Overlay/GrabTool.h"

namespace zevrin {

namespace {

class RightDrag final : public CanvasDrag
{
public:
    explicit RightDrag(GrabTool& tool) : tool_(tool) {}
    void drag(const CanvasPointerEvent& event) override { tool_.rightMouseDragged(event); }
    void release(const CanvasPointerEvent& event) override
    {
        finished_ = true;
        tool_.rightMouseUp(event);
    }
    void finish() override { finished_ = true; }

private:
    GrabTool& tool_;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<CanvasDrag> GrabTool::press(const CanvasPointerEvent& event)
{
    rightMouseDown(event);
    return std::make_unique<RightDrag>(*this);
}

void GrabTool::rightMouseDown(const CanvasPointerEvent&) {}

void GrabTool::rightMouseDragged(const CanvasPointerEvent&) {}

void GrabTool::rightMouseUp(const CanvasPointerEvent&) {}

} // namespace zevrin
