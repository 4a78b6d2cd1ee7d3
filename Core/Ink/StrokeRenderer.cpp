#include "Core/Ink/StrokeRenderer.h"

#include "Core/Ink/StrokeGeometry.h"

#include <algorithm>

namespace zevrin::StrokeRenderer {

namespace {

LineCap capFor(const InkStroke& stroke)
{
    if (stroke.flatEnds)
        return LineCap::butt;
    return stroke.kind == StrokeKind::highlighter ? LineCap::square : LineCap::round;
}

// Shape outlines keep sharp straight sides; the round cap and join soften only their corners.
void drawPolyline(const InkStroke& stroke, DrawingContext& context)
{
    const std::vector<InkPoint>& points = stroke.points();
    context.setLineWidth(stroke.width);
    context.setLineCap(LineCap::round);
    Path path;
    path.reserve(std::max<std::size_t>(points.size(), 2));
    path.moveTo(points.front().location);
    if (points.size() == 1)
        path.lineTo(points.front().location);
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i].location);
    context.addPath(path);
    context.strokePath();
}

// Each piece is stroked alone at its own width; neighbours overlap only in their round caps,
// which hides the steps between widths.
void drawPressureSegments(const InkStroke& stroke, DrawingContext& context)
{
    for (const StrokeGeometry::Segment& segment : StrokeGeometry::segments(stroke.points())) {
        context.setLineWidth(StrokeGeometry::width(segment.pressure, stroke.width));
        Path path;
        path.reserve(2);
        path.moveTo(segment.start);
        path.quadCurveTo(segment.control, segment.end);
        context.addPath(path);
        context.strokePath();
    }
}

void drawSmooth(const InkStroke& stroke, DrawingContext& context)
{
    const std::vector<InkPoint>& points = stroke.points();
    context.setLineWidth(stroke.width);
    Path path;
    path.reserve(std::max<std::size_t>(points.size(), 2));
    StrokeGeometry::detail::addSmoothPath(path, points.size(),
                                          [&](std::size_t i) { return points[i].location; });
    context.addPath(path);
    context.strokePath();
}

} // namespace

void draw(const InkStroke& stroke, DrawingContext& context)
{
    if (stroke.points().empty())
        return;
    context.saveGState();
    context.setLineJoin(LineJoin::round);
    context.setLineCap(capFor(stroke));
    context.setStrokeColor(stroke.color);
    if (stroke.isPolyline)
        drawPolyline(stroke, context);
    else if (stroke.usesPressure() && stroke.points().size() >= 2 && stroke.kind == StrokeKind::pen)
        drawPressureSegments(stroke, context);
    else
        drawSmooth(stroke, context);
    context.restoreGState();
}

} // namespace zevrin::StrokeRenderer
