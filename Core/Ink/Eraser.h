#pragma once
// The area eraser: cuts away the parts of a stroke that lie under a circle.

#include "Core/Geometry/Geometry.h"
#include "Core/Ink/InkStroke.h"

#include <memory>
#include <optional>
#include <vector>

namespace zevrin::Eraser {

// Nothing when the circle does not touch the stroke's ink; otherwise the pieces that remain,
// in drawing order, as new strokes in the stroke's look (an empty list when nothing remains).
// The stroke itself is never changed: the caller replaces it by the pieces.
std::optional<std::vector<std::shared_ptr<InkStroke>>> erase(const InkStroke& stroke, Point center,
                                                             double radius);

// The points with points inserted so that no two neighbours are more than `step` apart; every
// input point is kept, and inserted points divide each gap evenly, pressure interpolated.
// Without a positive, finite step the points come back unchanged.
std::vector<InkPoint> resample(const std::vector<InkPoint>& points, double step);

// A gap that would need more inserted points than this is left undivided. Real ink never comes
// near it (a gap across several displays needs thousands); a damaged or hand-made drawing file
// with points 1e9 apart would otherwise make one erase allocate gigabytes.
inline constexpr double maxPointsPerGap = 1'000'000;

} // namespace zevrin::Eraser
