#include "ToolTestSupport.h"

using zevrin::Point;
using zevrin::Tool;

class MagnifierTool : public zevrin::test::ToolFixture
{
};

TEST_F(MagnifierTool, TheLensFollowsPressDragAndHoverAndGoesWithTheTool)
{
    auto& view = drawingCanvas(Tool::magnifier);
    auto& lens = view.tools().magnifier;
    auto drag = lens.press(at({100, 100}));
    EXPECT_EQ(lens.lensPoint(), (Point{100, 100}));
    drag->drag(at({120, 110}));
    EXPECT_EQ(lens.lensPoint(), (Point{120, 110}));
    drag->release(at({120, 110}));
    lens.hover(at({200, 200}));
    EXPECT_EQ(lens.lensPoint(), (Point{200, 200}));
    overlay->setTool(Tool::pen);
    EXPECT_FALSE(lens.lensPoint());
}
