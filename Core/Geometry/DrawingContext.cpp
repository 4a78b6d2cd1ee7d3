/*
 * Each convenience builds a temporary path, appends it to the context's current path and then
 * fills or strokes, so a path already pending is drawn along with it.
 */
#include "Core/Geometry/DrawingContext.h"

namespace zevrin {

void DrawingContext::fillRect(const Rect& r)
{
    Path p;
    p.addRect(r);
    addPath(p);
    fillPath();
}

void DrawingContext::fillEllipse(const Rect& r)
{
    Path p;
    p.addEllipse(r);
    addPath(p);
    fillPath();
}

void DrawingContext::strokeEllipse(const Rect& r)
{
    Path p;
    p.addEllipse(r);
    addPath(p);
    strokePath();
}

void DrawingContext::strokeLine(Point from, Point to)
{
    Path p;
    p.moveTo(from);
    p.lineTo(to);
    addPath(p);
    strokePath();
}

} // namespace zevrin
