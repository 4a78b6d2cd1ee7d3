#pragma once
// Geometry for finding, moving and resizing selected items. The stroke's own hit, marquee and
// transform operations live on InkStroke and are defined with these.

#include "Core/Geometry/Geometry.h"

namespace zevrin::Geometry {

// Distance from `point` to the nearest point of the segment from `segmentStart` to
// `segmentEnd` (a degenerate segment is its start point).
double distance(Point point, Point segmentStart, Point segmentEnd);

// The transform that maps `source` onto `target`. A source thinner than half a point in one
// direction is moved but not stretched that way, so a straight line keeps its thickness. A
// null rectangle on either side gives the identity: there is nothing to map.
AffineTransform map(const Rect& source, const Rect& target);

// The rectangle after dragging one of its eight handles, numbered clockwise from the top-left
// corner (0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left,
// 7 left) to `pointer`. Dragged edges follow the pointer but never come closer than 4 points to
// the opposite edge. With `keepAspect`, a corner handle scales the rectangle evenly, anchored at
// the opposite corner; edge handles ignore it. Another handle number leaves the rectangle as
// it is.
Rect resize(const Rect& rect, int handle, Point pointer, bool keepAspect);

} // namespace zevrin::Geometry
