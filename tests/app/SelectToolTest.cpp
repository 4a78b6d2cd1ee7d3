#include "ToolTestSupport.h"

using zevrin::InkPoint;
using zevrin::InkStroke;
using zevrin::RGBA;
using zevrin::StrokeKind;
using zevrin::Tool;

class SelectTool : public zevrin::test::ToolFixture
{
};

TEST_F(SelectTool, SelectionGoesWithAnotherToolAndADragEndsWithItsRelease)
{
    auto& view = drawingCanvas(Tool::select);
    auto stroke = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 4, StrokeKind::pen, false);
    stroke->setPoints({InkPoint({10, 10}, 0.5)});
    view.add(stroke);
    auto& select = view.tools().select;
    select.select({stroke}, {});
    EXPECT_TRUE(view.hasSelection());
    EXPECT_EQ(select.selectedStrokes().size(), 1u);

    send(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(view.isDragging());
    send(view, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(view.isDragging());

    overlay->setTool(Tool::pen);
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(view.strokes().size(), 1u) << "dropping a selection keeps its ink";
}
