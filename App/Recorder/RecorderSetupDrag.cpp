/*
 * Works out which gesture a press begins and what rectangle the drag steps and the release leave.
 * press() stores the pointer and the area as they were at that moment, and dragged() computes each
 * step from those stored values, not from the previous result, so clamping and rounding do not add
 * up over a drag. The caller hands the last step's area to released(), which replaces it only for
 * a click.
 */
#include "Recorder/RecorderSetupDrag.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

std::array<Point, 8> SetupDrag::handles(const Rect& a)
{
    return {{{a.minX(), a.maxY()},
             {a.midX(), a.maxY()},
             {a.maxX(), a.maxY()},
             {a.maxX(), a.midY()},
             {a.maxX(), a.minY()},
             {a.midX(), a.minY()},
             {a.minX(), a.minY()},
             {a.minX(), a.midY()}}};
}

std::optional<int> SetupDrag::handleAt(const Rect& area, Point point)
{
    const std::array<Point, 8> points = handles(area);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (std::abs(points[i].x - point.x) <= handleReach &&
            std::abs(points[i].y - point.y) <= handleReach)
            return int(i);
    }
    return std::nullopt;
}

SetupDrag SetupDrag::press(const Rect& area, Point point)
{
    if (const std::optional<int> h = handleAt(area, point))
        return {Kind::resize, point, area, *h};
    if (area.contains(point))
        return {Kind::move, point, area, -1};
    return {Kind::draw, point, area, -1};
}

Rect SetupDrag::dragged(Point p, const Rect& s) const
{
    Rect r;
    switch (kind) {
    case Kind::move: {
        const Rect moved = start.offsetBy(p.x - from.x, p.y - from.y);
        // The far edge is applied last and wins: an area 300 wide moved to 800 on a screen from 0
        // to 1000 gets min(700, 800) = 700.
        const double x = std::min(s.maxX() - moved.width(), std::max(moved.minX(), s.minX()));
        const double y = std::min(s.maxY() - moved.height(), std::max(moved.minY(), s.minY()));
        r = Rect(x, y, moved.width(), moved.height());
        break;
    }
    case Kind::resize: {
        double minX = start.minX(), maxX = start.maxX(), minY = start.minY(), maxY = start.maxY();
        // The edge opposite the handle stays put and sets the limit: with 100 to 500 and the
        // pointer at 450, the left edge stops at min(450, 300) = 300.
        if (handle == 0 || handle == 6 || handle == 7)
            minX = std::max(s.minX(), std::min(p.x, maxX - minWidth));
        if (handle == 2 || handle == 3 || handle == 4)
            maxX = std::min(s.maxX(), std::max(p.x, minX + minWidth));
        if (handle == 0 || handle == 1 || handle == 2)
            maxY = std::min(s.maxY(), std::max(p.y, minY + minHeight));
        if (handle == 4 || handle == 5 || handle == 6)
            minY = std::max(s.minY(), std::min(p.y, maxY - minHeight));
        r = Rect(minX, minY, maxX - minX, maxY - minY);
        break;
    }
    case Kind::draw: {
        const double w = std::max(std::abs(p.x - from.x), minWidth);
        const double h = std::max(std::abs(p.y - from.y), minHeight);
        // Drawing leftwards keeps the press as the right edge even at minimum size: 500 to 450
        // gives w = 200 and x0 = 300.
        const double x0 = from.x <= p.x ? from.x : from.x - w;
        const double y0 = from.y <= p.y ? from.y : from.y - h;
        const double x = std::min(s.maxX() - w, std::max(x0, s.minX()));
        const double y = std::min(s.maxY() - h, std::max(y0, s.minY()));
        r = Rect(x, y, std::min(s.width(), w), std::min(s.height(), h));
        break;
    }
    }
    return r.integral();
}

Rect SetupDrag::released(Point p, const Rect& area, const Rect& pressedScreen) const
{
    if (kind == Kind::draw && std::hypot(p.x - from.x, p.y - from.y) < clickDistance) {
        // A click at x = 100 spans -220 to 420, so a screen starting at 0 leaves a width of 420.
        const Rect placed(p.x - clickSize.width / 2, p.y - clickSize.height / 2, clickSize.width,
                          clickSize.height);
        return placed.intersection(pressedScreen).integral();
    }
    return area.integral();
}

} // namespace zevrin
