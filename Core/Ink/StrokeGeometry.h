#pragma once
// The curves that ink is drawn along. Freehand strokes are drawn as quadratic curves through
// the midpoints of their samples with the samples as control points: corners come out round,
// the ends stay exact, and no sample jitter shows as a kink.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/Path.h"
#include "Core/Ink/InkStroke.h"

#include <cstddef>
#include <vector>

namespace zevrin::StrokeGeometry {

// One piece of a pressure stroke: a quadratic curve drawn at one width.
struct Segment
{
    Point start;
    Point control;
    Point end;
    double pressure = 0;

    friend bool operator==(const Segment&, const Segment&) = default;
};

// Drawn width for a pressure: a quarter of the base width at no pressure, the base width at
// 0.5 and 1.75 times it at full pressure (pressure above 1 counts as 1).
double width(double pressure, double base);

// The midpoint curve through the points. One point gives a zero-length line (the renderer
// paints such a stroke as a dot of its own); two points a straight line.
Path smoothPath(const std::vector<Point>& points);

// The same curve cut into one segment per pair of neighbouring points, each with the mean
// pressure of its pair; the last segment runs all the way to the last point.
std::vector<Segment> segments(const std::vector<InkPoint>& points);

namespace detail {

// The midpoint curve written once for any point source, so the renderer can build it straight
// from a stroke's samples without copying their locations first. `at(i)` gives the i-th of
// `count` points.
template <typename PointAt> void addSmoothPath(Path& path, std::size_t count, PointAt at)
{
    if (count == 0)
        return;
    path.moveTo(at(0));
    if (count == 1) {
        path.lineTo(at(0));
        return;
    }
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const Point p = at(i);
        path.quadCurveTo(p, (p + at(i + 1)) * 0.5);
    }
    path.lineTo(at(count - 1));
}

} // namespace detail

} // namespace zevrin::StrokeGeometry
