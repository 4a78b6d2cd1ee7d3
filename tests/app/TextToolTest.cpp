#include "ToolTestSupport.h"

using zevrin::Point;
using zevrin::RGBA;
using zevrin::StepItem;
using zevrin::TextItem;
using zevrin::Tool;

class TextTool : public zevrin::test::ToolFixture
{
};

TEST_F(TextTool, FindsTheTopmostEditableTextAndShowsAHandOverIt)
{
    auto& view = drawingCanvas(Tool::text);
    auto below = std::make_shared<TextItem>("below", Point{100, 100}, RGBA(0, 0, 0, 1), 20);
    auto above = std::make_shared<TextItem>("above", Point{105, 100}, RGBA(0, 0, 0, 1), 20);
    zevrin::TextItemPtr step = std::make_shared<StepItem>(1, Point{300, 300}, RGBA(1, 0, 0, 1), 30);
    for (const auto& item : {below, above, step})
        view.addText(item);
    auto& tool = view.tools().text;
    EXPECT_EQ(tool.textAt({110, 110}), above);
    EXPECT_EQ(tool.textAt({300, 300}), nullptr) << "steps are not texts to edit";
    EXPECT_EQ(tool.cursor({110, 110}), Qt::OpenHandCursor);
    EXPECT_EQ(tool.cursor({500, 500}), Qt::IBeamCursor);
    EXPECT_EQ(tool.press(at({500, 500})), nullptr) << "a click on empty canvas drags nothing";
}

TEST_F(TextTool, AMoveEndedWithoutItsReleaseIsKeptAsOneUndoStep)
{
    auto& view = drawingCanvas(Tool::text);
    auto item = std::make_shared<TextItem>("note", Point{100, 100}, RGBA(0, 0, 0, 1), 20);
    view.addText(item);
    send(view, QEvent::MouseButtonPress, {110, 110}, Qt::LeftButton, Qt::LeftButton);
    send(view, QEvent::MouseMove, {150, 130}, Qt::NoButton, Qt::LeftButton);
    // Undo arrives before the release (a shortcut while the button is held).
    overlay->undo();
    EXPECT_FALSE(view.isDragging());
    EXPECT_EQ(item->origin, (Point{100, 100})) << "the move was its own step, now undone";
    overlay->redo();
    EXPECT_EQ(item->origin, (Point{140, 120}));
}
