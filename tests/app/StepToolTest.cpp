/*
 * Presses the step tool on a fake canvas and reads back the numbered badges, which are placed as
 * text items.
 */
#include "FakeToolContext.h"

#include "Overlay/TextItem.h"

#include <gtest/gtest.h>

using zevrin::Tool;
using zevrin::test::FakeToolContext;

TEST(StepTool, EachPressPutsTheNextNumberAndBeginsNoDrag)
{
    FakeToolContext canvas;
    canvas.drawing.tool = Tool::step;
    canvas.drawing.penSize = 2;
    auto& tool = canvas.tools().step;
    EXPECT_EQ(tool.press(canvas.at({100, 100})), nullptr);
    EXPECT_EQ(tool.press(canvas.at({200, 100})), nullptr);
    ASSERT_EQ(canvas.texts().size(), 2u);
    // The number is text on the item, counted from the badges present at the press: one before it
    // gives "2".
    EXPECT_EQ(canvas.texts()[1]->text, QStringLiteral("2"));
    EXPECT_EQ(canvas.texts()[1]->fontSize, 30) << "never smaller than 30";
    EXPECT_EQ(tool.cursor({1, 1}), Qt::PointingHandCursor);

    // Numbers are counted, not stored: with the first undone, the next badge repeats "2".
    canvas.history.undo();
    EXPECT_EQ(tool.press(canvas.at({300, 100})), nullptr);
    ASSERT_EQ(canvas.texts().size(), 2u);
    EXPECT_EQ(canvas.texts()[1]->text, QStringLiteral("2"));
    // Two badges are left and two undos remove them, so each press is one step of history.
    canvas.history.undo();
    canvas.history.undo();
    EXPECT_TRUE(canvas.texts().empty());
}
