#include "ToolTestSupport.h"

#include "Core/Ink/Shapes.h"

using zevrin::Point;
using zevrin::Rect;
using zevrin::Tool;
namespace Shapes = zevrin::Shapes;

class ShapeTool : public zevrin::test::ToolFixture
{
};

TEST_F(ShapeTool, OutlineFollowsTheDragAndShiftOnlyWhileHeld)
{
    auto& view = drawingCanvas(Tool::rectangle);
    auto drag = view.tools().shape.press(at({100, 100}));
    drag->drag(at({200, 150}, Qt::ShiftModifier));
    EXPECT_EQ(drag->stroke()->pointBounds(), Rect(100, 100, 100, 100)) << "a square";
    drag->drag(at({200, 150}));
    EXPECT_EQ(drag->stroke()->pointBounds().size, (zevrin::Size{100, 50}));
    drag->release(at({200, 150}));
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_TRUE(view.strokes()[0]->isPolyline);
}

TEST_F(ShapeTool, AClickOrATinyDragMakesNothing)
{
    for (Point end : {Point{100, 100}, Point{102, 101}}) {
        auto& view = drawingCanvas(Tool::line);
        auto drag = view.tools().shape.press(at({100, 100}));
        drag->drag(at(end));
        drag->finish();
        EXPECT_TRUE(view.strokes().empty());
        EXPECT_FALSE(overlay->history.canUndo());
    }
}
