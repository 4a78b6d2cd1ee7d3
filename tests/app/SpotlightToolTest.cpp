/*
 * Checks the spotlight across two displays side by side: the tool on the display under the pointer
 * has a hole in its own coordinates, the other has none. Drawing goes to a recording context, so
 * the test inspects the fill itself rather than pixels.
 */
#include "ToolTestSupport.h"

#include "support/RecordingDrawingContext.h"

#include <QPainter>

using zevrin::Point;
using zevrin::Rect;
using zevrin::Tool;
using zevrin::test::RecordingDrawingContext;

class SpotlightTool : public zevrin::test::ToolFixture
{
};

TEST_F(SpotlightTool, TheHoleFollowsThePointerOnItsOwnDisplayOnly)
{
    displays.push_back({2, QRect(800, 0, 800, 600), nullptr});
    makeOverlay();
    pointer = {900, 120};
    overlay->setTool(Tool::spotlight);
    // The second display starts at x = 800, so the pointer at 900 is 100 in its canvas.
    EXPECT_EQ(canvas(2).tools().spotlight.hole(), (Point{100, 120}));
    EXPECT_FALSE(canvas(1).tools().spotlight.hole());

    // Darkened everywhere but the hole: one even-odd fill.
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    RecordingDrawingContext context;
    canvas(2).tools().spotlight.draw(painter, context, Rect(0, 0, 800, 600));
    const auto fills = context.ops(RecordingDrawingContext::OpKind::fill);
    ASSERT_EQ(fills.size(), 1u);
    // Even-odd leaves an area enclosed twice unpainted, which lets one path both darken the canvas
    // and spare the hole.
    EXPECT_EQ(fills[0].rule, zevrin::FillRule::evenOdd);

    // Nothing darkens once draw mode is off.
    overlay->setDrawMode(false);
    RecordingDrawingContext off;
    canvas(2).tools().spotlight.draw(painter, off, Rect(0, 0, 800, 600));
    EXPECT_TRUE(off.ops(RecordingDrawingContext::OpKind::fill).empty());
}
