#include "Toolbar/ToolbarPlacement.h"

#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::ToolbarPlacement;

namespace {

// A laptop with a 25-point menu bar on top, and a second screen to its right.
const Screen laptop{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
const Screen right{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}};

} // namespace

TEST(ToolbarPlacement, FirstLaunch)
{
    const Rect frame = *defaultFrame({laptop});
    EXPECT_EQ(frame.minX(), 1328);
    EXPECT_EQ(frame.maxY(), 697.5);
    EXPECT_EQ(frame.size, initialSize);
    EXPECT_FALSE(defaultFrame({}));
    EXPECT_EQ(storedFrame({100, 700}), Rect(100, 300, 92, 400));
}

TEST(ToolbarPlacement, KeepOnScreen)
{
    struct Case
    {
        const char* name;
        Rect frame;
        std::vector<Screen> screens;
        std::optional<Point> origin;
    } cases[] = {
        {"inside stays", {100, 100, 92, 606}, {laptop}, std::nullopt},
        {"on the second screen stays", {2000, 100, 92, 606}, {laptop, right}, std::nullopt},
        // The second screen was unplugged: to the main screen's top right.
        {"screen removed", {2000, 100, 92, 606}, {laptop}, Point{1440 - 92 - 20, 875 - 40 - 606}},
        // Bottom hangs below: rises until the bottom meets the visible frame's bottom.
        {"bottom below", {100, -50, 92, 606}, {laptop}, Point{100, 0}},
        // Top above the menu bar: comes down under it.
        {"top above", {100, 400, 92, 606}, {laptop}, Point{100, 875 - 606}},
        // Taller than the visible frame: the bottom wins, the top passes the top edge.
        {"too tall", {100, 100, 92, 1000}, {laptop}, Point{100, 0}},
        {"right edge", {1400, 100, 92, 606}, {laptop}, Point{1440 - 92, 100}},
        // Reaching only 20 points into the screen does not count.
        {"barely in", {-72, 100, 92, 606}, {laptop}, Point{1440 - 92 - 20, 875 - 40 - 606}},
        {"no screen", {5000, 5000, 92, 606}, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepOnScreen(c.frame, c.screens), c.origin) << c.name;
}

TEST(ToolbarPlacement, SnapAfterRotate)
{
    // A row goes to the bottom centre of the screen holding its centre.
    EXPECT_EQ(snapAfterRotate({2000, 500, 718, 92}, true, {laptop, right}),
              (Point{1440 + 960 - 359, 16}));
    EXPECT_EQ(snapAfterRotate({200, 500, 92, 606}, false, {laptop, right}),
              (Point{1440 - 92 - 20, 437.5 - 303}));
    // Centre on no screen: the main screen.
    EXPECT_EQ(snapAfterRotate({-900, 500, 718, 92}, true, {laptop, right}), (Point{720 - 359, 16}));
    EXPECT_FALSE(snapAfterRotate({0, 0, 92, 606}, false, {}));
}

TEST(ToolbarPlacement, Drawer)
{
    const Size drawer{188, 300};
    // Beside a column, top edges aligned.
    EXPECT_EQ(drawerOrigin({1000, 100, 92, 606}, drawer, false, {laptop}),
              (Point{1000 - 188 - 8, 706 - 300}));
    // A column at the left edge gets the drawer on its right.
    EXPECT_EQ(drawerOrigin({0, 100, 92, 606}, drawer, false, {laptop}), (Point{100, 406}));
    // Above a row; a row at the top gets it below.
    EXPECT_EQ(drawerOrigin({300, 16, 718, 92}, drawer, true, {laptop}), (Point{300, 116}));
    EXPECT_EQ(drawerOrigin({300, 780, 718, 92}, drawer, true, {laptop}), (Point{300, 472}));
    // Clamped 4 points inside the visible frame.
    EXPECT_EQ(drawerOrigin({1000, 500, 92, 606}, drawer, false, {laptop}), (Point{804, 571}));
    // No screen at all: unclamped.
    EXPECT_EQ(drawerOrigin({0, 100, 92, 606}, drawer, false, {}), (Point{-196, 406}));
}

TEST(ToolbarPlacement, ColorPanel)
{
    const Size panel{240, 300};
    EXPECT_EQ(colorPanelOrigin({100, 100, 92, 606}, panel, {laptop}), (Point{204, 253}));
    // Would cross the right edge: left of the toolbar.
    EXPECT_EQ(colorPanelOrigin({1300, 100, 92, 606}, panel, {laptop}), (Point{1048, 253}));
    // Taller than the visible frame: its top edge is kept inside.
    EXPECT_EQ(colorPanelOrigin({100, 100, 92, 606}, Size{240, 1000}, {laptop}), (Point{204, -125}));
    EXPECT_EQ(colorPanelOrigin({100, 100, 92, 606}, panel, {}), (Point{-152, -300}));
}
