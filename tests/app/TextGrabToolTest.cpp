#include "ToolTestSupport.h"

using zevrin::Point;
using zevrin::Rect;
using zevrin::Tool;

class TextGrabTool : public zevrin::test::ToolFixture
{
};

TEST_F(TextGrabTool, TheReleaseEndsTheGrabButACommandAbandonsIt)
{
    auto& view = drawingCanvas(Tool::textGrab);
    auto& grab = view.tools().textGrab;
    auto drag = grab.press(at({200, 150}));
    EXPECT_EQ(grab.grabRect(), Rect(200, 150, 0, 0));
    drag->drag(at({260, 100}));
    EXPECT_EQ(grab.grabRect(), Rect(200, 100, 60, 50));
    drag->release(at({260, 100}));
    EXPECT_FALSE(grab.grabRect());
    // The release hands the box to text grab, which gives the previous tool back.
    EXPECT_NE(overlay->tool(), Tool::textGrab);

    // An undo while dragging ends the drag: the rectangle goes, nothing is read.
    overlay->setTool(Tool::textGrab);
    send(view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(view, QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(view.grabRect());
    overlay->undo();
    EXPECT_FALSE(view.grabRect());
    EXPECT_FALSE(view.isDragging());
    send(view, QEvent::MouseMove, {80, 80}, Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(view.grabRect());
}
