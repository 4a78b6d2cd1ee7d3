/*
 * Drives the pen by calling press, drag and finish on the tool itself, with made-up points and a
 * clock moved by hand, and checks the stroke, the undo history and the ring that come of it.
 */
#include "ToolTestSupport.h"

using zevrin::Point;
using zevrin::Tool;

class PenTool : public zevrin::test::ToolFixture
{
};

TEST_F(PenTool, PressDragFinishBuildsAPressureStrokeWithOneUndoStep)
{
    auto& view = drawingCanvas(Tool::pen);
    auto drag = view.tools().pen.press(at({10, 10}, {}, 0.8));
    ASSERT_TRUE(drag);
    ASSERT_TRUE(drag->stroke());
    EXPECT_TRUE(drag->stroke()->usesPressure());
    clock.advance(0.01);
    drag->drag(at({40, 10}, {}, 0.4));
    drag->drag(at({40.3, 10}, {}, 0.4)); // too close to the last point
    // The press at 10 and the drag to 40 count; the last drag moved only 0.3 and adds no point.
    EXPECT_EQ(drag->stroke()->points().size(), 2u);
    EXPECT_TRUE(view.strokes().empty()) << "not ink before the finish";
    // A finish without a release commits the stroke as the release would, once.
    drag->finish();
    drag->finish();
    ASSERT_EQ(view.strokes().size(), 1u);
    overlay->undo();
    EXPECT_TRUE(view.strokes().empty());
    // One undo empties the history, so the second finish added no step of its own.
    EXPECT_FALSE(overlay->history().canUndo());
}

TEST_F(PenTool, RingAndCursor)
{
    auto& view = drawingCanvas(Tool::pen);
    overlay->setSize(12);
    overlay->setColor(zevrin::RGBA(0, 1, 0, 0.3));
    const auto look = view.tools().pen.ringLook();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->diameter, 12);
    EXPECT_EQ(look->dot, zevrin::RGBA(0, 1, 0, 1)) << "the dot is opaque";
    overlay->setSize(2);
    EXPECT_EQ(view.tools().pen.ringLook()->diameter, 8) << "never smaller than 8";
    EXPECT_EQ(view.tools().pen.cursor({1, 1}), Qt::BlankCursor);
}
