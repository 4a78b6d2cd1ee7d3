#include "ToolTestSupport.h"

#include "Core/Ink/Tool.h"

using zevrin::Point;
using zevrin::RGBA;
using zevrin::StrokeKind;
using zevrin::Tool;
namespace ToolRules = zevrin::ToolRules;

class HighlighterTool : public zevrin::test::ToolFixture
{
};

TEST_F(HighlighterTool, SweepOverEmptyCanvasStaysAsDrawnWithOneUndoStep)
{
    auto& view = drawingCanvas(Tool::highlighter);
    overlay->setColor(RGBA(1, 1, 0, 1));
    auto drag = view.tools().highlighter.press(at({10, 100}));
    for (double x = 20; x <= 200; x += 20)
        drag->drag(at({x, 101}));
    drag->release(at({200, 101}));
    ASSERT_EQ(view.strokes().size(), 1u);
    const auto& s = *view.strokes()[0];
    EXPECT_EQ(s.kind, StrokeKind::highlighter);
    EXPECT_EQ(s.color, RGBA(1, 1, 0, ToolRules::highlighterAlpha));
    EXPECT_TRUE(view.tools().highlighter.pendingHighlights().empty());
    EXPECT_TRUE(overlay->history.canUndo());
}

TEST_F(HighlighterTool, RingIsARoundedSquareOfTheStrokeWidth)
{
    auto& view = drawingCanvas(Tool::highlighter);
    overlay->setSize(10);
    const auto look = view.tools().highlighter.ringLook();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->shape, zevrin::BrushRing::Shape::roundedSquare);
    EXPECT_EQ(look->diameter, ToolRules::highlighterWidth(10));
}
