#pragma once
// Points, sizes, rectangles and affine transforms with the semantics of the drawing model's
// original geometry types: a distinguished null rectangle (the result of an empty
// intersection), standardised rectangles for every query, and containment that excludes the far
// edges so that adjacent rectangles never both contain a point.

#include <cmath>
#include <limits>

namespace zevrin {

struct Point
{
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    Point operator*(double k) const { return {x * k, y * k}; }
};

double distance(Point a, Point b);

struct Size
{
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct AffineTransform;

struct Rect
{
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height)
        : origin{x, y}, size{width, height}
    {
    }
    friend bool operator==(const Rect&, const Rect&) = default;

    // The rectangle that stands for "no rectangle": origin at +infinity, zero size.
    static constexpr Rect null()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return Rect(inf, inf, 0, 0);
    }
    static constexpr Rect zero() { return Rect(); }

    bool isNull() const;
    // Null, or zero width or height.
    bool isEmpty() const;
    Rect standardized() const;

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const;  // always >= 0
    double height() const; // always >= 0
    Point center() const { return {midX(), midY()}; }

    Rect unionWith(const Rect& other) const;
    // Null when the rectangles do not meet; touching edges give a zero-width or zero-height
    // rectangle.
    Rect intersection(const Rect& other) const;
    bool intersects(const Rect& other) const;
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
    // Smallest rectangle with whole-number edges that contains this one.
    Rect integral() const;
    bool contains(Point p) const;
    bool contains(const Rect& other) const;
    Rect applying(const AffineTransform& t) const;
};

struct AffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians);

    bool isIdentity() const { return *this == AffineTransform{}; }
    // This transform followed by `then`.
    AffineTransform concatenating(const AffineTransform& then) const;
    AffineTransform translatedBy(double dx, double dy) const;
    AffineTransform scaledBy(double sx, double sy) const;
    AffineTransform rotatedBy(double radians) const;
    // The inverse; a singular transform has none and is returned unchanged.
    AffineTransform inverted() const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
};

inline Point operator*(Point p, const AffineTransform& t)
{
    return t.apply(p);
}

} // namespace zevrin
