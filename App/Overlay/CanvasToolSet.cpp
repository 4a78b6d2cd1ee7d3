/*
 * Builds a canvas's tools on one shared ToolContext and maps each Tool value to the object serving
 * it. forTool() picks the current tool, while all() lists the tools for work that concerns them
 * together.
 */
#include "Overlay/CanvasToolSet.h"

namespace zevrin {

CanvasToolSet::CanvasToolSet(ToolContext& canvas)
    : pen(canvas), highlighter(canvas), shape(canvas), eraser(canvas, EraserTool::Mode::area),
      strokeEraser(canvas, EraserTool::Mode::stroke), text(canvas), step(canvas), spotlight(canvas),
      magnifier(canvas), select(canvas), laser(canvas), textGrab(canvas), rightGrab(canvas)
{
}

CanvasTool& CanvasToolSet::forTool(Tool tool)
{
    switch (tool) {
    case Tool::pen:
        return pen;
    case Tool::highlighter:
        return highlighter;
    // The four shapes resolve to the same object, so switching between them keeps that object's
    // state.
    case Tool::line:
    case Tool::arrow:
    case Tool::rectangle:
    case Tool::ellipse:
        return shape;
    case Tool::eraser:
        return eraser;
    case Tool::strokeEraser:
        return strokeEraser;
    case Tool::text:
        return text;
    case Tool::step:
        return step;
    case Tool::spotlight:
        return spotlight;
    case Tool::magnifier:
        return magnifier;
    case Tool::select:
        return select;
    case Tool::laser:
        return laser;
    case Tool::textGrab:
        return textGrab;
    }
    // Reached only by a value that matches no case; the reference must refer to something, so the
    // pen stands in.
    return pen;
}

std::array<CanvasTool*, 12> CanvasToolSet::all()
{
    // rightGrab is left out because no Tool value selects it. Keep this order equal to the const
    // overload's.
    return {&pen,  &highlighter, &shape,     &eraser, &strokeEraser, &text,
            &step, &spotlight,   &magnifier, &select, &laser,        &textGrab};
}

std::array<const CanvasTool*, 12> CanvasToolSet::all() const
{
    return {&pen,  &highlighter, &shape,     &eraser, &strokeEraser, &text,
            &step, &spotlight,   &magnifier, &select, &laser,        &textGrab};
}

} // namespace zevrin
