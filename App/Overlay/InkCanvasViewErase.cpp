// Erasing and the right mouse button. The stroke-list swap that undoes an erase exists; the
// erasers themselves, the right-button grab and the smart-highlighter hand-off fill in the
// rest.

#include "Overlay/InkCanvasView.h"

#include "Overlay/OverlayManager.h"

#include <algorithm>

namespace zevrin {

void InkCanvasView::replaceStrokes(std::vector<InkStrokePtr> with,
                                   const std::vector<InkStrokePtr>& other)
{
    clearSelection();
    auto involved = [&](const InkStrokePtr& s) {
        return std::find(with.begin(), with.end(), s) != with.end() ||
               std::find(other.begin(), other.end(), s) != other.end();
    };
    // Strokes the recorded change did not involve (drawn after it, or fading) stay on top.
    std::vector<InkStrokePtr> kept;
    for (const InkStrokePtr& s : strokes) {
        if (!involved(s))
            kept.push_back(s);
    }
    strokes = std::move(with);
    strokes.insert(strokes.end(), kept.begin(), kept.end());
    markAllDirty();
}

void InkCanvasView::erase(Point) {}

void InkCanvasView::strokeErase(Point) {}

void InkCanvasView::recordErase(std::vector<InkStrokePtr>) {}

void InkCanvasView::smartHighlight(const InkStrokePtr& stroke,
                                   const std::vector<SmartHighlight::Line>&)
{
    // Until highlights are straightened, a sweep over text stays as drawn.
    handOver(stroke);
}

void InkCanvasView::rightMouseDown(const PointerEvent&) {}

void InkCanvasView::rightMouseDragged(const PointerEvent&) {}

void InkCanvasView::rightMouseUp(const PointerEvent&) {}

} // namespace zevrin
