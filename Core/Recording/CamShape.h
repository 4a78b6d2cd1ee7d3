#pragma once
// The four shapes of the webcam bubble, with the same raw numbers as the live bubble's shape
// setting. A size s is always the bubble's longer side.

#include "Core/Geometry/Geometry.h"

#include <array>
#include <optional>

namespace zevrin {

enum class CamShape { circle = 0, rounded = 1, wide = 2, tall = 3 };

// In the order of the editor's shape row.
inline constexpr std::array<CamShape, 4> allCamShapes = {CamShape::circle, CamShape::rounded,
                                                         CamShape::wide, CamShape::tall};

int rawValue(CamShape shape);
std::optional<CamShape> camShapeFromRawValue(int raw);

// Width divided by height.
double aspect(CamShape shape);
// The bubble's width and height for the longer side s.
Size box(CamShape shape, double s);
// Corner radius of a w x h bubble.
double radius(CamShape shape, double w, double h);

} // namespace zevrin
