/*
 * Supplies the shape rules for a bubble of any scale: aspect, box and corner radius, all without
 * rounding, plus the conversion between shapes and their stored numbers.
 */
#include "Core/Recording/CamShape.h"

#include <algorithm>

namespace zevrin {

namespace {

constexpr double wideAspect = 16.0 / 9.0;
constexpr double tallAspect = 0.75;

// The rectangular shapes share the live bubble's 16-point corner at its 180-point size.
double rectangleRadius(double w, double h)
{
    // Grows in proportion to the longer side, so a 360-point bubble gets a radius of 32.
    return std::max(w, h) * 16 / 180;
}

} // namespace

int rawValue(CamShape shape)
{
    return static_cast<int>(shape);
}

std::optional<CamShape> camShapeFromRawValue(int raw)
{
    // Negative numbers must be refused before the cast to an unsigned index. The number is used as
    // a position, so allCamShapes has to keep the order of the enum's values.
    if (raw < 0 || raw >= static_cast<int>(allCamShapes.size()))
        return std::nullopt;
    return allCamShapes[static_cast<std::size_t>(raw)];
}

double aspect(CamShape shape)
{
    switch (shape) {
    case CamShape::circle:
    case CamShape::rounded:
        return 1;
    case CamShape::wide:
        return wideAspect;
    case CamShape::tall:
        return tallAspect;
    }
    return 1;
}

Size box(CamShape shape, double s)
{
    switch (shape) {
    case CamShape::circle:
    case CamShape::rounded:
        return {s, s};
    case CamShape::wide:
        return {s, s / wideAspect};
    case CamShape::tall:
        return {tallAspect * s, s};
    }
    return {s, s};
}

double radius(CamShape shape, double w, double h)
{
    switch (shape) {
    case CamShape::circle:
        return 0.5 * std::min(w, h);
    case CamShape::rounded:
        return 0.18 * std::min(w, h);
    case CamShape::wide:
    case CamShape::tall:
        return rectangleRadius(w, h);
    }
    return 0;
}

} // namespace zevrin
