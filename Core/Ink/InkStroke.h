#pragma once
// The ink model: one sample of a stroke, the kind of a stroke, and the stroke itself.
//
// An InkStroke is an object with identity. The canvas, the undo history, the selection, the
// fading list and the sticky-ink engine all hold the same stroke and find it by pointer, never
// by content; a moved, resized or recoloured stroke stays the same object. Strokes are
// therefore always owned through std::shared_ptr, cannot be copied, and have no equality.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"

#include <memory>
#include <vector>

namespace zevrin {

// One sample of a stroke in canvas coordinates (top-left origin), pressure from 0 to 1.
struct InkPoint
{
    Point location;
    double pressure = 0;

    constexpr InkPoint() = default;
    // Stored unchanged; the stroke clamps the pressure when a point is appended.
    constexpr InkPoint(Point at, double pressureValue) : location(at), pressure(pressureValue) {}

    friend bool operator==(const InkPoint&, const InkPoint&) = default;
};

enum class StrokeKind { pen, highlighter };

class InkStroke final
{
public:
    InkStroke(RGBA colorValue, double widthValue, StrokeKind kindValue, bool usesPressureValue);
    // A stroke in the look of `style` (colour, width, kind, pressure use, polyline and flat-ends
    // flags) with other points; used wherever a stroke is copied or cut into pieces.
    InkStroke(const InkStroke& style, std::vector<InkPoint> newPoints);

    InkStroke(const InkStroke&) = delete;
    InkStroke& operator=(const InkStroke&) = delete;

    const std::vector<InkPoint>& points() const { return points_; }
    bool usesPressure() const { return usesPressure_; }
    // The smallest rectangle holding every point's location; null without points. Line width
    // plays no part in it.
    const Rect& pointBounds() const { return pointBounds_; }

    // Adds a sample unless it lies closer than `minDistance` to the last one; returns whether it
    // was added. Pressure is clamped to 0...1 and, for pressure strokes, smoothed against the
    // previous sample so the drawn width follows the pen with a lag instead of jittering.
    bool append(const InkPoint& point, double minDistance);
    // Replaces the points unchanged and recomputes the bounds from scratch.
    void setPoints(std::vector<InkPoint> newPoints);

    // The width drawn at full pressure.
    double maxDrawWidth() const;
    // Every pixel the stroke can paint: the point bounds grown by half the widest line plus a
    // margin for anti-aliasing and caps. Null when there are no points.
    Rect renderBounds() const;

    // Whether `point` lies within `tolerance` plus half the widest drawn line of the centre
    // line. Defined with the other selection geometry.
    bool hit(Point point, double tolerance) const;
    // Whether any sample lies inside the marquee (far edges excluded). A stroke that only
    // crosses the marquee between two samples is not caught.
    bool caught(const Rect& marquee) const;
    // Moves every sample's location; pressures and width stay, the bounds follow.
    void transform(const AffineTransform& t);

    RGBA color;
    double width;
    StrokeKind kind;
    // Draw straight segments between the points (shape outlines).
    bool isPolyline = false;
    // Draw with butt ends (straightened highlights end flush with their points).
    bool flatEnds = false;

private:
    void extendBounds(Point location);

    std::vector<InkPoint> points_;
    bool usesPressure_;
    Rect pointBounds_ = Rect::null();
};

using InkStrokePtr = std::shared_ptr<InkStroke>;

} // namespace zevrin
