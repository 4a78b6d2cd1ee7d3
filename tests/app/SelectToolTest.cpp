/*
 * Plays mouse gestures on a canvas whose active tool is the select tool, then checks what ends up
 * selected and how strokes and texts were changed. Items are built first, put on the canvas where
 * the test needs them there, and selected either by a gesture or directly through the tool. Tests
 * that count undo steps clear the history after this setup, so that a false canUndo after a single
 * undo proves that the action was one step. The overlay, its history and the manual clock belong
 * to the fixture and are shared by the helpers and the test body.
 */
#include "Overlay/SelectTool.h"
#include "Core/Ink/UndoHistory.h"
#include "Overlay/TextItem.h"
#include "ToolTestSupport.h"

#include <QImage>
#include <QPainter>

using zevrin::InkCanvasView;
using zevrin::InkPoint;
using zevrin::InkStroke;
using zevrin::InkStrokePtr;
using zevrin::OverlayManager;
using zevrin::Point;
using zevrin::Rect;
using zevrin::RGBA;
using zevrin::StepItem;
using zevrin::StrokeKind;
using zevrin::TextItem;
using zevrin::TextItemPtr;
using zevrin::Tool;

// Inside the tests this fixture's name hides the tool's own class, which is why the tool is
// written as zevrin::SelectTool throughout.
class SelectTool : public zevrin::test::ToolFixture
{
protected:
    // Builds a stroke without putting it on a canvas; the caller adds or selects it. Each sample
    // gets pressure 0.5, which the move test later expects to find unchanged.
    InkStrokePtr stroke(std::vector<Point> points, StrokeKind kind = StrokeKind::pen,
                        RGBA color = RGBA(1, 0, 0, 1), double width = 4)
    {
        auto s = std::make_shared<InkStroke>(color, width, kind, false);
        std::vector<InkPoint> samples;
        for (Point p : points)
            samples.emplace_back(p, 0.5);
        s->setPoints(samples);
        return s;
    }
    TextItemPtr text(Point origin, double fontSize = 20, RGBA color = RGBA(1, 0, 0, 1))
    {
        return std::make_shared<TextItem>(QStringLiteral("Hello world"), origin, color, fontSize);
    }
    zevrin::SelectTool& tool(InkCanvasView& view) { return view.tools().select; }
    // Presses at the first point, drags through the others and releases at the last. A single
    // point gives a press and release with no drag between them, which is a click. The list must
    // not be empty, because front() and back() are read unconditionally.
    void gesture(InkCanvasView& view, const std::vector<Point>& points,
                 Qt::KeyboardModifiers modifiers = {})
    {
        view.mouseDown(at(points.front(), modifiers));
        for (std::size_t i = 1; i < points.size(); ++i) {
            clock.advance(0.01);
            view.mouseDragged(at(points[i], modifiers));
        }
        view.mouseUp(at(points.back(), modifiers));
    }
    // Counts "Zevrin.selectionMoving" posted by the manager from now on.
    void countMoving()
    {
        moving = 0;
        // The observer is kept in a member because the subscription has to outlive this call: the
        // notifications arrive during the gestures that follow.
        movingObserver = std::make_unique<QObject>();
        notificationCenter.observe(
            OverlayManager::selectionMoving, movingObserver.get(),
            [this](const zevrin::Notification&) { ++moving; }, overlay.get());
    }
    int moving = 0;
    std::unique_ptr<QObject> movingObserver;
};

TEST_F(SelectTool, SelectionGoesWithAnotherToolAndADragEndsWithItsRelease)
{
    auto& view = drawingCanvas(Tool::select);
    auto s = stroke({{10, 10}});
    view.add(s);
    tool(view).select({s}, {});
    EXPECT_TRUE(view.hasSelection());

    // These go in as Qt events instead of direct mouseDown calls, so the canvas's event handling
    // is covered too. The release reports no button as still held, as Qt does once the last one is
    // up.
    send(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(view.isDragging());
    send(view, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(view.isDragging());

    overlay->setTool(Tool::pen);
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(view.strokes().size(), 1u) << "dropping a selection keeps its ink";
}

TEST_F(SelectTool, AClickPicksTheTextOverAStrokeAndAStillReleaseRecordsNothing)
{
    auto& view = drawingCanvas(Tool::select);
    auto t = text({100, 100});
    auto under = stroke({{90, 110}, {300, 110}});
    auto alone = stroke({{100, 400}, {200, 400}});
    view.add(under);
    view.add(alone);
    view.addText(t);
    overlay->clearHistory();

    // The lower stroke runs along y = 110, from left of the text's origin to x = 300, so the two
    // compete for this click and the text has to win.
    const Point onText = t->bounds().center();
    gesture(view, {onText});
    EXPECT_EQ(tool(view).selectedTexts(), std::vector<TextItemPtr>{t});
    EXPECT_TRUE(tool(view).selectedStrokes().empty());
    EXPECT_FALSE(overlay->history().canUndo()) << "a click moves nothing";

    // The click is 5 points below a line of width 4, so 3 points outside its ink, and midway
    // between its two samples. Picking therefore has some tolerance and measures to the segment,
    // not to the samples.
    gesture(view, {{150, 405}});
    EXPECT_EQ(tool(view).selectedStrokes(), std::vector<InkStrokePtr>{alone});
    EXPECT_TRUE(tool(view).selectedTexts().empty());
}

TEST_F(SelectTool, ABandCatchesStrokesByTheirPointsAndTextsByTheirBounds)
{
    auto& view = drawingCanvas(Tool::select);
    auto diagonal = stroke({{100, 100}, {200, 200}});
    auto t = text({300, 300});
    view.add(diagonal);
    view.addText(t);

    // Inside the diagonal's bounding box but holding none of its points.
    gesture(view, {{150, 105}, {195, 140}});
    // The missed band selects nothing, and its rectangle is gone once the button is up.
    EXPECT_FALSE(view.hasSelection());
    EXPECT_FALSE(tool(view).bandRect());

    // One sample inside is enough: (100, 100) lies in this band while (200, 200) is far outside.
    gesture(view, {{90, 90}, {110, 110}});
    EXPECT_EQ(tool(view).selectedStrokes(), std::vector<InkStrokePtr>{diagonal});

    // The band reaches just 2 points into the text's corner, so touching the bounds is enough and
    // they need not be enclosed. It is also drawn up and to the left, and it replaces the stroke
    // selected before.
    const Rect b = t->bounds();
    // Drawn from outside towards the text, so the press picks nothing.
    gesture(view, {{b.maxX() + 40, b.maxY() + 40}, {b.maxX() - 2, b.maxY() - 2}});
    EXPECT_TRUE(tool(view).selectedStrokes().empty());
    EXPECT_EQ(tool(view).selectedTexts(), std::vector<TextItemPtr>{t});
}

TEST_F(SelectTool, ATinyBandIsAClickOnEmptyCanvasThatEndsAGrabEdit)
{
    auto& view = drawingCanvas(Tool::select);
    auto s = stroke({{100, 100}, {200, 100}});
    view.add(s);
    tool(view).select({s}, {});
    // Sets by hand the state of an edit begun with the mouse while the highlighter was active,
    // which the click below must unwind.
    overlay->state().toolBeforeEdit = Tool::highlighter;
    overlay->state().editFromMouse = true;

    // A band of 2 by 2 points counts as a click. It drops the selection, brings back the
    // remembered tool, forgets it and leaves draw mode.
    gesture(view, {{500, 500}, {502, 502}});
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(overlay->tool(), Tool::highlighter);
    EXPECT_FALSE(overlay->state().toolBeforeEdit);
    EXPECT_FALSE(overlay->drawMode());
}

TEST_F(SelectTool, AMoveIsOneUndoStepAndPostsMovingPastTwoPoints)
{
    auto& view = drawingCanvas(Tool::select);
    auto s = stroke({{100, 100}, {200, 150}});
    auto t = text({120, 200});
    view.add(s);
    view.addText(t);
    tool(view).select({s}, {t});
    overlay->clearHistory();
    countMoving();

    // (150, 125) is the middle of the stroke, so the press lands on a selected item and the drag
    // carries the text along with it.
    view.mouseDown(at({150, 125}));
    view.mouseDragged(at({151, 126}));
    EXPECT_EQ(moving, 0) << "a jitter is not a move yet";
    view.mouseDragged(at({155, 128}));
    view.mouseDragged(at({160, 130}));
    view.mouseUp(at({160, 130}));
    // The two drags beyond the threshold post once each; the first drag, about 1.4 points from the
    // press, and the release post nothing.
    EXPECT_EQ(moving, 2);
    // The offset counts from the press, (160, 130) - (150, 125) = (10, 5), so the distance covered
    // during the jitter is not lost.
    EXPECT_EQ(s->points().front().location, (Point{110, 105}));
    EXPECT_EQ(s->points().back().location, (Point{210, 155}));
    EXPECT_EQ(s->points().front().pressure, 0.5);
    EXPECT_EQ(t->origin, (Point{130, 205}));

    overlay->undo();
    EXPECT_EQ(s->points().front().location, (Point{100, 100}));
    EXPECT_EQ(t->origin, (Point{120, 200}));
    EXPECT_FALSE(overlay->history().canUndo()) << "the whole drag was one step";
    overlay->redo();
    EXPECT_EQ(s->points().back().location, (Point{210, 155}));
    EXPECT_EQ(t->origin, (Point{130, 205}));
}

TEST_F(SelectTool, ResizingScalesFontSizesByTheHandlesRatioWithinLimits)
{
    struct Case
    {
        int handle;
        double fontSize;
        double widthFactor;  // new content width over the old, for the dragged side
        double heightFactor; // likewise for the height
        double expected;
    };
    // The corner case gives sqrt(4 * 1) = 2, so 20 becomes 40. The last two cases hit the limits:
    // 300 * 2 = 600 is held at 400, and 10 * 0.25 = 2.5 is raised to 6.
    const std::vector<Case> cases{
        {3, 20, 2, 1, 40}, // right middle: the width ratio
        {1, 20, 1, 3, 60}, // top middle: the height ratio
        {4, 20, 4, 1, 40}, // corner: the geometric mean
        {3, 300, 2, 1, 400}, {7, 10, 0.25, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        auto& view = drawingCanvas(Tool::select);
        auto t = text({200, 200}, c.fontSize);
        view.addText(t);
        tool(view).select({}, {t});
        overlay->clearHistory();
        const Rect b = t->bounds();
        // The handles sit on the selection box, which is larger than the text's bounds. The
        // pointer nevertheless names the new place of the content's edge, so the margin must not
        // enter the ratio.
        const Rect handle = zevrin::SelectTool::handleRects(
            tool(view).selectionBox())[static_cast<std::size_t>(c.handle)];
        // Where the content's dragged edges go.
        Point to{b.maxX() + b.width() * (c.widthFactor - 1),
                 b.maxY() + b.height() * (c.heightFactor - 1)};
        // The top handle keeps the bottom edge fixed: a height factor of 3 puts the new top three
        // old heights above it.
        if (c.handle == 1)
            to = {b.midX(), b.maxY() - b.height() * c.heightFactor};
        // The left handle keeps the right edge fixed, so the new left edge is a quarter of the old
        // width away from it.
        if (c.handle == 7)
            to = {b.maxX() - b.width() * c.widthFactor, b.midY()};
        gesture(view, {handle.center(), to});
        EXPECT_NEAR(t->fontSize, c.expected, 1e-6);
        overlay->undo();
        EXPECT_NEAR(t->fontSize, c.fontSize, 1e-9);
        EXPECT_FALSE(overlay->history().canUndo());
    }
}

TEST_F(SelectTool, ResizingStretchesStrokePointsButNotTheirWidthAndShiftKeepsTheAspect)
{
    auto& view = drawingCanvas(Tool::select);
    auto s = stroke({{100, 100}, {200, 150}});
    view.add(s);
    tool(view).select({s}, {});
    const auto handles = zevrin::SelectTool::handleRects(tool(view).selectionBox());

    // Moving the right edge from 200 to 300 doubles the width from 100 to 200, while the y values
    // stay as they were.
    gesture(view, {handles[3].center(), {300, 125}});
    EXPECT_EQ(s->points().back().location, (Point{300, 150}));
    EXPECT_EQ(s->width, 4);

    // Shift on a corner scales evenly, around the opposite corner.
    const auto again = zevrin::SelectTool::handleRects(tool(view).selectionBox());
    // The handles are read again because the first resize moved them. Without Shift this target
    // would give 400 by 60; with it the box must stay 200 : 50, whatever size results.
    gesture(view, {again[4].center(), {500, 160}}, Qt::ShiftModifier);
    const Rect box = s->pointBounds();
    EXPECT_NEAR(box.width() / box.height(), 200.0 / 50.0, 1e-6);
    EXPECT_EQ(box.origin, (Point{100, 100}));
}

TEST_F(SelectTool, RecolouringKeepsAHighlightersAlphaAndIsOneUndoStep)
{
    auto& view = drawingCanvas(Tool::select);
    auto pen = stroke({{100, 100}, {200, 100}});
    auto marker =
        stroke({{100, 200}, {200, 200}}, StrokeKind::highlighter, RGBA(1, 1, 0, 0.45), 20);
    auto t = text({100, 300});
    view.add(pen);
    view.add(marker);
    view.addText(t);
    tool(view).select({pen, marker}, {t});
    overlay->clearHistory();

    // The alpha of 0.8 differs from the highlighter's 0.45, so the checks can tell a kept alpha
    // from a copied one; pen and text take the new colour whole.
    const RGBA blue(0, 0, 1, 0.8);
    tool(view).recolorSelection(blue);
    EXPECT_EQ(pen->color, blue);
    EXPECT_EQ(marker->color, RGBA(0, 0, 1, 0.45));
    EXPECT_EQ(t->color, blue);

    overlay->undo();
    EXPECT_EQ(pen->color, RGBA(1, 0, 0, 1));
    EXPECT_EQ(marker->color, RGBA(1, 1, 0, 0.45));
    EXPECT_EQ(t->color, RGBA(1, 0, 0, 1));
    EXPECT_FALSE(overlay->history().canUndo());
    overlay->redo();
    EXPECT_EQ(marker->color, RGBA(0, 0, 1, 0.45));
}

TEST_F(SelectTool, TheCommonColourIsNoneForMixedColours)
{
    auto& view = drawingCanvas(Tool::select);
    auto red = stroke({{100, 100}, {200, 100}});
    auto t = text({100, 300});
    auto blue = stroke({{100, 200}, {200, 200}}, StrokeKind::pen, RGBA(0, 0, 1, 1));
    // The items are never added to the canvas: the common colour is worked out from the selection
    // alone. An empty selection has none, just like a mixed one.
    tool(view).select({red}, {t});
    EXPECT_EQ(tool(view).selectionColor(), RGBA(1, 0, 0, 1));
    tool(view).select({red, blue}, {});
    EXPECT_FALSE(tool(view).selectionColor());
    tool(view).clearSelection();
    EXPECT_FALSE(tool(view).selectionColor());
}

TEST_F(SelectTool, APenSizeChangesPenStrokesAndTextsButNotHighlightersOrSteps)
{
    auto& view = drawingCanvas(Tool::select);
    auto pen = stroke({{100, 100}, {200, 100}});
    auto marker =
        stroke({{100, 200}, {200, 200}}, StrokeKind::highlighter, RGBA(1, 1, 0, 0.45), 20);
    auto t = text({100, 300});
    auto step = std::make_shared<StepItem>(1, Point{400, 400}, RGBA(1, 0, 0, 1), 30);
    view.add(pen);
    view.add(marker);
    view.addText(t);
    view.addText(step);
    tool(view).select({pen, marker}, {t, step});
    overlay->clearHistory();
    countMoving();

    tool(view).resizeSelection(8);
    EXPECT_EQ(pen->width, 8);
    EXPECT_EQ(t->fontSize, 40);
    EXPECT_EQ(marker->width, 20);
    EXPECT_EQ(step->fontSize, 30);
    // Two items changed but one notification was posted, so it stands for the whole change and not
    // for an item.
    EXPECT_EQ(moving, 1);
    tool(view).resizeSelection(2);
    // Text size does not scale in proportion to pen size: going from 8 to 2 takes the font from 40
    // to 16, not to 10.
    EXPECT_EQ(t->fontSize, 16);

    overlay->undo();
    EXPECT_EQ(t->fontSize, 40);
    overlay->undo();
    EXPECT_EQ(pen->width, 4);
    EXPECT_EQ(t->fontSize, 20);
    // Two resizes and two undos make four.
    EXPECT_EQ(moving, 4) << "undo posts as the change did";
    EXPECT_FALSE(overlay->history().canUndo());

    // Neither item reacts to a pen size, and the history is empty at this point, so any step found
    // afterwards would come from this call.
    tool(view).select({marker}, {step});
    tool(view).resizeSelection(10);
    EXPECT_FALSE(overlay->history().canUndo()) << "nothing to resize makes no step";
}

TEST_F(SelectTool, DeletingIsOneUndoStepThatBringsEveryItemBack)
{
    auto& view = drawingCanvas(Tool::select);
    auto a = stroke({{100, 100}, {200, 100}});
    auto b = stroke({{100, 200}, {200, 200}});
    auto t = text({100, 300});
    view.add(a);
    view.add(b);
    view.addText(t);
    tool(view).select({a, b}, {t});
    overlay->clearHistory();

    tool(view).deleteSelection();
    EXPECT_TRUE(view.strokes().empty());
    EXPECT_TRUE(view.texts().empty());
    EXPECT_FALSE(view.hasSelection());

    overlay->undo();
    // The strokes must return in their old order, not merely be present.
    EXPECT_EQ(view.strokes(), (std::vector<InkStrokePtr>{a, b}));
    EXPECT_EQ(view.texts(), std::vector<TextItemPtr>{t});
    EXPECT_FALSE(overlay->history().canUndo());
    overlay->redo();
    EXPECT_TRUE(view.strokes().empty());
    EXPECT_TRUE(view.texts().empty());
}

TEST_F(SelectTool, ADoubleClickEditsAPlainTextButSelectsAStepBadge)
{
    auto& view = drawingCanvas(Tool::select);
    auto t = text({100, 100});
    auto step = std::make_shared<StepItem>(1, Point{400, 400}, RGBA(1, 0, 0, 1), 30);
    view.addText(t);
    view.addText(step);

    // The count of 2 is set on one press, with no single click before it, so the selection seen
    // below comes from the double click itself.
    auto doubleClick = at(step->bounds().center());
    doubleClick.clickCount = 2;
    view.mouseDown(doubleClick);
    view.mouseUp(doubleClick);
    EXPECT_EQ(tool(view).selectedTexts(), std::vector<TextItemPtr>{step});
    EXPECT_FALSE(view.isEditingText());

    doubleClick = at(t->bounds().center());
    doubleClick.clickCount = 2;
    view.mouseDown(doubleClick);
    view.mouseUp(doubleClick);
    // Starting the edit also drops the badge selected a moment ago.
    EXPECT_FALSE(view.hasSelection());
    EXPECT_TRUE(view.isEditingText());
}

TEST_F(SelectTool, TheSelectionShowsItsFrameHandlesAndBand)
{
    auto& view = drawingCanvas(Tool::select);
    auto s = stroke({{100, 100}, {200, 150}});
    view.add(s);
    tool(view).select({s}, {});
    const Rect box = tool(view).selectionBox();
    // The negative inset grows the box by 8 on each side, to (92, 92) with size 116 by 66.
    EXPECT_EQ(box, Rect(100, 100, 100, 50).insetBy(-8, -8)) << "margin 6 + half of width 4";

    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        view.draw(painter, Rect(0, 0, 800, 600));
    }
    // This is pixel (208, 158), the box's lower right corner. The ink ends near (202, 152), so
    // what is found here belongs to the handle.
    const QRgb handle = image.pixel(static_cast<int>(box.maxX()), static_cast<int>(box.maxY()));
    EXPECT_EQ(qRed(handle), 255) << "handles are white squares";
    // The handle, the inside of the box and the empty canvas each get their own cursor.
    EXPECT_EQ(tool(view).cursor({box.maxX(), box.maxY()}), Qt::CrossCursor);
    EXPECT_EQ(tool(view).cursor(box.center()), Qt::OpenHandCursor);
    EXPECT_EQ(tool(view).cursor({150, 500}), Qt::ArrowCursor);
}
