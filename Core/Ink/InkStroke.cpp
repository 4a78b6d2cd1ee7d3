/*
 * Points enter a stroke in two ways: append filters and smooths live samples one at a time, while
 * setPoints takes a finished list verbatim. Both keep the cached point bounds in step with the
 * points, because drawing bounds, hit tests and the eraser rely on them.
 */
#include "Core/Ink/InkStroke.h"

#include <algorithm>
#include <utility>

namespace zevrin {

InkStroke::InkStroke(RGBA colorValue, double widthValue, StrokeKind kindValue,
                     bool usesPressureValue)
    : color(colorValue), width(widthValue), kind(kindValue), usesPressure_(usesPressureValue)
{
}

InkStroke::InkStroke(const InkStroke& style, std::vector<InkPoint> newPoints)
    : color(style.color), width(style.width), kind(style.kind), isPolyline(style.isPolyline),
      flatEnds(style.flatEnds), usesPressure_(style.usesPressure_)
{
    setPoints(std::move(newPoints));
}

bool InkStroke::append(const InkPoint& point, double minDistance)
{
    double pressure = std::clamp(point.pressure, 0.0, 1.0);
    if (!points_.empty()) {
        const InkPoint& last = points_.back();
        const double dx = point.location.x - last.location.x;
        const double dy = point.location.y - last.location.y;
        // Squares are compared to avoid a root. A sample exactly at the minimum distance is kept,
        // and a minimum of 0 lets duplicates in.
        if (minDistance * minDistance > dx * dx + dy * dy)
            return false;
        // The previous value is already smoothed, so older pressures fade gradually: after 0.5,
        // two samples at 1.0 are stored as 0.8 and 0.92.
        if (usesPressure_)
            pressure = 0.6 * pressure + 0.4 * last.pressure;
    }
    points_.emplace_back(point.location, pressure);
    extendBounds(point.location);
    return true;
}

void InkStroke::setPoints(std::vector<InkPoint> newPoints)
{
    points_ = std::move(newPoints);
    // Reset before the early return, so that clearing the points also clears the old bounds.
    pointBounds_ = Rect::null();
    if (points_.empty())
        return;
    // The same rectangle as the union of a zero-size rectangle per point, without rebuilding a
    // rectangle per point: the eraser sets the points of every piece it cuts.
    double x0 = points_.front().location.x, x1 = x0;
    double y0 = points_.front().location.y, y1 = y0;
    for (const InkPoint& p : points_) {
        x0 = std::min(x0, p.location.x);
        x1 = std::max(x1, p.location.x);
        y0 = std::min(y0, p.location.y);
        y1 = std::max(y1, p.location.y);
    }
    pointBounds_ = Rect(x0, y0, x1 - x0, y1 - y0);
}

void InkStroke::extendBounds(Point location)
{
    const Rect dot(location, Size{0, 0});
    pointBounds_ = pointBounds_.isNull() ? dot : pointBounds_.unionWith(dot);
}

double InkStroke::maxDrawWidth() const
{
    return usesPressure_ ? width * 1.75 : width;
}

Rect InkStroke::renderBounds() const
{
    if (pointBounds_.isNull())
        return Rect::null();
    // A pressure stroke of width 8 can draw 14 wide, so its bounds grow by 7 + 2 = 9 on each side.
    const double grow = maxDrawWidth() * 0.5 + 2;
    return pointBounds_.insetBy(-grow, -grow);
}

} // namespace zevrin
