/*
 * Supports picking and reshaping items. A box from resize can be given to map together with the
 * old box, and the resulting transform applied to a stroke's points. The stroke tests reject by
 * bounding box before they walk the samples.
 */
#include "Core/Ink/Selection.h"

#include "Core/Ink/InkStroke.h"

#include <algorithm>

namespace zevrin {

namespace Geometry {

double distance(Point point, Point segmentStart, Point segmentEnd)
{
    const Point d = segmentEnd - segmentStart;
    const double lengthSquared = d.x * d.x + d.y * d.y;
    double u = 0;
    if (lengthSquared > 0) {
        const Point rel = point - segmentStart;
        // Clamping keeps the nearest point on the segment: for (0,0) to (10,0) and the point
        // (12,3), u is 1.2, cut to 1, so the distance is measured to the end (10,0).
        u = std::clamp((rel.x * d.x + rel.y * d.y) / lengthSquared, 0.0, 1.0);
    }
    return zevrin::distance(point, segmentStart + d * u);
}

AffineTransform map(const Rect& source, const Rect& target)
{
    if (source.isNull() || target.isNull())
        return AffineTransform::identity();
    const double sx = source.width() > 0.5 ? target.width() / source.width() : 1;
    const double sy = source.height() > 0.5 ? target.height() / source.height() : 1;
    // The offset makes the minimum corners meet after scaling: x from 10 to 30 mapped onto 50 to
    // 90 gives scale 2 and offset 30.
    return {sx, 0, 0, sy, target.minX() - source.minX() * sx, target.minY() - source.minY() * sy};
}

Rect resize(const Rect& rect, int handle, Point pointer, bool keepAspect)
{
    constexpr double minGap = 4;
    const double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    double left = x0, top = y0, right = x1, bottom = y1;
    const bool movesLeft = handle == 0 || handle == 6 || handle == 7;
    const bool movesTop = handle == 0 || handle == 1 || handle == 2;
    const bool movesRight = handle == 2 || handle == 3 || handle == 4;
    const bool movesBottom = handle == 4 || handle == 5 || handle == 6;
    // Each limit uses the original opposite edge, so the box cannot flip: a left edge dragged
    // beyond a right edge at 100 stops at 96.
    if (movesLeft)
        left = std::min(pointer.x, x1 - minGap);
    if (movesTop)
        top = std::min(pointer.y, y1 - minGap);
    if (movesRight)
        right = std::max(pointer.x, x0 + minGap);
    if (movesBottom)
        bottom = std::max(pointer.y, y0 + minGap);
    const Rect free(left, top, right - left, bottom - top);

    const bool corner = handle == 0 || handle == 2 || handle == 4 || handle == 6;
    const double width = x1 - x0, height = y1 - y0;
    if (!keepAspect || !corner || !(width > 0) || !(height > 0))
        return free;
    // The larger ratio wins, so neither side ends up smaller than in the free box and the 4-point
    // minimum holds. A 100 by 50 box dragged to 150 by 60 scales by 1.5 to 150 by 75.
    const double s = std::max(free.width() / width, free.height() / height);
    const double newWidth = width * s, newHeight = height * s;
    // Anchored at the corner opposite the handle.
    const double newLeft = movesLeft ? x1 - newWidth : x0;
    const double newTop = movesTop ? y1 - newHeight : y0;
    return Rect(newLeft, newTop, newWidth, newHeight);
}

} // namespace Geometry

bool InkStroke::hit(Point point, double tolerance) const
{
    if (pointBounds_.isNull())
        return false;
    const double reach = tolerance + maxDrawWidth() * 0.5;
    if (!pointBounds_.insetBy(-reach, -reach).contains(point))
        return false;
    // A single dot has no segment, so the loop below would never test it.
    if (points_.size() == 1)
        return distance(point, points_.front().location) <= reach;
    for (std::size_t i = 1; i < points_.size(); ++i)
        if (Geometry::distance(point, points_[i - 1].location, points_[i].location) <= reach)
            return true;
    return false;
}

bool InkStroke::caught(const Rect& marquee) const
{
    // A straight horizontal or vertical stroke has bounds without area; growing them by 1 gives
    // the intersection test something to meet. The samples still decide.
    if (!marquee.intersects(pointBounds_.insetBy(-1, -1)))
        return false;
    return std::any_of(points_.begin(), points_.end(),
                       [&](const InkPoint& p) { return marquee.contains(p.location); });
}

void InkStroke::transform(const AffineTransform& t)
{
    std::vector<InkPoint> moved = points_;
    for (InkPoint& p : moved)
        p.location = t.apply(p.location);
    // Going through setPoints recomputes the bounds, which later hit tests depend on.
    setPoints(std::move(moved));
}

} // namespace zevrin
