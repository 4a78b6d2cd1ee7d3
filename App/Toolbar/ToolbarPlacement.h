#pragma once
// Where the toolbar and the windows that open beside it go. Everything here works in global
// points with the origin at the bottom-left of the primary screen and y growing upwards
// (ScreenSpace converts), over a list of screens in the system's order with the main screen
// first, so tests can describe any arrangement and unplug screens at will.

#include "Core/Geometry/Geometry.h"

#include <optional>
#include <vector>

namespace zevrin {

namespace ToolbarPlacement {

struct Screen
{
    Rect frame;
    Rect visible; // without panels and docks
};

// The screens Qt knows now, main (primary) screen first.
std::vector<Screen> currentScreens();

// Size the panel has before its first layout.
inline constexpr Size initialSize{92, 400};

// The first place of a toolbar without a stored position: 20 points inside the right edge of
// the main screen's visible area, its centre 60 points above that area's middle. None without
// screens.
std::optional<Rect> defaultFrame(const std::vector<Screen>& screens);
// The frame of a stored top-left corner (x, top), before keeping it on screen.
Rect storedFrame(Point topLeft);

// Pulls a frame back onto a screen: onto the first screen it reaches by more than 20 points
// both ways (clamped into its visible area, the bottom and right edges winning for a panel too
// big), else to the main screen's top right. The new origin, or none when nothing changes.
std::optional<Point> keepOnScreen(const Rect& frame, const std::vector<Screen>& screens);

// After the orientation changed: a row goes to the bottom centre of the screen holding the
// frame's centre, a column to its right edge, vertically centred. None without screens.
std::optional<Point> snapAfterRotate(const Rect& frame, bool horizontal,
                                     const std::vector<Screen>& screens);

// The "More tools" drawer of `size` beside the toolbar frame `bar`: left of a column (right
// when there is no room), above a row (below when there is no room), 4 points inside the
// visible area of the bar's screen.
Point drawerOrigin(const Rect& bar, Size size, bool horizontal, const std::vector<Screen>& screens);

// The colour panel of `size` beside the toolbar: right of it, or left when it would cross the
// visible area's right edge; centred on the toolbar vertically and kept inside, its top edge
// winning.
Point colorPanelOrigin(const Rect& bar, Size size, const std::vector<Screen>& screens);

} // namespace ToolbarPlacement

} // namespace zevrin
