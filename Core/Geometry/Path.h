#pragma once
// A vector path of move, line, quadratic, cubic and close elements, in the coordinates of
// whoever builds it. Rendering goes through DrawingContext; hit tests work on the elements.

#include "Core/Geometry/Geometry.h"

#include <cstddef>
#include <vector>

namespace zevrin {

class Path
{
public:
    enum class ElementType { moveTo, lineTo, quadCurveTo, curveTo, closeSubpath };

    // points: moveTo/lineTo use [0]; quadCurveTo uses control [0] and end [1]; curveTo uses
    // control [0], control [1] and end [2]; closeSubpath uses none.
    struct Element
    {
        ElementType type = ElementType::moveTo;
        Point points[3];

        friend bool operator==(const Element&, const Element&) = default;
    };

    void moveTo(Point p);
    void lineTo(Point p);
    void quadCurveTo(Point control, Point end);
    void curveTo(Point control1, Point control2, Point end);
    void closeSubpath();
    // A closed rectangle, clockwise from its minimum corner in a y-down space.
    void addRect(const Rect& r);
    // An ellipse inscribed in the rectangle, as four cubic segments.
    void addEllipse(const Rect& r);
    void addLines(const std::vector<Point>& points);
    void addPath(const Path& other);

    // Room for `count` elements, for builders that know their size up front.
    void reserve(std::size_t count) { elements_.reserve(count); }

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    // The end point of the last element; the origin for an empty path.
    Point currentPoint() const;
    // Bounds of every point of the path, control points included; null for an empty path.
    Rect boundingBox() const;
    Path applying(const AffineTransform& t) const;

    friend bool operator==(const Path&, const Path&) = default;

private:
    std::vector<Element> elements_;
    Point subpathStart_;
};

} // namespace zevrin
