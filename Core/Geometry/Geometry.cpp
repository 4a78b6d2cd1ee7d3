/*
 * Computes rectangle and transform arithmetic for sizes of either sign. The edge queries normalise
 * on the fly, and the combining operations build on them or on standardized(), so results that
 * aren't null have non-negative sizes. Those operations test for null first, because its infinite
 * origin would spoil the arithmetic. Transforms treat points as row vectors, so concatenation
 * reads left to right.
 */
#include "Core/Geometry/Geometry.h"

#include <algorithm>

namespace zevrin {

double distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool Rect::isNull() const
{
    // The origin alone decides: both coordinates must be +infinity, and the size is ignored.
    return std::isinf(origin.x) && origin.x > 0 && std::isinf(origin.y) && origin.y > 0;
}

bool Rect::isEmpty() const
{
    return isNull() || size.width == 0 || size.height == 0;
}

Rect Rect::standardized() const
{
    if (isNull())
        return *this;
    Rect r = *this;
    if (r.size.width < 0) {
        // The origin moves by the negative width before the sign flips, which keeps the covered
        // span: x 10 with width -4 becomes x 6 with width 4.
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double Rect::minX() const
{
    return std::min(origin.x, origin.x + size.width);
}
double Rect::maxX() const
{
    return std::max(origin.x, origin.x + size.width);
}
double Rect::midX() const
{
    return origin.x + size.width / 2;
}
double Rect::minY() const
{
    return std::min(origin.y, origin.y + size.height);
}
double Rect::maxY() const
{
    return std::max(origin.y, origin.y + size.height);
}
double Rect::midY() const
{
    return origin.y + size.height / 2;
}
double Rect::width() const
{
    return std::abs(size.width);
}
double Rect::height() const
{
    return std::abs(size.height);
}

Rect Rect::unionWith(const Rect& other) const
{
    // Null adds nothing; letting it through would make the far edges infinite. A zero-size
    // rectangle isn't null and does extend the union.
    if (isNull())
        return other.standardized();
    if (other.isNull())
        return standardized();
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    const double x1 = std::max(maxX(), other.maxX());
    const double y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::intersection(const Rect& other) const
{
    if (isNull() || other.isNull())
        return null();
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    if (x1 < x0 || y1 < y0)
        return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& other) const
{
    // Rectangles that merely touch have a zero-width or zero-height intersection, which counts as
    // empty and gives false.
    return !intersection(other).isEmpty();
}

Rect Rect::insetBy(double dx, double dy) const
{
    if (isNull())
        return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // Using up the size exactly is allowed: width 10 inset by 5 leaves zero width, while 6 gives
    // null.
    if (r.size.width < 0 || r.size.height < 0)
        return null();
    return r;
}

Rect Rect::offsetBy(double dx, double dy) const
{
    if (isNull())
        return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

Rect Rect::integral() const
{
    if (isNull())
        return *this;
    const double x0 = std::floor(minX());
    const double y0 = std::floor(minY());
    return Rect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
}

bool Rect::contains(Point p) const
{
    if (isNull())
        return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const
{
    if (isNull() || other.isNull())
        return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

Rect Rect::applying(const AffineTransform& t) const
{
    if (isNull())
        return *this;
    // A rotation or skew can move any corner to an extreme, so all four are mapped and the result
    // is their axis-aligned bounds.
    const Point corners[4] = {t.apply(Point{minX(), minY()}), t.apply(Point{maxX(), minY()}),
                              t.apply(Point{minX(), maxY()}), t.apply(Point{maxX(), maxY()})};
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Point& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::rotation(double radians)
{
    const double s = std::sin(radians), co = std::cos(radians);
    return {co, s, -s, co, 0, 0};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& t) const
{
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

// The new step acts before the existing transform: scale(2, 2).translatedBy(10, 0) takes x 3 to (3
// + 10) × 2 = 26, whereas concatenating(translation(10, 0)) would give 16.
AffineTransform AffineTransform::translatedBy(double dx, double dy) const
{
    return translation(dx, dy).concatenating(*this);
}

AffineTransform AffineTransform::scaledBy(double sx, double sy) const
{
    return scale(sx, sy).concatenating(*this);
}

AffineTransform AffineTransform::rotatedBy(double radians) const
{
    return rotation(radians).concatenating(*this);
}

AffineTransform AffineTransform::inverted() const
{
    const double det = a * d - b * c;
    // Dividing by a zero or non-finite determinant would fill the result with infinities or NaN.
    if (det == 0 || !std::isfinite(det))
        return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

} // namespace zevrin
