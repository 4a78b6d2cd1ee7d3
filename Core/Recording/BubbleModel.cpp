/*
 * Turns a wished side length into a frame for the webcam bubble. The BubbleModel methods that size
 * the bubble share one path: the side is clamped to the area, box makes a width and height of it,
 * an origin is chosen, and inside shifts the frame back within the margin. Clamping and shifting
 * both read the stored area, so start and followed replace it before they size anything. With no
 * area stored, only the fixed limits apply and the frame is not moved.
 */
#include "Core/Recording/BubbleModel.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace WebcamGeometry {

Size box(CamShape shape, double side)
{
    switch (shape) {
    case CamShape::circle:
    case CamShape::rounded:
        return {side, std::round(side)};
    case CamShape::wide:
        // The side is the width here and the height for tall: 320 gives 320 x 180 when wide, 240 x
        // 320 when tall.
        return {side, std::round(side / wideAspect)};
    case CamShape::tall:
        return {std::round(tallAspect * side), side};
    }
    return {side, side};
}

double radius(CamShape shape, Size size)
{
    const double shorter = std::min(size.width, size.height);
    switch (shape) {
    case CamShape::circle:
        return shorter / 2;
    case CamShape::rounded:
        return 0.18 * shorter;
    case CamShape::wide:
    case CamShape::tall:
        return 16;
    }
    return 0;
}

double clampSize(double side, CamShape shape, const std::optional<Rect>& area)
{
    double upper = maxSide;
    // The other dimension is converted into a side through the aspect, so both must fit. A wide
    // bubble over a 1000 x 196 area has 180 points of height, which allows a side of 320. The
    // floor of 24 keeps the limit positive in tiny areas.
    if (area) {
        const double w = std::max(area->width() - 2 * margin, 24.0);
        const double h = std::max(area->height() - 2 * margin, 24.0);
        switch (shape) {
        case CamShape::circle:
        case CamShape::rounded:
            upper = std::min({w, h, maxSide});
            break;
        case CamShape::wide:
            upper = std::min({w, h * wideAspect, maxSide});
            break;
        case CamShape::tall:
            upper = std::min({h, w / tallAspect, maxSide});
            break;
        }
    }
    // std::clamp needs its lower bound no greater than the upper one. Over a 100 x 100 area the
    // upper limit is 84, so the lower drops from 90 to 84 as well.
    const double lower = std::min(upper, minSide);
    return std::clamp(side, lower, upper);
}

namespace {

// One axis of `inside`: the origin along it.
double keptWithin(double origin, double size, double boxMin, double boxSize)
{
    if (boxSize <= size)
        return boxMin + (boxSize - size) / 2;
    // The near edge is applied first and the far edge last; as the box is larger than the size
    // here, the two cannot conflict.
    return std::min(boxMin + boxSize - size, std::max(origin, boxMin));
}

} // namespace

Rect inside(const Rect& rect, const std::optional<Rect>& area)
{
    if (!area)
        return rect;
    const double boxW = area->width() - 2 * margin;
    const double boxH = area->height() - 2 * margin;
    if (boxW <= 0 || boxH <= 0)
        return rect;
    const Rect r = rect.standardized();
    return Rect(keptWithin(r.minX(), r.width(), area->minX() + margin, boxW),
                keptWithin(r.minY(), r.height(), area->minY() + margin, boxH), r.width(),
                r.height())
        .integral();
}

double firstSide(const Rect& area)
{
    const double v = firstShare * std::min(area.width(), area.height());
    return v < firstMin ? firstMin : std::round(std::min(v, firstMax));
}

Point follow(const std::optional<Rect>& before, const Rect& after, const Rect& current, Size box)
{
    const Point c = current.center();
    // The old area is grown by one bubble width and height on each side, so a bubble dragged
    // partly outside still counts as belonging to it.
    if (before && before->insetBy(-current.width(), -current.height()).contains(c)) {
        double x = 0;
        double y = 0;
        // The nearer edge is judged by the bubble's centre. A right gap of 30 stays 30 under the
        // new right edge, even if the width changes; a bubble hanging over the edge gets gap 0.
        if (c.x > before->midX())
            x = after.maxX() - std::max(before->maxX() - current.maxX(), 0.0) - box.width;
        else
            x = after.minX() + std::max(current.minX() - before->minX(), 0.0);
        if (c.y > before->midY())
            y = after.maxY() - std::max(before->maxY() - current.maxY(), 0.0) - box.height;
        else
            y = after.minY() + std::max(current.minY() - before->minY(), 0.0);
        return {x, y};
    }
    return {after.maxX() - box.width - cornerInset, after.minY() + cornerInset};
}

double dragSide(CamShape shape, const Rect& panel, Point pointer)
{
    // Measured from the fixed top-left corner, with y growing upwards; the floor of 1 keeps the
    // side positive once the pointer passes that corner.
    const double dw = std::max(pointer.x - panel.minX(), 1.0);
    const double dh = std::max(panel.maxY() - pointer.y, 1.0);
    switch (shape) {
    case CamShape::circle:
    case CamShape::rounded:
        return std::max(dw, dh);
    case CamShape::wide:
        // The larger demand wins: 200 across and 180 down ask for a side of 320, whose height is
        // the 180 dragged.
        return std::max(dw, dh * wideAspect);
    case CamShape::tall:
        return std::max(dh, dw / tallAspect);
    }
    return std::max(dw, dh);
}

double scrollSide(const Rect& panel, double deltaY, bool precise)
{
    // The result is not limited here; BubbleModel::around clamps it.
    return std::max(panel.width(), panel.height()) + deltaY * (precise ? 1.0 : 8.0);
}

} // namespace WebcamGeometry

Size BubbleModel::sizeFor(double side) const
{
    return WebcamGeometry::box(shape_, WebcamGeometry::clampSize(side, shape_, area_));
}

Rect BubbleModel::start(const Rect& area, double storedSide)
{
    area_ = area;
    const Size size = sizeFor(storedSide);
    return WebcamGeometry::inside(Rect(area.maxX() - size.width - WebcamGeometry::cornerInset,
                                       area.minY() + WebcamGeometry::cornerInset, size.width,
                                       size.height),
                                  area_);
}

BubbleModel::Resized BubbleModel::around(Point centre, double side) const
{
    const Size size = sizeFor(side);
    return {WebcamGeometry::inside(Rect(centre.x - size.width / 2, centre.y - size.height / 2,
                                        size.width, size.height),
                                   area_),
            std::max(size.width, size.height)};
}

BubbleModel::Resized BubbleModel::dragged(const Rect& current, Point pointer) const
{
    const Size size = sizeFor(WebcamGeometry::dragSide(shape_, current, pointer));
    // The origin is the bottom edge, so the new height is subtracted from the top to hold the
    // top-left corner. Near the area's edge inside may still shift it.
    return {WebcamGeometry::inside(
                Rect(current.minX(), current.maxY() - size.height, size.width, size.height), area_),
            std::max(size.width, size.height)};
}

Rect BubbleModel::followed(const std::optional<Rect>& before, const Rect& after,
                           const Rect& current, double storedSide)
{
    area_ = after;
    const Size size = sizeFor(storedSide);
    const Point origin = WebcamGeometry::follow(before, after, current, size);
    return WebcamGeometry::inside(Rect(origin, size), area_);
}

Rect BubbleModel::handleFrame(const Rect& bubble)
{
    // The handle sticks out 6 points to the right and below: for a bubble spanning 0 to 200 it
    // covers x 184 to 206 and y -6 to 16.
    return Rect(bubble.maxX() - 16, bubble.minY() - 6, handleSide, handleSide);
}

bool BubbleModel::nearHandle(const Rect& bubble, Point pointer)
{
    return bubble.insetBy(-handleReach, -handleReach).contains(pointer);
}

} // namespace zevrin
