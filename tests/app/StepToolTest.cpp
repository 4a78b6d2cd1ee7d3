#include "ToolTestSupport.h"

using zevrin::Point;
using zevrin::Tool;

class StepTool : public zevrin::test::ToolFixture
{
};

TEST_F(StepTool, EachPressPutsTheNextNumberAndBeginsNoDrag)
{
    auto& view = drawingCanvas(Tool::step);
    overlay->setSize(2);
    auto& tool = view.tools().step;
    EXPECT_EQ(tool.press(at({100, 100})), nullptr);
    EXPECT_EQ(tool.press(at({200, 100})), nullptr);
    ASSERT_EQ(view.texts().size(), 2u);
    EXPECT_EQ(view.texts()[1]->text, QStringLiteral("2"));
    EXPECT_EQ(view.texts()[1]->fontSize, 30) << "never smaller than 30";
    EXPECT_EQ(tool.cursor({1, 1}), Qt::PointingHandCursor);
    overlay->undo();
    overlay->undo();
    EXPECT_TRUE(view.texts().empty());
}
