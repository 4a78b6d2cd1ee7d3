/*
 * Drives the laser tool through presses and hovers while an injected clock runs its ticks,
 * checking that ticking ends when the trail has faded, the tool changes or the canvas goes away.
 */
#include "ToolTestSupport.h"

using zevrin::LaserTrail;
using zevrin::Point;
using zevrin::Tool;

class LaserTool : public zevrin::test::ToolFixture
{
};

TEST_F(LaserTool, TheTrailFadesOnTheClockAloneAndTheTicksStop)
{
    auto& view = drawingCanvas(Tool::laser);
    auto& laser = view.tools().laser;
    auto drag = laser.press(at({100, 100}));
    drag->drag(at({140, 100}));
    drag->release(at({140, 100}));
    // The press and the drag give one point each; releasing where the drag ended adds none.
    EXPECT_EQ(laser.trail().trail().size(), 2u);
    EXPECT_TRUE(laser.isTicking());
    // No tick is called by hand: the injected clock runs them.
    clock.advance(LaserTrail::pressedLife + 0.1);
    EXPECT_TRUE(laser.trail().trail().empty());
    EXPECT_FALSE(laser.isTicking());
    EXPECT_EQ(clock.pending(), 0u);
    // The dot outlives the trail and needs no ticks.
    ASSERT_TRUE(laser.trail().dot());

    laser.hover(at({150, 100}));
    EXPECT_TRUE(laser.isTicking());
    overlay->setTool(Tool::pen);
    EXPECT_TRUE(laser.trail().isIdle());
    EXPECT_EQ(clock.pending(), 0u) << "stopping cancels the tick";
}

TEST_F(LaserTool, TicksNeverRunForACanvasThatIsGone)
{
    auto& view = drawingCanvas(Tool::laser);
    view.tools().laser.hover(at({100, 100}));
    // Frees the canvas while the tick started by the hover is still due.
    overlay.reset();
    clock.advance(1); // would crash if a tick reached the freed canvas
    SUCCEED();
}
