/*
 * Drives the shape tool through a fake canvas: a press returns a drag object, which takes moves
 * and then a release or a finish, and the outcome is read from the canvas's strokes and undo
 * history. A real drag must leave one stroke that a single undo removes, a tiny one neither stroke
 * nor undo step.
 */
#include "FakeToolContext.h"

#include <gtest/gtest.h>

using zevrin::Point;
using zevrin::Rect;
using zevrin::Tool;
using zevrin::test::FakeToolContext;

TEST(ShapeTool, OutlineFollowsTheDragAndShiftOnlyWhileHeld)
{
    FakeToolContext canvas;
    canvas.drawing.tool = Tool::rectangle;
    auto drag = canvas.tools().shape.press(canvas.at({100, 100}));
    // Shift widens the 100 by 50 box to a square on its longer side. The next move, without Shift,
    // gets 50 back, so the modifier counts per move.
    drag->drag(canvas.at({200, 150}, Qt::ShiftModifier));
    EXPECT_EQ(drag->stroke()->pointBounds(), Rect(100, 100, 100, 100)) << "a square";
    drag->drag(canvas.at({200, 150}));
    EXPECT_EQ(drag->stroke()->pointBounds().size, (zevrin::Size{100, 50}));
    // The outline stays on the canvas, however far the pointer goes.
    drag->drag(canvas.at({900, 150}));
    EXPECT_EQ(drag->stroke()->pointBounds().maxX(), 799);
    drag->drag(canvas.at({200, 150}));
    drag->release(canvas.at({200, 150}));
    ASSERT_EQ(canvas.strokes().size(), 1u);
    EXPECT_TRUE(canvas.strokes()[0]->isPolyline);
    canvas.history.undo();
    EXPECT_TRUE(canvas.strokes().empty());
}

TEST(ShapeTool, AClickOrATinyDragMakesNothing)
{
    for (Point end : {Point{100, 100}, Point{102, 101}}) {
        FakeToolContext canvas;
        canvas.drawing.tool = Tool::line;
        auto drag = canvas.tools().shape.press(canvas.at({100, 100}));
        drag->drag(canvas.at(end));
        drag->finish();
        EXPECT_TRUE(canvas.strokes().empty());
        EXPECT_FALSE(canvas.history.canUndo());
    }
}
