#include "Overlay/SelectTool.h"

#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"

namespace zevrin {

namespace {

// Moves and lifts of the button while selecting go to the selection's editing.
class SelectDrag final : public CanvasDrag
{
public:
    explicit SelectDrag(SelectTool& tool) : tool_(tool) {}
    void drag(const CanvasPointerEvent& event) override { tool_.mouseDragged(event); }
    void release(const CanvasPointerEvent& event) override
    {
        finished_ = true;
        tool_.mouseUp(event);
    }
    void finish() override { finished_ = true; }

private:
    SelectTool& tool_;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<CanvasDrag> SelectTool::press(const CanvasPointerEvent& event)
{
    mouseDown(event);
    return std::make_unique<SelectDrag>(*this);
}

void SelectTool::toolChanged()
{
    if (overlay().tool() != Tool::select)
        clearSelection();
}

void SelectTool::clearSelection()
{
    if (!hasSelection())
        return;
    strokes_.clear();
    texts_.clear();
    canvas().markAllDirty();
}

void SelectTool::select(std::vector<InkStrokePtr> strokes, std::vector<TextItemPtr> texts)
{
    strokes_ = std::move(strokes);
    texts_ = std::move(texts);
    canvas().markAllDirty();
}

void SelectTool::draw(QPainter&, DrawingContext& context, const Rect&) const
{
    drawSelection(context);
}

void SelectTool::recolorSelection(const RGBA&) {}

void SelectTool::resizeSelection(double) {}

void SelectTool::deleteSelection() {}

void SelectTool::mouseDown(const CanvasPointerEvent&) {}

void SelectTool::mouseDragged(const CanvasPointerEvent&) {}

void SelectTool::mouseUp(const CanvasPointerEvent&) {}

Qt::CursorShape SelectTool::cursor(Point) const
{
    return Qt::ArrowCursor;
}

void SelectTool::drawSelection(DrawingContext&) const {}

} // namespace zevrin
