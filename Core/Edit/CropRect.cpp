/*
 * Does the arithmetic of a crop stored as fractions of a picture: fitting it to an aspect ratio,
 * moving its edges, bringing it back inside the picture and turning it into pixels. Ratios count
 * pixels, so they are converted with the picture's width and height before they relate two
 * fractions. `shaped` and the ratio branch of `dragged` build a box and hand it to `clamped`,
 * which settles size and position. The methods are const and return new values, so a drag can be
 * recomputed from the crop it began with.
 */
#include "Core/Edit/CropRect.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr double wideRatio = 16.0 / 9.0;
constexpr double tallRatio = 0.5625;
constexpr double classicRatio = 4.0 / 3.0;
// How far a crop may stand from the picture's edges or minimum sides through rounding.
constexpr double cropTolerance = 1e-9;

// The smallest side as a fraction of a picture side; a side that is not above 0 gives 0.1.
double minFraction(int side)
{
    // A side of 640 gives 64 / 640 = 0.1; a side of 50 would give 1.28, which is cut to 1, so that
    // axis can only be kept whole.
    return side > 0 ? std::min(static_cast<double>(CropRect::minPixels) / side, 1.0) : 0.1;
}

// A pixel length or position of `fraction` of a side, rounded to an even number.
double evenPixels(double fraction, int side)
{
    // Halving before the rounding and doubling after it makes the result even: 0.5 of 1081 is
    // 540.5, its half 270.25 rounds to 270, and the answer is 540.
    return 2 * std::round(fraction * side / 2);
}

} // namespace

std::string_view rawValue(CropRect::Shape shape)
{
    switch (shape) {
    case CropRect::Shape::free:
        return "free";
    case CropRect::Shape::wide:
        return "wide";
    case CropRect::Shape::tall:
        return "tall";
    case CropRect::Shape::square:
        return "square";
    case CropRect::Shape::classic:
        return "classic";
    }
    return "free";
}

std::optional<CropRect::Shape> cropShapeFromRawValue(std::string_view text)
{
    // Searching through `rawValue` keeps one list of names for reading and writing; the match is
    // exact, capitals included.
    for (CropRect::Shape shape : CropRect::allShapes)
        if (rawValue(shape) == text)
            return shape;
    return std::nullopt;
}

std::string_view label(CropRect::Shape shape)
{
    switch (shape) {
    case CropRect::Shape::free:
        return "Free";
    case CropRect::Shape::wide:
        return "16:9";
    case CropRect::Shape::tall:
        return "9:16";
    case CropRect::Shape::square:
        return "1:1";
    case CropRect::Shape::classic:
        return "4:3";
    }
    return "Free";
}

std::optional<double> ratio(CropRect::Shape shape)
{
    switch (shape) {
    case CropRect::Shape::free:
        return std::nullopt;
    case CropRect::Shape::wide:
        return wideRatio;
    case CropRect::Shape::tall:
        return tallRatio;
    case CropRect::Shape::square:
        return 1.0;
    case CropRect::Shape::classic:
        return classicRatio;
    }
    return std::nullopt;
}

std::optional<Size> CropRect::minSize(std::optional<double> ratio, int width, int height)
{
    if (!ratio || !(*ratio > 0) || width <= 0 || height <= 0)
        return std::nullopt;
    const double r = *ratio;
    // s is the box's height in pixels. At 16:9 the height stays 64 and the width is 113.8; at 9:16
    // the height must be 64 / 0.5625 = 113.8 for the width to reach 64.
    const double s = std::max(minPixels / r, static_cast<double>(minPixels));
    return Size{std::min(r * s / width, 1.0), std::min(s / height, 1.0)};
}

CropRect CropRect::clamped(int width, int height) const
{
    CropRect c = *this;
    if (const auto m = minSize(ratio(shape), width, height)) {
        // One short side replaces both, since growing it alone would break the ratio. The
        // tolerance leaves a box alone that misses the minimum only through rounding.
        if (c.w < m->width - cropTolerance || c.h < m->height - cropTolerance) {
            // Keeps the centre in place; this reads the old sides, so it must come before they are
            // overwritten.
            c.x = c.x + c.w / 2 - m->width / 2;
            c.y = c.y + c.h / 2 - m->height / 2;
            c.w = m->width;
            c.h = m->height;
        }
    }
    // In this order a side or position that is not a number ends up whole or at 0.
    c.w = std::min(1.0, std::max(c.w, minFraction(width)));
    c.h = std::min(1.0, std::max(c.h, minFraction(height)));
    // The positions follow the sides because their upper limit is 1 minus the final side: x = 0.9
    // with w = 0.3 moves to 0.7.
    c.x = std::min(1 - c.w, std::max(c.x, 0.0));
    c.y = std::min(1 - c.h, std::max(c.y, 0.0));
    return c;
}

CropRect::Pixels CropRect::pixels(int width, int height) const
{
    const auto axis = [](double origin, double length, int side) {
        const double even = side - side % 2;
        double size = std::isnan(length) ? even : std::min(evenPixels(length, side), even);
        if (size < 3)
            size = 2;
        double start = evenPixels(origin, side);
        // The negated test also catches NaN, which must not reach the cast to int.
        if (!(start > 0))
            start = 0;
        // Rounding both values up can push the far edge out: on a side of 10, origin 0.3 gives 4
        // and length 0.7 gives 8, so the start goes back to 2.
        start = std::min(start, side - size);
        return std::pair{static_cast<int>(start), static_cast<int>(size)};
    };
    const auto [px, pw] = axis(x, w, width);
    const auto [py, ph] = axis(y, h, height);
    return {px, py, pw, ph};
}

CropRect CropRect::shaped(double r, int width, int height) const
{
    if (width <= 0 || height <= 0 || !(r > 0))
        return *this;
    const double W = width;
    const double H = height;
    double boxW = W;
    double boxH = W / r;
    // Full width is tried first. For 9:16 in 1920 × 1080 that needs a height of 3413, so the
    // height leads instead and the box is 607.5 × 1080.
    if (W / r > H) {
        boxW = H * r;
        boxH = H;
    }
    // A preset is recognised only when r equals its constant exactly; another ratio gets its box
    // but is marked free, and `clamped` then applies no ratio minimum.
    Shape fitted = Shape::free;
    if (r == wideRatio)
        fitted = Shape::wide;
    else if (r == tallRatio)
        fitted = Shape::tall;
    else if (r == 1)
        fitted = Shape::square;
    else if (r == classicRatio)
        fitted = Shape::classic;
    const CropRect box{((x + w / 2) * W - boxW / 2) / W, ((y + h / 2) * H - boxH / 2) / H, boxW / W,
                       boxH / H, fitted};
    return box.clamped(width, height);
}

CropRect::Shape CropRect::matching(int width, int height) const
{
    const double R = (width * w) / std::max(height * h, 1.0);
    // The difference is relative: a ratio of 1.77 is 0.44 percent away from 16:9 and still counts
    // as wide.
    if (std::abs(wideRatio - R) / wideRatio < 0.005)
        return Shape::wide;
    if (std::abs(tallRatio - R) / tallRatio < 0.005)
        return Shape::tall;
    if (std::abs(1 - R) < 0.005)
        return Shape::square;
    if (std::abs(classicRatio - R) / classicRatio < 0.005)
        return Shape::classic;
    return Shape::free;
}

Point CropRect::inside(Point p) const
{
    // A point outside the crop gives values below 0 or above 1; the floor on the sides prevents a
    // division by zero.
    return {(p.x - x) / std::max(w, 0.000001), (p.y - y) / std::max(h, 0.000001)};
}

CropRect CropRect::dragged(bool left, bool top, bool right, bool bottom, double dx, double dy,
                           std::optional<double> ratio, int width, int height) const
{
    const double minW = minFraction(width);
    const double minH = minFraction(height);
    double x0 = x;
    double y0 = y;
    double x1 = x + w;
    double y1 = y + h;
    // The distance to the opposite edge is applied last and wins over the picture's border: with x
    // = 0.2, w = 0.3 and minW = 0.1, dragging by 0.5 stops at 0.4.
    if (left)
        x0 = std::min(std::max(x + dx, 0.0), x1 - minW);
    if (right)
        x1 = std::max(std::min(x1 + dx, 1.0), x0 + minW);
    if (top)
        y0 = std::min(std::max(y + dy, 0.0), y1 - minH);
    if (bottom)
        y1 = std::max(std::min(y1 + dy, 1.0), y0 + minH);
    // A ratio that is not above 0 has no box to keep.
    if (!ratio || !(*ratio > 0) || width <= 0 || height <= 0)
        return {x0, y0, x1 - x0, y1 - y0, shape};

    // k is the ratio between the two fractions: 16:9 gives 1 on a 1920 × 1080 picture and 3.16 on
    // a 1080 × 1920 one.
    const double k = *ratio * height / width;
    double boxW = x1 - x0;
    double boxH = y1 - y0;
    // The height leads when no side edge is dragged, and at a corner when the vertical movement is
    // larger; on a tie the width leads.
    const bool heightLeads = (!left && !right) || ((top || bottom) && std::abs(dx) < std::abs(dy));
    if (heightLeads)
        boxW = k * boxH;
    else
        boxH = boxW / k;
    if (const auto m = minSize(ratio, width, height); m && (boxW < m->width || boxH < m->height)) {
        boxW = m->width;
        boxH = m->height;
    }
    // The width is limited first. If the height 1 / k is then still above 1, k is below 1, so the
    // next step ends with a box that fits both ways.
    if (boxW > 1) {
        boxW = 1;
        boxH = 1 / k;
    }
    if (boxH > 1) {
        boxW = k;
        boxH = 1;
    }
    // The edge opposite the dragged one is the anchor; on an axis where no edge is dragged, the
    // box grows or shrinks around its centre.
    if (left)
        x0 = x1 - boxW;
    else if (!right)
        x0 = (x0 + x1) / 2 - boxW / 2;
    if (top)
        y0 = y1 - boxH;
    else if (!bottom)
        y0 = (y0 + y1) / 2 - boxH / 2;
    return CropRect{x0, y0, boxW, boxH, shape}.clamped(width, height);
}

std::string CropRect::checkInvariants(int width, int height) const
{
    // This test must come first: comparisons with NaN are false, so the later ones would let it
    // through.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return "a field is not finite";
    if (w < minFraction(width) - cropTolerance || h < minFraction(height) - cropTolerance)
        return "smaller than the minimum size";
    if (w > 1 + cropTolerance || h > 1 + cropTolerance)
        return "larger than the picture";
    // x and y need no tolerance at 0, because `clamped` limits them to 0 exactly.
    if (x < 0 || y < 0 || x + w > 1 + cropTolerance || y + h > 1 + cropTolerance)
        return "reaches outside the picture";
    return {};
}

} // namespace zevrin
