/*
 * Turns sampled points into drawable curves and pen pressure into line width, keeping no state
 * between calls.
 */
#include "Core/Ink/StrokeGeometry.h"

#include <algorithm>

namespace zevrin::StrokeGeometry {

double width(double pressure, double base)
{
    if (pressure <= 0)
        return 0.25 * base;
    return (0.25 + 1.5 * std::min(pressure, 1.0)) * base;
}

Path smoothPath(const std::vector<Point>& points)
{
    Path path;
    path.reserve(std::max<std::size_t>(points.size(), 2));
    detail::addSmoothPath(path, points.size(), [&](std::size_t i) { return points[i]; });
    return path;
}

std::vector<Segment> segments(const std::vector<InkPoint>& points)
{
    std::vector<Segment> out;
    const std::size_t n = points.size();
    if (n < 2)
        return out;
    out.reserve(n - 1);
    auto mid = [&](std::size_t i, std::size_t j) {
        return (points[i].location + points[j].location) * 0.5;
    };
    // With the start point as its own control, this piece is straight; for two points it is the
    // whole stroke.
    out.push_back({points[0].location, points[0].location, n == 2 ? points[1].location : mid(0, 1),
                   (points[0].pressure + points[1].pressure) / 2});
    // With four points k takes 1 and 2: the two pieces meet at mid(1, 2), and the second ends
    // exactly on points[3].
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const bool last = k == n - 2;
        out.push_back({mid(k - 1, k), points[k].location,
                       last ? points[k + 1].location : mid(k, k + 1),
                       (points[k].pressure + points[k + 1].pressure) / 2});
    }
    return out;
}

} // namespace zevrin::StrokeGeometry
