#include "ToolTestSupport.h"

using zevrin::BrushRing;
using zevrin::Point;
using zevrin::Tool;
namespace ToolRules = zevrin::ToolRules;

class EraserTool : public zevrin::test::ToolFixture
{
};

TEST_F(EraserTool, AreaAndStrokeModesShowTheirRingAndCursor)
{
    auto& view = drawingCanvas(Tool::eraser);
    overlay->setSize(10);
    auto& area = view.tools().eraser;
    auto& strokes = view.tools().strokeEraser;
    EXPECT_EQ(area.mode(), zevrin::EraserTool::Mode::area);
    EXPECT_EQ(strokes.mode(), zevrin::EraserTool::Mode::stroke);
    EXPECT_EQ(area.ringLook(), (BrushRing::Look{BrushRing::Shape::round,
                                                ToolRules::eraserDiameter(10), std::nullopt}));
    EXPECT_FALSE(strokes.ringLook());
    EXPECT_EQ(area.cursor({1, 1}), Qt::BlankCursor);
    EXPECT_EQ(strokes.cursor({1, 1}), Qt::CrossCursor);
}

TEST_F(EraserTool, OneDragIsOneObjectThatEndsWithTheRelease)
{
    auto& view = drawingCanvas(Tool::eraser);
    send(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(view.isDragging());
    EXPECT_EQ(view.activeStroke(), nullptr) << "erasing draws no stroke";
    send(view, QEvent::MouseMove, {300, 100}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view.hover(), (Point{300, 100})) << "the ring follows the tip";
    send(view, QEvent::MouseButtonRelease, {300, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(view.isDragging());
}
