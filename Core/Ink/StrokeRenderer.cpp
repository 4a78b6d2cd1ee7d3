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

// A tap leaves a stroke whose points all lie on one spot. A line of no length is no shape to
// a painter that drops empty segments, whatever its cap, so the dot is painted as what the
// round pen tip makes there: a disc as wide as the stroke, for every kind of stroke alike.
bool isDot(const std::vector<InkPoint>& points)
{
    const Point first = points.front().location;
    return std::all_of(points.begin() + 1, points.end(),
                       [first](const InkPoint& p) { return p.location == first; });
}

void drawDot(const InkStroke& stroke, DrawingContext& context)
{
    const Point at = stroke.points().front().location;
    const double r = stroke.width / 2;
    context.setFillColor(stroke.color);
    context.fillEllipse(Rect(at.x - r, at.y - r, stroke.width, stroke.width));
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
    if (isDot(stroke.points()))
        drawDot(stroke, context);
    else if (stroke.isPolyline)
        drawPolyline(stroke, context);
    else if (stroke.usesPressure() && stroke.points().size() >= 2 && stroke.kind == StrokeKind::pen)
        drawPressureSegments(stroke, context);
    else
        drawSmooth(stroke, context);
    context.restoreGState();
}

} // namespace zevrin::StrokeRenderer
