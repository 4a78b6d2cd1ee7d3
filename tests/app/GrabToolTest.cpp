#include "ToolTestSupport.h"

using zevrin::Tool;

class GrabTool : public zevrin::test::ToolFixture
{
};

TEST_F(GrabTool, TheRightButtonLeavesTheLeftButtonsStrokeAlone)
{
    auto& view = drawingCanvas(Tool::pen);
    send(view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(view, QEvent::MouseMove, {60, 10}, Qt::NoButton, Qt::LeftButton);
    send(view, QEvent::MouseButtonPress, {60, 10}, Qt::RightButton,
         Qt::LeftButton | Qt::RightButton);
    send(view, QEvent::MouseButtonRelease, {60, 10}, Qt::RightButton, Qt::LeftButton);
    ASSERT_NE(view.activeStroke(), nullptr) << "the stroke is still being drawn";
    send(view, QEvent::MouseMove, {90, 10}, Qt::NoButton, Qt::LeftButton);
    send(view, QEvent::MouseButtonRelease, {90, 10}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_EQ(view.strokes()[0]->points().back().location, (zevrin::Point{90, 10}));
}
