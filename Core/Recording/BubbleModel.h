#pragma once
// The webcam bubble's shape, size and place, apart from any window: the rules the live bubble
// follows when it is first shown, resized by the user, dragged, or its area changes.
//
// Sizes. The bubble's size is one number, its side s in points; the shape turns it into a width
// and a height. The side stays within 90 to 520 points and always fits the area with 8 points to
// spare on each side (in an area too small for 90 points the lower limit gives way). What is
// stored after a resize by the user is the larger of width and height.
//
// Places. Every frame a rule gives is whole points and inside the area with the margin, or
// centred on an axis it does not fit. A first show goes to the area's lower right corner, 24
// points in. When the area changes, the bubble keeps its distance to the nearer edges, unless it
// was far from the old area (or there was none) and goes to the new area's lower right corner.
//
// Rectangles and points are global points with the origin at the bottom left. A plain value;
// the bubble's window holds one and asks it where to go.

#include "Core/Geometry/Geometry.h"
#include "Core/Recording/CamShape.h"

#include <optional>

namespace zevrin {

// The single rules, each apart from the others.
namespace WebcamGeometry {

constexpr double margin = 8;
constexpr double cornerInset = 24;
constexpr double maxSide = 520;
constexpr double minSide = 90;
constexpr double missingSide = 180;
constexpr double firstShare = 0.24;
constexpr double firstMin = 130;
constexpr double firstMax = 220;
constexpr double wideAspect = 1.7777777777777777;
constexpr double tallAspect = 0.75;
// The menu's Small, Medium and Large.
constexpr double menuSides[3] = {130, 200, 320};

// Width and height of a side s, rounded to whole points (halves away from zero).
Size box(CamShape shape, double side);
// The picture's corner radius for a bubble of that size.
double radius(CamShape shape, Size size);
// The side kept within what the shape allows over `area` (nothing: no area known).
double clampSize(double side, CamShape shape, const std::optional<Rect>& area);
// `rect` moved inside `area` with the margin to spare, or centred on an axis it does not fit;
// whole points. Unchanged without an area or when the area has no room inside its margins.
Rect inside(const Rect& rect, const std::optional<Rect>& area);
// The side stored on the first show over `area`: 24 % of its shorter side within 130 to 220.
double firstSide(const Rect& area);
// Where a bubble now at `current` goes when the area changes from `before` to `after`, with its
// new size `box`: it keeps its distance to the nearer edges, unless it was far from the old
// area (or there was none) and goes to the new area's lower right corner.
Point follow(const std::optional<Rect>& before, const Rect& after, const Rect& current, Size box);
// The side the handle's drag at `pointer` asks for; the bubble's top-left corner stays.
double dragSide(CamShape shape, const Rect& panel, Point pointer);
// The side after a wheel turn: one point per unit of a precise delta, eight per line.
double scrollSide(const Rect& panel, double deltaY, bool precise);

} // namespace WebcamGeometry

// One bubble's area and shape, and where it goes after each step.
class BubbleModel
{
public:
    // The resize handle: a disc overlapping the bubble's lower right corner, wanted while the
    // pointer is this near the bubble.
    static constexpr double handleSide = 22;
    static constexpr double handleReach = 18;

    // A resized bubble's frame, and the side a resize by the user stores: the larger of the
    // width and height it was given, before the frame was made whole.
    struct Resized
    {
        Rect frame;
        double storedSide = 0;
    };

    std::optional<Rect> area() const { return area_; }
    void setArea(const Rect& area) { area_ = area; }
    CamShape shape() const { return shape_; }
    void setShape(CamShape shape) { shape_ = shape; }

    // The first frame over `area` for the stored side (clamped to the area), in its lower right
    // corner; the area is kept for the steps after.
    Rect start(const Rect& area, double storedSide);
    // The frame of `side` (clamped) centred on `centre`, kept inside: a shape change, the menu's
    // sizes and the wheel.
    Resized around(Point centre, double side) const;
    // The frame after the handle's drag to `pointer`: the top-left corner of `current` stays.
    Resized dragged(const Rect& current, Point pointer) const;
    // The frame when the area becomes `after` (the old one given, nothing when unknown), for the
    // stored side; `after` is kept for the steps after.
    Rect followed(const std::optional<Rect>& before, const Rect& after, const Rect& current,
                  double storedSide);
    // The frame a bubble dragged to `current` is put back to.
    Rect kept(const Rect& current) const { return WebcamGeometry::inside(current, area_); }

    // The handle's frame for a bubble at `bubble`.
    static Rect handleFrame(const Rect& bubble);
    // Whether the pointer is near enough to `bubble` to want the handle.
    static bool nearHandle(const Rect& bubble, Point pointer);

private:
    Size sizeFor(double side) const;

    std::optional<Rect> area_;
    CamShape shape_ = CamShape::circle;
};

} // namespace zevrin
