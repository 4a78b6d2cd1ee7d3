/*
 * Builds outlines as plain point lists and decides when a freehand stroke should become one. The
 * rest measurement looks only at timing and movement; recognition tries a line first, then
 * compares a box with an ellipse on their average error. A recognised box or ellipse is built by
 * the same outline function that serves the drawing tools.
 */
#include "Core/Ink/Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zevrin {

namespace Shapes {

namespace {

constexpr int ellipseSteps = 96;
// The wings spread 28 degrees either side of the shaft.
constexpr double cosWing = 0.882947592858927;
constexpr double sinWing = 0.4694715627858908;

std::vector<Point> ellipse(Point a, Point b)
{
    const Point centre = (a + b) * 0.5;
    const double rx = std::abs(b.x - a.x) / 2;
    const double ry = std::abs(b.y - a.y) / 2;
    std::vector<Point> out;
    out.reserve(ellipseSteps + 1);
    // The inclusive end repeats the starting angle, which closes the curve; steps are 3.75
    // degrees.
    for (int i = 0; i <= ellipseSteps; ++i) {
        const double theta = i * 2 * std::numbers::pi / ellipseSteps;
        out.push_back({centre.x + rx * std::cos(theta), centre.y + ry * std::sin(theta)});
    }
    return out;
}

std::vector<Point> arrow(Point a, Point b, double size)
{
    const double length = distance(a, b);
    // A drag this short gives no dependable direction, and zero length would divide by zero below.
    // The negated test also catches NaN.
    if (!(length >= 1))
        return {a, b};
    const Point u = (a - b) * (1 / length);
    // Size 3 gives the minimum head of 16 and size 10 gives 40, but a shaft of length 50 limits
    // either to at most 25.
    const double head = std::min(std::max(size * 4, 16.0), length / 2);
    const Point wing1 =
        b + Point{u.x * cosWing + u.y * sinWing, u.y * cosWing - u.x * sinWing} * head;
    const Point wing2 =
        b + Point{u.x * cosWing - u.y * sinWing, u.y * cosWing + u.x * sinWing} * head;
    // Returning to the tip between the wings lets one continuous polyline draw the whole arrow.
    return {a, b, wing1, b, wing2};
}

} // namespace

std::vector<Point> points(Tool tool, Point from, Point to, double size)
{
    switch (tool) {
    case Tool::rectangle:
        return {from, {to.x, from.y}, to, {from.x, to.y}, from};
    case Tool::ellipse:
        return ellipse(from, to);
    case Tool::arrow:
        return arrow(from, to, size);
    default:
        return {from, to};
    }
}

Point constrain(Tool tool, Point from, Point to)
{
    const Point d = to - from;
    if (tool == Tool::line || tool == Tool::arrow) {
        const double eighth = std::numbers::pi / 4;
        // A drag of (10, 3) points at about 16.7 degrees, which rounds to k = 0, so it becomes
        // horizontal with its length of about 10.44 kept.
        const double k = std::round(std::atan2(d.y, d.x) / eighth);
        const double length = std::hypot(d.x, d.y);
        return from + Point{std::cos(k * eighth), std::sin(k * eighth)} * length;
    }
    // The longer side sets the square and the signs keep its quadrant: (-30, 10) becomes (-30,
    // 30).
    const double s = std::max(std::abs(d.x), std::abs(d.y));
    return from + Point{d.x < 0 ? -s : s, d.y < 0 ? -s : s};
}

} // namespace Shapes

namespace SmartShapes {

double restDuration(const std::vector<Sample>& samples, double upAt, double lift, double radius)
{
    // The anchor is the last sample from before the lift allowance.
    std::size_t anchor = samples.size();
    for (std::size_t i = samples.size(); i-- > 0;) {
        if (samples[i].t <= upAt - lift) {
            anchor = i;
            break;
        }
    }
    if (anchor == samples.size())
        return 0;
    const Point rest = samples[anchor].pt;
    // A pen that moved off during the allowance was not resting, it was still drawing.
    constexpr double lifting = 15;
    for (std::size_t i = anchor + 1; i < samples.size(); ++i)
        if (distance(samples[i].pt, rest) > lifting)
            return 0;
    double earliest = samples[anchor].t;
    // Stops at the first sample outside the radius, so an earlier visit to the same place does not
    // count. The result runs up to the release and therefore includes the lift allowance.
    for (std::size_t i = anchor; i-- > 0;) {
        if (distance(samples[i].pt, rest) > radius)
            break;
        earliest = samples[i].t;
    }
    return upAt - earliest;
}

std::optional<std::vector<Point>> recognize(const std::vector<Point>& points, double size)
{
    const std::size_t n = points.size();
    if (n < 5)
        return std::nullopt;
    double pathLength = 0;
    for (std::size_t i = 1; i < n; ++i)
        pathLength += distance(points[i - 1], points[i]);
    if (!(pathLength >= 40))
        return std::nullopt;

    const Point a = points.front(), b = points.back();
    const double chord = distance(a, b);
    // A nearly straight path has a chord close to its length. The cross product divided by the
    // chord is a point's distance from the line through both ends; the chord exceeds 32 here, so
    // the divisor is not zero. The allowed deviation is 8 for a chord of 100 and 14 for 200.
    if (chord > 0.8 * pathLength) {
        double deviation = 0;
        for (const Point& p : points)
            deviation = std::max(
                deviation, std::abs((p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y)) / chord);
        if (deviation < std::max(0.07 * chord, 8.0))
            return std::vector<Point>{a, b};
    }

    double minX = a.x, maxX = a.x, minY = a.y, maxY = a.y;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double w = maxX - minX, h = maxY - minY;
    // Only a closed figure of some size can be a box or a circle.
    if (!(w >= 20 && h >= 20 && chord <= 0.3 * std::max(w, h)))
        return std::nullopt;

    // Both sides are at least 20 from here on, so the divisions by half sides are well defined.
    const Point centre{(minX + maxX) / 2, (minY + maxY) / 2};
    const double halfSide = std::min(w, h) / 2;
    double ellipseError = 0, boxError = 0;
    for (const Point& p : points) {
        // Both errors are relative to the figure's size, so one tolerance fits large and small
        // drawings. A point on the ellipse has normalised radius 1 and adds 0, while a box corner
        // has about 1.41 and adds 0.41. The box error is the distance to the nearest edge as a
        // share of half the shorter side.
        ellipseError +=
            std::abs(1 - std::hypot((p.x - centre.x) / (w / 2), (p.y - centre.y) / (h / 2)));
        boxError += std::min({std::abs(p.x - minX), std::abs(p.x - maxX), std::abs(p.y - minY),
                              std::abs(p.y - maxY)}) /
                    halfSide;
    }
    ellipseError /= static_cast<double>(n);
    boxError /= static_cast<double>(n);

    constexpr double tolerance = 0.14;
    Tool shape;
    // The smaller error picks the candidate, with a tie going to the ellipse, and that candidate
    // must still be within tolerance.
    if (ellipseError > boxError) {
        if (boxError > tolerance)
            return std::nullopt;
        shape = Tool::rectangle;
    } else {
        if (ellipseError > tolerance)
            return std::nullopt;
        shape = Tool::ellipse;
    }
    // The clean shape fills the stroke's bounding box and starts at a fixed place, wherever the
    // pen began.
    return Shapes::points(shape, {minX, minY}, {maxX, maxY}, size);
}

} // namespace SmartShapes

} // namespace zevrin
