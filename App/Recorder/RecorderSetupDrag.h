#pragma once
// The area gestures of the recording setup, apart from any window: where a press lands (one of
// the eight handles, inside the area, or outside it), and what each drag step and the release
// make of the area. The overlay feeds it global points (origin at the bottom left of the
// primary screen, y upwards) and keeps the area it answers.
//
// Handles win over the area's inside, so a press exactly on a handle resizes. Moving and
// resizing keep the area inside the bounds they are given (the screen under the pointer), and
// neither a resize nor a drawn area goes below minWidth × minHeight unless the screen itself is
// smaller. A press outside the area that is released less than clickDistance away is a click:
// it places a clickSize area centred on the pointer, cut to the pressed screen.
//
// Plain values, no state beyond one gesture.

#include "Core/Geometry/Geometry.h"

#include <array>
#include <optional>

namespace zevrin {

class SetupDrag
{
public:
    enum class Kind { move, resize, draw };

    static constexpr double minWidth = 200;
    static constexpr double minHeight = 120;
    // A handle catches the pointer this far from its point on both axes.
    static constexpr double handleReach = 9;
    static constexpr double clickDistance = 6;
    static constexpr Size clickSize{640, 360};

    // Handle points in index order: top left, top, top right, right, bottom right, bottom,
    // bottom left, left.
    static std::array<Point, 8> handles(const Rect& area);
    // The first handle of `area` within reach of `point`.
    static std::optional<int> handleAt(const Rect& area, Point point);

    // The gesture a press at `point` starts on `area`.
    static SetupDrag press(const Rect& area, Point point);

    // The area after a drag step to `point`, kept inside `bounds`, in whole points.
    Rect dragged(Point point, const Rect& bounds) const;
    // The area after the release at `point`, given the area the last step left and the frame of
    // the screen that was pressed, in whole points.
    Rect released(Point point, const Rect& area, const Rect& pressedScreen) const;

    Kind kind = Kind::draw;
    Point from;      // the pointer at the press (move and draw)
    Rect start;      // the area at the press (move and resize)
    int handle = -1; // resize only
};

} // namespace zevrin
