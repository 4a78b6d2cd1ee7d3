#pragma once
// Shape outlines for the line, arrow, rectangle and ellipse tools, the Shift constraint, and the
// smart shapes that turn a rough freehand line, box or circle into a clean one.

#include "Core/Geometry/Geometry.h"
#include "Core/Ink/Tool.h"

#include <optional>
#include <vector>

namespace zevrin {

namespace Shapes {

// The outline from the drag start to the current point for a stroke of width `size`: a closed
// five-point box, a 97-point ellipse filling the dragged box (starting at its right end and
// running towards larger y first), an arrow drawn tail, tip, wing, tip, wing, or, for the line
// and every other tool, the two points.
std::vector<Point> points(Tool tool, Point from, Point to, double size);

// The current point while Shift is held: lines and arrows keep their length and snap to the
// nearest multiple of 45 degrees; every other tool is kept square.
Point constrain(Tool tool, Point from, Point to);

} // namespace Shapes

namespace SmartShapes {

// How long the pen must rest before lifting for a stroke to be cleaned up, in seconds.
inline constexpr double restTime = 0.2;

// One movement sample of a stroke: time in seconds of system uptime and location.
struct Sample
{
    double t = 0;
    Point pt;
};

// How long the pen rested before it was lifted at `upAt`, in seconds; 0 when it did not rest.
// Samples are in time order. The last `lift` seconds before the release are ignored (lifting
// a pen moves it a little), and the rest is the time the pen stayed within `radius` of where
// it was at that moment.
double restDuration(const std::vector<Sample>& samples, double upAt, double lift, double radius);

// The points of a clean line, rectangle or ellipse that the stroke was meant to be, or nothing
// when it is none of them. Arrows are never recognised.
std::optional<std::vector<Point>> recognize(const std::vector<Point>& points, double size);

} // namespace SmartShapes

} // namespace zevrin
