/*
 * Cuts a stroke by testing samples instead of intersecting the circle with the line. A cheap
 * bounds check comes first, then the points are densified, samples under the circle are dropped,
 * and each unbroken run of survivors becomes a new stroke.
 */
#include "Core/Ink/Eraser.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zevrin::Eraser {

std::vector<InkPoint> resample(const std::vector<InkPoint>& points, double step)
{
    if (points.size() < 2 || !(step > 0) || !std::isfinite(step))
        return points;
    std::vector<InkPoint> out;
    out.reserve(points.size());
    out.push_back(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        const InkPoint& a = points[i - 1];
        const InkPoint& b = points[i];
        // A gap that is not a finite distance, or absurdly long, is not divided; keep its ends.
        const double parts = std::floor(distance(a.location, b.location) / step);
        // Rounding down and then dividing by one more keeps the spacing within the step: a gap of
        // 10 with step 4 gives k = 2, so points go in at 1/3 and 2/3, about 3.33 apart.
        if (std::isfinite(parts) && parts > 0 && parts <= maxPointsPerGap) {
            const auto k = static_cast<std::size_t>(parts);
            const Point delta = b.location - a.location;
            const double pressureDelta = b.pressure - a.pressure;
            for (std::size_t j = 1; j <= k; ++j) {
                const double t = static_cast<double>(j) / static_cast<double>(k + 1);
                out.emplace_back(a.location + delta * t, a.pressure + t * pressureDelta);
            }
        }
        out.push_back(b);
    }
    return out;
}

std::optional<std::vector<std::shared_ptr<InkStroke>>> erase(const InkStroke& stroke, Point center,
                                                             double radius)
{
    if (stroke.points().empty() ||
        !stroke.renderBounds().insetBy(-radius, -radius).contains(center))
        return std::nullopt;

    // Erase wherever painted ink lies under the circle, not only the centre line.
    const double reach = radius + stroke.maxDrawWidth() * 0.5;
    const double reachSquared = reach * reach;
    // Half the reach puts samples inside a circle that crosses the middle of a long segment;
    // radius 10 on a plain stroke of width 4 gives reach 12 and step 6. The minimum of 1 limits
    // the sample count when the reach is tiny.
    const std::vector<InkPoint> samples = resample(stroke.points(), std::max(reach * 0.5, 1.0));

    std::vector<std::vector<InkPoint>> runs;
    std::vector<InkPoint> run;
    bool touched = false;
    for (const InkPoint& p : samples) {
        const double dx = p.location.x - center.x;
        const double dy = p.location.y - center.y;
        if (dx * dx + dy * dy <= reachSquared) {
            touched = true;
            // Consecutive erased samples close a run only once, so no piece is empty, though one
            // may hold a single point.
            if (!run.empty())
                runs.push_back(std::exchange(run, {}));
        } else {
            run.push_back(p);
        }
    }
    if (!touched)
        return std::nullopt;
    if (!run.empty())
        runs.push_back(std::move(run));

    std::vector<std::shared_ptr<InkStroke>> pieces;
    pieces.reserve(runs.size());
    for (std::vector<InkPoint>& r : runs)
        pieces.push_back(std::make_shared<InkStroke>(stroke, std::move(r)));
    return pieces;
}

} // namespace zevrin::Eraser
