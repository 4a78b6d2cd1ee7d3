#include "Overlay/MagnifierTool.h"

#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"

namespace zevrin {

namespace {

class LensDrag final : public CanvasDrag
{
public:
    explicit LensDrag(MagnifierTool& tool) : tool_(tool) {}
    void drag(const CanvasPointerEvent& event) override { tool_.lensMoved(event.location); }
    void finish() override {}

private:
    MagnifierTool& tool_;
};

} // namespace

std::unique_ptr<CanvasDrag> MagnifierTool::press(const CanvasPointerEvent& event)
{
    lensMoved(event.location);
    refreshLens();
    return std::make_unique<LensDrag>(*this);
}

void MagnifierTool::hover(const CanvasPointerEvent& event)
{
    lensMoved(event.location);
    if (!lensImage_ && !lensHidden_)
        refreshLens();
}

Qt::CursorShape MagnifierTool::cursor(Point) const
{
    return Qt::BlankCursor;
}

void MagnifierTool::toolChanged()
{
    if (overlay().tool() == Tool::magnifier)
        return;
    lensImage_.reset();
    lensPoint_.reset();
}

void MagnifierTool::lensMoved(std::optional<Point> point)
{
    const double r = overlay().state().lensRadius;
    auto redrawArea = [r](Point p) {
        return Rect(p.x - r, p.y - r, 2 * r, 2 * r).insetBy(-14, -14);
    };
    if (lensPoint_)
        canvas().markDirty(redrawArea(*lensPoint_));
    lensPoint_ = point;
    if (lensPoint_)
        canvas().markDirty(redrawArea(*lensPoint_));
}

void MagnifierTool::draw(QPainter& painter, DrawingContext&, const Rect&) const
{
    drawLens(painter);
}

void MagnifierTool::refreshLens() {}

void MagnifierTool::drawLens(QPainter&) const {}

} // namespace zevrin
