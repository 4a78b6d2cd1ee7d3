/*
 * Drives the two erasers through a drawing canvas: one cuts strokes apart, the other removes them
 * whole. A typical test puts down finished ink with putLine, clears the history so that only the
 * erase can be undone, sends a drag, then checks the strokes and steps through undo and redo.
 * Strokes are compared by pointer, so an untouched or restored stroke has to be the very same
 * object, while cut pieces are new ones. Size, tool, fading and history are reached through the
 * fixture's overlay, and time moves only as a test advances the clock.
 */
#include "ToolTestSupport.h"

#include "Overlay/DisappearingInk.h"

#include <algorithm>
#include <cmath>
#include <string>

using zevrin::BrushRing;
using zevrin::Point;
using zevrin::Tool;
namespace ToolRules = zevrin::ToolRules;

// Shares its name with zevrin::EraserTool, so the tool's own type has to be written with its
// namespace in this file.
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
    // The ring stands in for the pointer in area mode, so the system cursor is blank. The stroke
    // eraser has no ring and needs a visible cross.
    EXPECT_EQ(area.cursor({1, 1}), Qt::BlankCursor);
    EXPECT_EQ(strokes.cursor({1, 1}), Qt::CrossCursor);
}

TEST_F(EraserTool, OneDragIsOneObjectThatEndsWithTheRelease)
{
    auto& view = drawingCanvas(Tool::eraser);
    send(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(view.isDragging());
    EXPECT_EQ(view.activeStroke(), nullptr) << "erasing draws no stroke";
    // A move names no button as its cause but keeps the left one in the held set; the release
    // names the left button and leaves the held set empty.
    send(view, QEvent::MouseMove, {300, 100}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view.hover(), (Point{300, 100})) << "the ring follows the tip";
    send(view, QEvent::MouseButtonRelease, {300, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(view.isDragging());
}

namespace {

using zevrin::InkPoint;
using zevrin::InkStroke;
using zevrin::InkStrokePtr;
using zevrin::RGBA;
using zevrin::StrokeKind;

// A straight pen stroke sampled every 2 points, put on the canvas as finished ink.
InkStrokePtr putLine(zevrin::InkCanvasView& view, Point from, Point to, double width = 4,
                     RGBA color = RGBA(1, 0, 0, 1))
{
    auto stroke = std::make_shared<InkStroke>(color, width, StrokeKind::pen, false);
    const Point d = to - from;
    // At least one step, so a line of no length does not divide by zero. From {100, 100} to {300,
    // 100} this gives 100 steps and 101 points.
    const int n = std::max(1, static_cast<int>(std::hypot(d.x, d.y) / 2));
    for (int i = 0; i <= n; ++i)
        stroke->append(InkPoint(from + d * (double(i) / n), 0.5), 0);
    // The caller gets back the same object the canvas holds, which is what makes comparing by
    // pointer possible.
    view.handOver(stroke);
    return stroke;
}

} // namespace

TEST_F(EraserTool, AreaEraserCutsAStrokeInTwoAsOneUndoStep)
{
    auto& view = drawingCanvas(Tool::eraser);
    overlay->setSize(6);
    const InkStrokePtr line = putLine(view, {100, 100}, {300, 100});
    // Drops whatever putting the line down recorded, so that canUndo() below speaks of the erase
    // alone.
    overlay->clearHistory();

    // Down across the middle of the line, in one fast move that must still cut through.
    drag(view, {{200, 60}, {200, 140}});
    ASSERT_EQ(view.strokes().size(), 2u);
    // The pieces are new strokes, yet they must keep everything that decides how the ink looks.
    // The original cannot simply be shortened, since undo has to bring it back whole.
    for (const InkStrokePtr& piece : view.strokes()) {
        EXPECT_NE(piece, line);
        EXPECT_EQ(piece->color, line->color);
        EXPECT_EQ(piece->width, line->width);
        EXPECT_EQ(piece->kind, line->kind);
        EXPECT_EQ(piece->usesPressure(), line->usesPressure());
    }
    // The 13-point tip leaves nothing of the line within its reach.
    EXPECT_LE(view.strokes()[0]->pointBounds().maxX(), 200 - 13 + 1e-9);
    // With the tip moving along x = 200, the pieces end by 187 and start again from 213. The 1e-9
    // only allows for rounding at the cuts.
    EXPECT_GE(view.strokes()[1]->pointBounds().minX(), 200 + 13 - 1e-9);
    const std::vector<InkStrokePtr> pieces = view.strokes();

    overlay->undo();
    EXPECT_EQ(view.strokes(), std::vector<InkStrokePtr>{line});
    EXPECT_FALSE(overlay->history().canUndo()) << "the whole drag was one step";
    overlay->redo();
    // Redo has to restore these same piece objects, not cut the line afresh.
    EXPECT_EQ(view.strokes(), pieces);
}

TEST_F(EraserTool, DragsThatTouchNoInkLeaveNoUndoStep)
{
    // Both rounds expect exactly one stroke, so drawingCanvas must hand out an empty canvas each
    // time.
    for (Tool tool : {Tool::eraser, Tool::strokeEraser}) {
        SCOPED_TRACE(std::string(zevrin::rawValue(tool)));
        auto& view = drawingCanvas(tool);
        const InkStrokePtr line = putLine(view, {100, 100}, {300, 100});
        overlay->clearHistory();
        // The path stays at least 200 points below the line, well out of reach.
        drag(view, {{100, 300}, {300, 300}, {300, 500}});
        EXPECT_EQ(view.strokes(), std::vector<InkStrokePtr>{line});
        EXPECT_FALSE(overlay->history().canUndo());
    }
}

TEST_F(EraserTool, StrokeEraserReachesTheTipRadiusPlusHalfTheStrokeWidth)
{
    // Pen size 6: a 13-point reach, plus 2 for a 4-point line drawn without pressure.
    struct Case
    {
        double distance;
        bool removed;
    };
    // The limit is 13 + 2 = 15 points, tested half a point to either side.
    for (const Case c : {Case{0, true}, Case{14.5, true}, Case{15.5, false}, Case{40, false}}) {
        SCOPED_TRACE(c.distance);
        auto& view = drawingCanvas(Tool::strokeEraser);
        overlay->setSize(6);
        putLine(view, {100, 100}, {300, 100}, 4);
        // There is no move between press and release, so a plain click has to erase.
        send(view, QEvent::MouseButtonPress, {200, 100 + c.distance}, Qt::LeftButton,
             Qt::LeftButton);
        send(view, QEvent::MouseButtonRelease, {200, 100 + c.distance}, Qt::LeftButton,
             Qt::NoButton);
        EXPECT_EQ(view.strokes().empty(), c.removed);
    }
}

TEST_F(EraserTool, StrokeEraserDragTakesWholeStrokesAndOneUndoBringsThemBack)
{
    auto& view = drawingCanvas(Tool::strokeEraser);
    const InkStrokePtr a = putLine(view, {100, 100}, {300, 100});
    const InkStrokePtr b = putLine(view, {100, 200}, {300, 200});
    const InkStrokePtr c = putLine(view, {100, 400}, {300, 400});
    overlay->clearHistory();

    // Passes `a` at y = 100 and `b` at y = 200, then stops at 250, which is 150 short of `c`.
    drag(view, {{200, 50}, {200, 100}, {200, 200}, {200, 250}});
    EXPECT_EQ(view.strokes(), std::vector<InkStrokePtr>{c});
    overlay->undo();
    // The strokes return to their old places in the drawing order and are not added after `c`.
    EXPECT_EQ(view.strokes(), (std::vector<InkStrokePtr>{a, b, c}));
    EXPECT_FALSE(overlay->history().canUndo());
    overlay->redo();
    EXPECT_EQ(view.strokes(), std::vector<InkStrokePtr>{c});
}

TEST_F(EraserTool, PiecesOfDisappearingInkFadeOnWithoutAnUndoStep)
{
    using Ink = zevrin::DisappearingInk;
    auto& view = drawingCanvas(Tool::eraser);
    const InkStrokePtr kept = putLine(view, {100, 300}, {300, 300});
    overlay->clearHistory();
    overlay->setFadeInk(true);
    overlay->setTool(Tool::eraser);
    // Put down after fading was switched on, so this line fades while `kept` stays. Its alpha of
    // 0.8 is unusual enough to recognise in the pieces.
    const InkStrokePtr fading = putLine(view, {100, 100}, {300, 100}, 4, RGBA(0, 0, 1, 0.8));
    ASSERT_EQ(view.fadingStrokes().size(), 1u);

    drag(view, {{200, 60}, {200, 140}});
    ASSERT_EQ(view.strokes().size(), 3u);
    EXPECT_EQ(view.strokes()[0], kept);
    const auto& nowFading = view.fadingStrokes();
    ASSERT_EQ(nowFading.size(), 2u);
    // The pieces take the erased stroke's place above `kept`, and the fading list holds the same
    // objects in the same order.
    EXPECT_EQ(nowFading[0].first, view.strokes()[1]);
    EXPECT_EQ(nowFading[1].first, view.strokes()[2]);
    EXPECT_EQ(nowFading[0].second, 0.8) << "the pieces fade from the stroke's own alpha";
    // Fading ink goes away by itself, so an undo step would bring back ink that was meant to
    // vanish.
    EXPECT_FALSE(overlay->history().canUndo());

    // Erasing across the lasting stroke and a piece records only the lasting stroke.
    drag(view, {{120, 60}, {120, 340}});
    ASSERT_TRUE(overlay->history().canUndo());
    // One jump past both the delay and the fade; what remains must be the two halves of `kept`.
    clock.advance(Ink::fadeDelaySeconds + Ink::fadeSeconds + 1);
    EXPECT_TRUE(view.fadingStrokes().empty());
    const std::vector<InkStrokePtr> lastingPieces = view.strokes();
    EXPECT_EQ(lastingPieces.size(), 2u) << "every fading piece is gone";
    // The same drag also cut a fading piece, but only the lasting stroke may come back.
    overlay->undo();
    EXPECT_EQ(view.strokes(), std::vector<InkStrokePtr>{kept});
    EXPECT_FALSE(overlay->history().canUndo());
}

TEST_F(EraserTool, UndoneEraseComesBackBeneathInkDrawnLater)
{
    auto& view = drawingCanvas(Tool::eraser);
    const InkStrokePtr line = putLine(view, {100, 100}, {300, 100});
    overlay->clearHistory();
    drag(view, {{200, 60}, {200, 140}});
    ASSERT_EQ(view.strokes().size(), 2u);

    // The later line is fading ink and adds no step of its own, so undo() reaches the erase.
    overlay->setFadeInk(true);
    overlay->setTool(Tool::pen);
    const InkStrokePtr later = putLine(view, {100, 300}, {300, 300});
    overlay->undo();
    // `line` goes back beneath `later`; appending it would put old ink on top of new.
    EXPECT_EQ(view.strokes(), (std::vector<InkStrokePtr>{line, later}));
}

TEST_F(EraserTool, ADragCutShortByACommandIsStillOneStep)
{
    auto& view = drawingCanvas(Tool::strokeEraser);
    const InkStrokePtr line = putLine(view, {100, 100}, {300, 100});
    overlay->clearHistory();
    send(view, QEvent::MouseButtonPress, {200, 100}, Qt::LeftButton, Qt::LeftButton);
    overlay->setTool(Tool::pen); // no release ever comes
    // Changing the tool must close the open drag, keeping what was erased and recording it, or the
    // undo below would have nothing to bring back.
    EXPECT_TRUE(view.strokes().empty());
    overlay->undo();
    EXPECT_EQ(view.strokes(), std::vector<InkStrokePtr>{line});
}

TEST_F(EraserTool, ThePhonePensEraserTakesStrokesWithinItsReachWithoutAnUndoStep)
{
    auto& view = drawingCanvas(Tool::pen);
    const InkStrokePtr line = putLine(view, {100, 100}, {300, 100}, 4);
    overlay->clearHistory();
    // Called directly while the pen is selected, without mouse events or a change of tool.
    auto& eraser = view.tools().strokeEraser;
    EXPECT_FALSE(eraser.remoteErase({200, 120}, 16)) << "18 points reach 100 + 18 only";
    EXPECT_EQ(view.strokes().size(), 1u);
    // Reach is 16 plus half the line's width of 4, so 18. The first point was 20 away from the
    // line and this one is 17.
    EXPECT_TRUE(eraser.remoteErase({200, 117}, 16));
    EXPECT_TRUE(view.strokes().empty());
    EXPECT_FALSE(overlay->history().canUndo());
}
