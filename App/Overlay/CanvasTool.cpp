/*
 * Supplies the behaviour that drags and tools get when they override nothing: a release commits
 * through finish(), the cursor is a cross, and hovering, drawing and tool changes have no effect.
 */
#include "Overlay/CanvasTool.h"

#include <QWidget>

namespace zevrin {

void CanvasDrag::release(const CanvasPointerEvent&)
{
    finish();
}

void CanvasDrag::draw(DrawingContext&) const {}

InkStrokePtr CanvasDrag::stroke() const
{
    return nullptr;
}

WeakToolContext::WeakToolContext(ToolContext& context) : Guarded(&context, &context.widget()) {}

void CanvasTool::hover(const CanvasPointerEvent&) {}

Qt::CursorShape CanvasTool::cursor(Point) const
{
    return Qt::CrossCursor;
}

std::optional<BrushRing::Look> CanvasTool::ringLook() const
{
    return std::nullopt;
}

void CanvasTool::draw(QPainter&, DrawingContext&, const Rect&) const {}

void CanvasTool::toolChanged() {}

} // namespace zevrin
