// Selection on the canvas. Only holding and dropping a selection exists so far; selection
// editing (marquee, move, resize, recolour, delete and their undo) fills in the rest.

#include "Overlay/InkCanvasView.h"

#include "Overlay/OverlayManager.h"

namespace zevrin {

void InkCanvasView::clearSelection()
{
    if (!hasSelection())
        return;
    selStrokes_.clear();
    selTexts_.clear();
    markAllDirty();
}

void InkCanvasView::select(std::vector<InkStrokePtr> selectedStrokes,
                           std::vector<TextItemPtr> selectedTexts)
{
    selStrokes_ = std::move(selectedStrokes);
    selTexts_ = std::move(selectedTexts);
    markAllDirty();
}

void InkCanvasView::recolorSelection(const RGBA&) {}

void InkCanvasView::resizeSelection(double) {}

void InkCanvasView::deleteSelection() {}

void InkCanvasView::selectMouseDown(const PointerEvent&) {}

void InkCanvasView::selectMouseDragged(const PointerEvent&) {}

void InkCanvasView::selectMouseUp(const PointerEvent&)
{
    selectDrag_.reset();
}

Qt::CursorShape InkCanvasView::selectCursor(Point) const
{
    return Qt::ArrowCursor;
}

void InkCanvasView::drawSelection(DrawingContext&) const {}

} // namespace zevrin
