/*
 * Records drawing commands as a flat list of elements and answers queries by walking it. Shapes
 * are composed from the basic commands, and moveTo also records where the subpath began, which
 * currentPoint needs after a close.
 */
#include "Core/Geometry/Path.h"

namespace zevrin {

namespace {

// Tells how many slots of an element's points array are in use; the loops below rely on it to
// leave the unused, zeroed slots alone.
int pointCount(Path::ElementType type)
{
    switch (type) {
    case Path::ElementType::moveTo:
    case Path::ElementType::lineTo:
        return 1;
    case Path::ElementType::quadCurveTo:
        return 2;
    case Path::ElementType::curveTo:
        return 3;
    case Path::ElementType::closeSubpath:
        return 0;
    }
    return 0;
}

} // namespace

void Path::moveTo(Point p)
{
    elements_.push_back({ElementType::moveTo, {p, {}, {}}});
    subpathStart_ = p;
}

void Path::lineTo(Point p)
{
    elements_.push_back({ElementType::lineTo, {p, {}, {}}});
}

void Path::quadCurveTo(Point control, Point end)
{
    elements_.push_back({ElementType::quadCurveTo, {control, end, {}}});
}

void Path::curveTo(Point control1, Point control2, Point end)
{
    elements_.push_back({ElementType::curveTo, {control1, control2, end}});
}

void Path::closeSubpath()
{
    if (!elements_.empty())
        elements_.push_back({ElementType::closeSubpath, {}});
}

void Path::addRect(const Rect& rect)
{
    const Rect r = rect.standardized();
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    closeSubpath();
}

void Path::addEllipse(const Rect& rect)
{
    // Four cubic quarter arcs with the usual 0.5523 control-point factor.
    constexpr double k = 0.5522847498307936;
    // For the rectangle 0, 0, 20, 10 the centre is (10, 5) and the radii are 10 and 5. The path
    // starts at (20, 5), and its first arc ends at (10, 10) with controls near (20, 7.76) and
    // (15.52, 10).
    const Rect r = rect.standardized();
    const double cx = r.midX(), cy = r.midY();
    const double rx = r.width() / 2, ry = r.height() / 2;
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
    curveTo({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
    curveTo({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
    curveTo({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
    closeSubpath();
}

void Path::addLines(const std::vector<Point>& points)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            moveTo(points[i]);
        else
            lineTo(points[i]);
    }
}

void Path::addPath(const Path& other)
{
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    subpathStart_ = other.subpathStart_;
}

Point Path::currentPoint() const
{
    if (elements_.empty())
        return {};
    const Element& e = elements_.back();
    // A close element stores no points; the pen returns to where the subpath started.
    if (e.type == ElementType::closeSubpath)
        return subpathStart_;
    return e.points[pointCount(e.type) - 1];
}

Rect Path::boundingBox() const
{
    Rect box = Rect::null();
    for (const Element& e : elements_) {
        // Each point joins as a zero-size rectangle. That works because unionWith skips null
        // rectangles but not empty ones; unused slots would wrongly pull the box to the origin.
        for (int i = 0; i < pointCount(e.type); ++i)
            box = box.unionWith(Rect(e.points[i], Size{}));
    }
    return box;
}

Path Path::applying(const AffineTransform& t) const
{
    Path out = *this;
    for (Element& e : out.elements_) {
        for (int i = 0; i < pointCount(e.type); ++i)
            e.points[i] = t.apply(e.points[i]);
    }
    // The start must move with the elements, or currentPoint after a close would answer in the old
    // coordinates.
    out.subpathStart_ = t.apply(subpathStart_);
    return out;
}

} // namespace zevrin
