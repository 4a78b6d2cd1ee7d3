/*
 * Plays mouse and key input into a drawing canvas to check the text tool's life cycle: a click
 * opens an editor, typing fills it, and Esc, another click or a tool change closes it and commits
 * the text. Commits go through the overlay's history, so most tests then undo and redo to see how
 * many steps were recorded. Items added straight to the view serve as existing texts and leave no
 * step behind. The last tests compare painted pixels to see what the canvas and the editor each
 * draw.
 */
#include "ToolTestSupport.h"

#include "Foundation/Brand.h"
#include "Overlay/TextEditor.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdlib>

using zevrin::Point;
using zevrin::RGBA;
using zevrin::StepItem;
using zevrin::TextItem;
using zevrin::Tool;

class TextTool : public zevrin::test::ToolFixture
{
protected:
    zevrin::TextEditor& clickToType(zevrin::InkCanvasView& view, QPointF at)
    {
        // The editor is fetched only after both press and release, since the whole click is what
        // opens it.
        send(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        zevrin::TextEditor* editor = view.tools().text.editor();
        EXPECT_NE(editor, nullptr) << "a click with the text tool opens the editor";
        return *editor;
    }
    void escape(QWidget& editor) { key(editor, Qt::Key_Escape); }
};

TEST_F(TextTool, FindsTheTopmostEditableTextAndShowsAHandOverIt)
{
    auto& view = drawingCanvas(Tool::text);
    auto below = std::make_shared<TextItem>("below", Point{100, 100}, RGBA(0, 0, 0, 1), 20);
    auto above = std::make_shared<TextItem>("above", Point{105, 100}, RGBA(0, 0, 0, 1), 20);
    // Held as a TextItemPtr so that the braced list in the loop below has a single element type;
    // the loop could not deduce one otherwise.
    zevrin::TextItemPtr step = std::make_shared<StepItem>(1, Point{300, 300}, RGBA(1, 0, 0, 1), 30);
    for (const auto& item : {below, above, step})
        view.addText(item);
    auto& tool = view.tools().text;
    // The point lies in both texts, and the one added later wins because it is painted on top.
    EXPECT_EQ(tool.textAt({110, 110}), above);
    EXPECT_EQ(tool.textAt({300, 300}), nullptr) << "steps are not texts to edit";
    EXPECT_EQ(tool.cursor({110, 110}), Qt::OpenHandCursor);
    EXPECT_EQ(tool.cursor({500, 500}), Qt::IBeamCursor);
    // A null result means there is no drag to follow.
    EXPECT_EQ(tool.press(at({500, 500})), nullptr) << "a click on empty canvas drags nothing";
}

// The press grabs the item 10 points right of and below its origin. The move to (150, 130) shifts
// it by (40, 20), from (100, 100) to (140, 120). Undo first has to close the open drag as a step
// of its own and then take that step back; otherwise redo would have nothing to restore.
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

namespace {

// The canvas point a text typed after a click at `p` starts at, for a font size.
Point typedOrigin(Point p, double fontSize)
{
    // For a click at (200, 150) and size 20, y is 150 - 15 + insetY. That is the editor's top
    // edge, 135, plus the inset between the edge and the text, so the committed item appears where
    // it was typed.
    return Point{p.x, p.y - 0.75 * fontSize + zevrin::TextTool::insetY};
}

} // namespace

TEST_F(TextTool, TypingThenEscAddsOneItemAtTheClickWithOneUndoStep)
{
    auto& view = drawingCanvas(Tool::text);
    overlay->setSize(4); // font size 20
    const double size = zevrin::ToolRules::fontSize(4);
    auto& editor = clickToType(view, {200, 150});
    EXPECT_EQ(editor.parentWidget(), &view);
    // The corner is 4 left of the click and three quarters of the font size above it: 200 - 4 =
    // 196 and 150 - 0.75 * 20 = 135.
    EXPECT_EQ(editor.geometry().topLeft(), QPoint(196, 135));
    EXPECT_GE(editor.width(), 30);
    const int emptyWidth = editor.width();
    QTest::keyClicks(&editor, "Hello");
    EXPECT_GT(editor.width(), emptyWidth) << "the editor grows to the right with the text";
    EXPECT_EQ(editor.geometry().topLeft(), QPoint(196, 135)) << "its corner stays";
    escape(editor);

    EXPECT_FALSE(view.isEditingText());
    EXPECT_TRUE(overlay->drawMode()) << "Esc after typing keeps drawing";
    ASSERT_EQ(view.texts().size(), 1u);
    const zevrin::TextItemPtr item = view.texts().front();
    EXPECT_EQ(item->text, "Hello");
    EXPECT_EQ(item->origin, typedOrigin({200, 150}, size));
    EXPECT_EQ(item->fontSize, size);
    EXPECT_EQ(item->color, overlay->penColor());

    overlay->undo();
    EXPECT_TRUE(view.texts().empty());
    // Keystrokes inside the editor must not reach the overlay's history, so a single undo empties
    // it.
    EXPECT_FALSE(overlay->history().canUndo()) << "one step only";
    overlay->redo();
    ASSERT_EQ(view.texts().size(), 1u);
    // Compared by pointer: a copy with equal contents would leave other holders of the item
    // pointing at something no longer on the canvas.
    EXPECT_EQ(view.texts().front(), item) << "redo brings back the very item";
}

TEST_F(TextTool, EscOnAnEmptyNewTextLeavesDrawModeAndMakesNothing)
{
    auto& view = drawingCanvas(Tool::text);
    auto& editor = clickToType(view, {100, 100});
    // Spaces, a line break and a tab still count as nothing typed, so Esc here leaves draw mode,
    // while after real text it only closes the editor.
    QTest::keyClicks(&editor, "  ");
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClick(&editor, Qt::Key_Tab);
    escape(editor);
    EXPECT_FALSE(view.isEditingText());
    EXPECT_TRUE(view.texts().empty()) << "blank input never makes an item";
    EXPECT_FALSE(overlay->history().canUndo());
    EXPECT_FALSE(overlay->drawMode());
}

TEST_F(TextTool, OuterBlanksAreTrimmedAndInnerLineBreaksStay)
{
    auto& view = drawingCanvas(Tool::text);
    auto& editor = clickToType(view, {100, 100});
    const int oneLine = editor.height();
    QTest::keyClicks(&editor, "  first line");
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "second  ");
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_GT(editor.height(), oneLine) << "the editor grows downwards with each line";
    // A command that commits pending ink closes the editor too.
    overlay->setTool(Tool::pen);
    EXPECT_FALSE(view.isEditingText());
    ASSERT_EQ(view.texts().size(), 1u);
    // Only the outside is trimmed: two leading spaces, two trailing ones and the last line break
    // go, while the break between the lines stays.
    EXPECT_EQ(view.texts().front()->text, "first line\nsecond");
    EXPECT_TRUE(overlay->drawMode());
}

TEST_F(TextTool, AnExistingItemRecordsOnlyWhatChanged)
{
    auto& view = drawingCanvas(Tool::text);
    const RGBA black(0, 0, 0, 1);
    auto item = std::make_shared<TextItem>("note", Point{100, 100}, black, 24);
    view.addText(item);
    auto& tool = view.tools().text;

    // Opened and closed unchanged: nothing is recorded.
    tool.startEditing(std::nullopt, item);
    ASSERT_TRUE(tool.isEditingText());
    EXPECT_EQ(tool.editing(), item);
    EXPECT_EQ(tool.editor()->toPlainText(), "note");
    // The editor sits 4 left of and 2 above the item's origin, which keeps the text in place when
    // editing starts.
    EXPECT_EQ(tool.editor()->geometry().topLeft(), QPoint(96, 98));
    escape(*tool.editor());
    // This also relies on addText recording nothing by itself.
    EXPECT_FALSE(overlay->history().canUndo());
    EXPECT_TRUE(overlay->drawMode());

    // Only the colour changed while typing: one step.
    tool.startEditing(std::nullopt, item);
    const RGBA blue = zevrin::Brand::penPalette.at(4).color;
    overlay->setColor(blue);
    // The colour goes to the open editor first and reaches the item when the editor closes, which
    // makes it one step.
    EXPECT_EQ(tool.editorColor(), blue);
    escape(*tool.editor());
    EXPECT_EQ(item->color, blue);
    EXPECT_EQ(item->text, "note");
    EXPECT_EQ(item->origin, (Point{100, 100})) << "origin and size stay";
    EXPECT_EQ(item->fontSize, 24);
    overlay->undo();
    EXPECT_EQ(item->color, black);
    EXPECT_FALSE(overlay->history().canUndo());
    overlay->redo();
    EXPECT_EQ(item->color, blue);
}

TEST_F(TextTool, ErasingAllTheTextRemovesTheItemAndUndoRestoresIt)
{
    auto& view = drawingCanvas(Tool::text);
    auto item = std::make_shared<TextItem>("gone", Point{100, 100}, RGBA(1, 0, 0, 1), 24);
    view.addText(item);
    auto& tool = view.tools().text;
    tool.startEditing(std::nullopt, item);
    tool.editor()->selectAll();
    QTest::keyClick(tool.editor(), Qt::Key_Backspace);
    tool.commitText();
    EXPECT_TRUE(view.texts().empty());
    EXPECT_EQ(tool.editing(), nullptr);
    overlay->undo();
    ASSERT_EQ(view.texts().size(), 1u);
    EXPECT_EQ(view.texts().front(), item);
    EXPECT_EQ(item->origin, (Point{100, 100}));
    // The removal is recorded as a removal, not as a change to empty text, so the restored item
    // still has its old words.
    EXPECT_EQ(item->text, "gone");
    overlay->redo();
    EXPECT_TRUE(view.texts().empty());
}

TEST_F(TextTool, OneEditorAtATimeAndTheEditedItemIsNotPainted)
{
    auto& view = drawingCanvas(Tool::text);
    auto& first = clickToType(view, {100, 100});
    QTest::keyClicks(&first, "one");
    // A second click commits the first text before opening the next editor.
    auto& second = clickToType(view, {400, 300});
    EXPECT_NE(&first, &second);
    EXPECT_EQ(view.texts().size(), 1u);
    int shown = 0;
    // Counts visible editors rather than children, so a closed editor still waiting for deletion
    // would not matter.
    for (const auto* editor : view.findChildren<zevrin::TextEditor*>())
        shown += editor->isVisibleTo(&view) ? 1 : 0;
    EXPECT_EQ(shown, 1);
    second.setPlainText("two");
    view.tools().text.commitText();
    EXPECT_EQ(view.texts().size(), 2u);

    // While an item is edited the canvas leaves it to the editor.
    const zevrin::TextItemPtr item = view.texts().front();
    // Taken before editing starts, so both paintings cover the same area.
    const zevrin::Rect area = item->hitBounds();
    // Calls the canvas's own drawing directly, so the editor, a child widget, adds no pixels to
    // the count.
    auto painted = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.draw(painter, area);
        painter.end();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        return count;
    };
    EXPECT_GT(painted(), 0);
    view.tools().text.startEditing(std::nullopt, item);
    // Zero also needs the second text left out: it lies near (400, 300), outside the area passed
    // to draw.
    EXPECT_EQ(painted(), 0);
}

TEST_F(TextTool, TheEditorFramesWhatIsTyped)
{
    auto& view = drawingCanvas(Tool::text);
    auto& editor = clickToType(view, {200, 200});
    QTest::keyClicks(&editor, "framed");
    QImage shown(view.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    // Without the window background flag, whatever is not painted stays transparent, which the
    // last check needs.
    view.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    // White 0.5 at alpha 0.67 all round, one point wide; the rounded corners left out.
    const QRect frame = editor.geometry();
    auto border = [&](int x, int y) {
        // The image stores colours multiplied by alpha, so a grey of 128 at alpha 0.67 reads as
        // about 86. Dividing it out allows comparison with the plain grey.
        const QRgb p = qUnpremultiply(shown.pixel(x, y));
        return std::abs(qAlpha(p) - zevrin::TextEditor::borderAlpha) <= 8 &&
               std::abs(qRed(p) - zevrin::TextEditor::borderGray) <= 8;
    };
    int missing = 0;
    for (int y = frame.top() + 4; y <= frame.bottom() - 4; ++y)
        missing += (border(frame.left(), y) ? 0 : 1) + (border(frame.right(), y) ? 0 : 1);
    for (int x = frame.left() + 4; x <= frame.right() - 4; ++x)
        missing += (border(x, frame.top()) ? 0 : 1) + (border(x, frame.bottom()) ? 0 : 1);
    EXPECT_EQ(missing, 0);
    // Two points in is past the one-point border and still left of the text.
    EXPECT_EQ(qAlpha(shown.pixel(frame.left() + 2, frame.center().y())), 0) << "no background";
}
