/*
 * Drives the ink canvas through synthetic mouse, tablet and key events and checks the strokes,
 * texts, laser trail, brush ring and pixels that result. A typical test builds an overlay, picks a
 * tool, sends input to the canvas, then reads the canvas back and undoes through the overlay,
 * whose history records the canvas's changes. Results that depend on time, such as laser fading
 * and shape clean-up, are controlled by advancing the fixture's clock by hand. Settings and extra
 * displays are put in place before the overlay is built, and loops build a new overlay on each
 * pass so that they start without ink.
 */
#include "OverlayFixture.h"

#include "Core/Ink/Shapes.h"
#include "Foundation/Brand.h"
#include "Overlay/CanvasToolSet.h"
#include "Platform/Settings/UserDefaults.h"
#include "support/RecordingDrawingContext.h"

#include <QImage>
#include <QPainter>

#include <cmath>

using zevrin::InkPoint;
using zevrin::InkStroke;
using zevrin::InkStrokePtr;
using zevrin::LaserTrail;
using zevrin::Point;
using zevrin::Rect;
using zevrin::RGBA;
using zevrin::StrokeKind;
using zevrin::Tool;
using zevrin::UserDefaults;
using zevrin::test::OverlayFixture;
namespace Shapes = zevrin::Shapes;
namespace ToolRules = zevrin::ToolRules;
using Canvas = zevrin::InkCanvasView;

namespace {

// Suites are named after the type they test.
class InkCanvasView : public OverlayFixture
{
protected:
    // Builds a new overlay on each call, so a test that loops must take the returned reference
    // again instead of keeping the one from the last pass.
    Canvas& drawingCanvas(Tool tool)
    {
        makeOverlay();
        overlay->setTool(tool); // also turns draw mode on
        return canvas();
    }

    // Drops the pressure so that a stroke can be compared directly with the plain outline that
    // Shapes::points returns.
    static std::vector<Point> locations(const InkStroke& s)
    {
        std::vector<Point> out;
        for (const InkPoint& p : s.points())
            out.push_back(p.location);
        return out;
    }

    // The image has the size of the whole view, so pixel coordinates equal view coordinates; the
    // area is only what the canvas is asked to draw. It starts transparent, so an alpha of 0 means
    // that nothing was painted there.
    QImage render(Canvas& view, const QRect& area)
    {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.draw(painter, Rect(area.x(), area.y(), area.width(), area.height()));
        return image;
    }
};

// A rough hand-drawn box: corners a little off, edges wobbling.
std::vector<QPointF> roughBox()
{
    std::vector<QPointF> points;
    // Samples one side at t = 0, 0.05 up to 0.95. The end corner is left out because the next side
    // starts with it. The wobble is zero at i = 0, so corners stay exact, and at most 1.5 on each
    // axis elsewhere. Shifting both axes makes horizontal and vertical sides equally uneven.
    auto edge = [&](QPointF a, QPointF b) {
        for (int i = 0; i < 20; ++i) {
            const double t = i / 20.0;
            const double wobble = std::sin(i * 1.7) * 1.5;
            points.push_back(a + (b - a) * t + QPointF(wobble, -wobble));
        }
    };
    edge({100, 100}, {300, 102});
    edge({300, 102}, {298, 250});
    edge({298, 250}, {101, 248});
    edge({101, 248}, {100, 103});
    // Four sides of 20 samples plus this one make 81 points. The last lies about 4 points from the
    // start, so the box is nearly closed but does not end where it began.
    points.push_back({101, 104});
    return points;
}

} // namespace

TEST_F(InkCanvasView, PenDragBuildsOneStrokeWithOneUndoStep)
{
    Canvas& view = drawingCanvas(Tool::pen);
    overlay->setColor(RGBA(0, 0, 1, 1));
    drag(view, {{10, 10}, {20, 10}, {30, 15}, {30.2, 15}, {40, 30}});
    ASSERT_EQ(view.strokes().size(), 1u);
    const InkStroke& s = *view.strokes()[0];
    EXPECT_EQ(s.kind, StrokeKind::pen);
    EXPECT_EQ(s.color, RGBA(0, 0, 1, 1));
    // No size was set, so this is the size the pen starts with; other tests also count on 6.
    EXPECT_EQ(s.width, 6);
    EXPECT_FALSE(s.usesPressure());
    EXPECT_FALSE(s.isPolyline);
    // The point 0.2 from its neighbour is dropped; mice give 0.5 pressure.
    ASSERT_EQ(s.points().size(), 4u);
    for (const InkPoint& p : s.points())
        EXPECT_EQ(p.pressure, 0.5);
    // The release has to hand the stroke over to the finished list; a stroke left active would be
    // in progress still.
    EXPECT_EQ(view.activeStroke(), nullptr);
    EXPECT_TRUE(overlay->history().canUndo());
    overlay->undo();
    EXPECT_TRUE(view.strokes().empty());
    overlay->redo();
    EXPECT_EQ(view.strokes().size(), 1u);
}

TEST_F(InkCanvasView, ClickWithPenKeepsOnePointButClickWithShapeMakesNothing)
{
    Canvas& view = drawingCanvas(Tool::pen);
    drag(view, {{50, 50}});
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_EQ(view.strokes()[0]->points().size(), 1u);

    overlay->setTool(Tool::rectangle);
    // The pen dot left an undo step of its own. Without clearing it, canUndo would be true below
    // whatever the rectangle drag did.
    overlay->clearHistory();
    // A drag of 1 by 2 points is too small to be a shape, so the count stays at 1, which is the
    // pen dot.
    drag(view, {{80, 80}, {81, 82}});
    EXPECT_EQ(view.strokes().size(), 1u);
    EXPECT_FALSE(overlay->history().canUndo());
}

TEST_F(InkCanvasView, HighlighterStrokeIsWideAndTranslucent)
{
    Canvas& view = drawingCanvas(Tool::highlighter);
    overlay->setColor(RGBA(1, 1, 0, 1));
    drag(view, {{10, 10}, {10, 60}, {15, 120}});
    ASSERT_EQ(view.strokes().size(), 1u);
    const InkStroke& s = *view.strokes()[0];
    EXPECT_EQ(s.kind, StrokeKind::highlighter);
    EXPECT_EQ(s.width, ToolRules::highlighterWidth(6));
    // The tool replaces the alpha of the chosen colour: 1 was set, but the stroke carries the
    // highlighter's own value.
    EXPECT_EQ(s.color, RGBA(1, 1, 0, ToolRules::highlighterAlpha));
    EXPECT_FALSE(s.usesPressure());
}

TEST_F(InkCanvasView, ShapeToolsBuildTheirOutlineFromStartToLastPoint)
{
    for (Tool tool : {Tool::line, Tool::arrow, Tool::rectangle, Tool::ellipse}) {
        Canvas& view = drawingCanvas(tool);
        // The middle point must leave no trace: a shape is rebuilt from the start and the latest
        // position, while a freehand stroke collects its points.
        drag(view, {{100, 100}, {150, 120}, {220, 170}});
        ASSERT_EQ(view.strokes().size(), 1u) << zevrin::rawValue(tool);
        const InkStroke& s = *view.strokes()[0];
        EXPECT_TRUE(s.isPolyline);
        // The last argument is the stroke width, here the starting pen size of 6, since an outline
        // may depend on it.
        EXPECT_EQ(locations(s), Shapes::points(tool, {100, 100}, {220, 170}, 6))
            << zevrin::rawValue(tool);
        for (const InkPoint& p : s.points())
            EXPECT_EQ(p.pressure, 0.5);
    }
}

TEST_F(InkCanvasView, ShiftConstrainsAShapeOnlyWhileHeld)
{
    Canvas& view = drawingCanvas(Tool::rectangle);
    send(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    send(view, QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    // Compared while the button is still down, because the constrained outline exists only in the
    // active stroke. The expected value uses Shapes::constrain too, so this checks that the canvas
    // applies it, not what it computes.
    EXPECT_EQ(locations(*view.activeStroke()),
              Shapes::points(Tool::rectangle, {100, 100},
                             Shapes::constrain(Tool::rectangle, {100, 100}, {200, 150}), 6));
    // The same position without Shift. The modifier is read from each move, so this alone must
    // bring back the unconstrained corner.
    send(view, QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton);
    send(view, QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(view.strokes().size(), 1u);
    // 200 - 100 wide and 150 - 100 high, so nothing of the Shift constraint is left.
    EXPECT_EQ(view.strokes()[0]->pointBounds(), Rect(100, 100, 100, 50));
}

TEST_F(InkCanvasView, TabletPressureMakesAPressureStroke)
{
    Canvas& view = drawingCanvas(Tool::pen);
    tablet(view, QEvent::TabletPress, {10, 10}, 0.9, Qt::LeftButton);
    tablet(view, QEvent::TabletMove, {30, 10}, 0.2, Qt::LeftButton);
    // Lifts at the last position with pressure 0. The release must not add a third point or pull
    // the last pressure down.
    tablet(view, QEvent::TabletRelease, {30, 10}, 0, Qt::NoButton);
    ASSERT_EQ(view.strokes().size(), 1u);
    const InkStroke& s = *view.strokes()[0];
    EXPECT_TRUE(s.usesPressure());
    ASSERT_EQ(s.points().size(), 2u);
    EXPECT_DOUBLE_EQ(s.points()[0].pressure, 0.9);
    // Smoothed against the previous sample.
    EXPECT_DOUBLE_EQ(s.points()[1].pressure, 0.6 * 0.2 + 0.4 * 0.9);
}

TEST_F(InkCanvasView, FreehandPointsStayInsideTheDisplay)
{
    Canvas& view = drawingCanvas(Tool::pen);
    drag(view, {{700, 500}, {900, 700}, {-50, -20}});
    ASSERT_EQ(view.strokes().size(), 1u);
    const auto& p = view.strokes()[0]->points();
    // The display is 800 by 600, so the largest coordinates inside it are 799 and 599. Points
    // outside are moved to the nearest edge on each axis and not dropped, so the indexes still
    // match the drag.
    EXPECT_EQ(p[1].location, (Point{799, 599}));
    EXPECT_EQ(p[2].location, (Point{0, 0}));
}

TEST_F(InkCanvasView, RestedRoughBoxBecomesACleanRectangle)
{
    Canvas& view = drawingCanvas(Tool::pen);
    std::vector<QPointF> points = roughBox();
    // The pen rests at the end for half a second before it lifts.
    send(view, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
    // The clock moves 10 ms per sample, so the pen counts as moving until the last one and only
    // the half second after the loop is a rest.
    for (std::size_t i = 1; i < points.size(); ++i) {
        clock.advance(0.01);
        send(view, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
    }
    clock.advance(0.5);
    // Released exactly where the last move ended; the elapsed time, not another movement, is what
    // triggers the clean-up.
    send(view, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(view.strokes().size(), 1u);
    const InkStroke& clean = *view.strokes()[0];
    EXPECT_TRUE(clean.isPolyline);
    // The 81 samples are replaced by the few points of an outline, no longer a freehand path.
    EXPECT_EQ(clean.points().size(), 5u);
    EXPECT_FALSE(clean.usesPressure());
    // One undo step takes the clean shape away.
    overlay->undo();
    // The rough version must not come back here: replacing it is part of the same step as drawing
    // it.
    EXPECT_TRUE(view.strokes().empty());
}

TEST_F(InkCanvasView, RoughBoxLiftedWhileMovingStaysAsDrawn)
{
    Canvas& view = drawingCanvas(Tool::pen);
    const std::vector<QPointF> points = roughBox();
    // The same points as in the rested case, but without the half-second pause before the release.
    drag(view, points);
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_FALSE(view.strokes()[0]->isPolyline);
    // A loose bound below the 81 samples, as points very close to their neighbour are dropped.
    EXPECT_GT(view.strokes()[0]->points().size(), 50u);
}

TEST_F(InkCanvasView, SmartShapesOffKeepsARestedBox)
{
    // Written before the overlay is built, so the setting is already off when the canvas is
    // created.
    settings().setBool("smartShapes", false);
    Canvas& view = drawingCanvas(Tool::pen);
    const std::vector<QPointF> points = roughBox();
    send(view, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
    for (std::size_t i = 1; i < points.size(); ++i)
        send(view, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
    // The same rest that turns the box into a rectangle when the setting is on.
    clock.advance(0.5);
    send(view, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_FALSE(view.strokes()[0]->isPolyline);
}

TEST_F(InkCanvasView, DrawModeOffLeavesTheCanvasUntouched)
{
    // The overlay is made directly because drawingCanvas picks a tool, and that would turn draw
    // mode on.
    makeOverlay();
    Canvas& view = canvas();
    drag(view, {{10, 10}, {50, 50}});
    // A move without a button would normally set the hover position, so this covers pointer
    // tracking as well as drawing.
    send(view, QEvent::MouseMove, {60, 60}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(view.strokes().empty());
    EXPECT_EQ(view.activeStroke(), nullptr);
    EXPECT_FALSE(view.hover());
}

TEST_F(InkCanvasView, AddingTwiceOrToAnotherHomeFollowsTheHome)
{
    // The second display sits to the right of the first. It has to be listed before makeOverlay so
    // that canvas(2) exists.
    displays.push_back({2, QRect(800, 0, 800, 600), nullptr});
    makeOverlay();
    auto stroke = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 4, StrokeKind::pen, false);
    stroke->setPoints({InkPoint({10, 10}, 0.5)});
    Canvas& a = canvas(1);
    Canvas& b = canvas(2);
    a.add(stroke);
    // Adding the same stroke again must not duplicate it; redo may otherwise show it twice.
    a.add(stroke);
    EXPECT_EQ(a.strokes().size(), 1u);
    overlay->move(stroke, &a, &b);
    EXPECT_TRUE(a.strokes().empty());
    ASSERT_EQ(b.strokes().size(), 1u);
    // The stroke keeps its place on the desktop: x = 10 on the first display is 10 - 800 = -790
    // measured from the second one's left edge.
    EXPECT_EQ(stroke->points()[0].location, (Point{-790, 10}));
    // Undo and redo steps made on the old canvas reach the stroke on its new one.
    a.remove(stroke);
    // The call went to the first canvas, but the stroke lives on the second, so it has to vanish
    // there.
    EXPECT_TRUE(b.strokes().empty());
    a.add(stroke);
    EXPECT_EQ(b.strokes().size(), 1u);
    EXPECT_TRUE(a.strokes().empty());
}

TEST_F(InkCanvasView, LaserHoverTrailFadesAndTheDotStays)
{
    Canvas& view = drawingCanvas(Tool::laser);
    send(view, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    clock.advance(0.1);
    send(view, QEvent::MouseMove, {120, 100}, Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(view.laser().trail().size(), 2u);
    // Moves without a button leave samples with the hover life, which differs from the life given
    // while pressed.
    EXPECT_EQ(view.laser().trail()[0].life, LaserTrail::hoverLife);
    EXPECT_TRUE(view.laserTimerRunning());

    clock.advance(0.4); // the first sample is 0.5 s old, the second 0.4 s
    view.laserTick();
    // Of the two samples only the one 0.4 s old survives, so the hover life lies above 0.4 s and
    // ends by 0.5 s.
    EXPECT_EQ(view.laser().trail().size(), 1u);
    clock.advance(0.1);
    view.laserTick();
    EXPECT_TRUE(view.laser().trail().empty());
    // The timer is needed only while something fades. A dot at rest does not change, so it must
    // not keep the timer running.
    EXPECT_FALSE(view.laserTimerRunning());
    ASSERT_TRUE(view.laser().dot());
    EXPECT_EQ(*view.laser().dot(), (Point{120, 100}));

    // Leaving the canvas removes the dot; another tool removes everything at once.
    view.laserMove({130, 100}, LaserTrail::Press::pressed);
    // The pressed sample just added has not aged at all, so it can only disappear because the tool
    // change clears it.
    overlay->setTool(Tool::pen);
    EXPECT_TRUE(view.laser().isIdle());
    EXPECT_FALSE(view.laserTimerRunning());
}

TEST_F(InkCanvasView, PressedLaserTrailThinsAndFadesWithAge)
{
    Canvas& view = drawingCanvas(Tool::laser);
    // The last argument is the time step in seconds between samples, which gives each one a
    // different age at the release.
    drag(view, {{100, 100}, {140, 100}, {180, 100}}, 0.4);
    ASSERT_EQ(view.laser().trail().size(), 3u);
    EXPECT_EQ(view.laser().trail()[1].life, LaserTrail::pressedLife);
    // At the release the samples are 1.2, 0.8 and 0.4 seconds old.
    zevrin::test::RecordingDrawingContext context;
    view.drawLaser(context);
    // Recorded operations keep the drawing state of each call, so alpha and width can be checked
    // without comparing pixels.
    const auto strokes = context.ops(zevrin::test::RecordingDrawingContext::OpKind::stroke);
    // Two trail segments, then the dot's white ring.
    ASSERT_EQ(strokes.size(), 3u);
    const double older = strokes[0].state.alpha;
    const double newer = strokes[1].state.alpha;
    EXPECT_LT(older, newer);
    // A segment fades by the age of its newer end: the last sample is 0.4 s old out of a life of
    // 1.6 s, so alpha is 1 - 0.25 = 0.75.
    EXPECT_NEAR(newer, 1 - 0.4 / 1.6, 1e-9);
    // The width shrinks with the same factor: 7 × 0.75 = 5.25.
    EXPECT_NEAR(strokes[1].state.lineWidth, 7 * newer, 1e-9);
    // The width has a lower limit of 1.5, so old segments fade out without turning into hairlines.
    for (const auto& op : strokes)
        EXPECT_GE(op.state.lineWidth, 1.5);
    const auto fills = context.ops(zevrin::test::RecordingDrawingContext::OpKind::fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].state.fillColor, LaserTrail::laserColor);

    // Once the newest sample is older than its life nothing of the trail is drawn.
    clock.advance(2);
    view.laserTick();
    zevrin::test::RecordingDrawingContext later;
    view.drawLaser(later);
    // The stroke that remains is the ring of the dot, which does not age with the trail.
    EXPECT_EQ(later.ops(zevrin::test::RecordingDrawingContext::OpKind::stroke).size(), 1u);
}

TEST_F(InkCanvasView, BoardPixels)
{
    Canvas& view = drawingCanvas(Tool::pen);
    // Chosen before any board is shown; a pattern alone must paint nothing.
    overlay->setBoardPattern(1);
    const QRect area(0, 0, 200, 200);
    EXPECT_EQ(render(view, area).pixelColor(20, 20).alpha(), 0) << "no board, no colour";

    overlay->cycleBoard(); // white
    QImage white = render(view, area);
    EXPECT_EQ(white.pixelColor(20, 20), QColor(255, 255, 255));
    // Grid lines every 40 points, light blue over white.
    const QColor line = white.pixelColor(40, 20);
    // Blue over white takes away more red than blue, so comparing the channels checks the tint
    // without fixing an exact colour.
    EXPECT_LT(line.red(), 255);
    EXPECT_GT(line.blue(), line.red());
    EXPECT_EQ(white.pixelColor(20, 40), line);
    EXPECT_EQ(white.pixelColor(20, 220 - 200), QColor(255, 255, 255));

    overlay->cycleBoard(); // black
    overlay->setBoardPattern(2);
    QImage black = render(view, area);
    EXPECT_EQ(black.pixelColor(20, 20), QColor(30, 30, 30));
    EXPECT_GT(black.pixelColor(20, 39).red(), 30);           // the line at the bottom of each row
    EXPECT_EQ(black.pixelColor(40, 20), QColor(30, 30, 30)); // lined paper has no columns

    // Ink is drawn over the board.
    drag(view, {{100, 100}, {150, 100}});
    // 232 is 0xE8, the red part of the starting pen colour. The pixel is halfway along the stroke
    // and away from the paper lines, which fall at y = 79 and 119 around it, so ink alone decides
    // the colour.
    EXPECT_EQ(render(view, area).pixelColor(125, 100).red(), 232);
}

TEST_F(InkCanvasView, BrushRingFollowsTheToolAndHidesWithoutDrawMode)
{
    using zevrin::BrushRing;
    Canvas& view = drawingCanvas(Tool::pen);
    overlay->setSize(4);
    // The ring is one shared object and not part of the canvas, so its state reflects the last
    // change made by whichever canvas used it.
    BrushRing& ring = BrushRing::shared();
    ASSERT_TRUE(ring.isShowing());
    EXPECT_EQ(ring.look(), (BrushRing::Look{BrushRing::Shape::round, 8, RGBA::hex(0xE81123, 1)}));
    // The middle of the 800 by 600 display. No mouse event was sent, so choosing the tool must set
    // the hover position by itself.
    EXPECT_EQ(view.hover(), (Point{400, 300}));

    // Half transparent on purpose: the ring below is expected with alpha 1, so it shows the colour
    // at full strength.
    overlay->setColor(RGBA(0, 0, 1, 0.5));
    overlay->setTool(Tool::highlighter);
    EXPECT_EQ(ring.look(), (BrushRing::Look{BrushRing::Shape::roundedSquare,
                                            ToolRules::highlighterWidth(4), RGBA(0, 0, 1, 1)}));
    overlay->setTool(Tool::eraser);
    EXPECT_EQ(ring.look(), (BrushRing::Look{BrushRing::Shape::round, ToolRules::eraserDiameter(4),
                                            std::nullopt}));
    overlay->setTool(Tool::text);
    EXPECT_FALSE(ring.isShowing());
    // Tools without a ring also clear the hover position; otherwise a stale one would remain.
    EXPECT_FALSE(view.hover());

    overlay->setTool(Tool::pen);
    EXPECT_TRUE(ring.isShowing());
    overlay->setDrawMode(false);
    EXPECT_FALSE(ring.isShowing());
}

TEST_F(InkCanvasView, TextDragMovesPastThreePointsWithOneUndoStep)
{
    Canvas& view = drawingCanvas(Tool::text);
    auto item = std::make_shared<zevrin::TextItem>("note", Point{100, 100}, RGBA(0, 0, 0, 1), 20);
    view.addText(item);
    // Lies inside the text, whose origin is (100, 100), so a press here takes hold of it.
    const QPointF grip(110, 110);

    drag(view, {grip, grip + QPointF(2, 0)});
    EXPECT_EQ(item->origin, (Point{100, 100})) << "a 2-point drag is a click";
    EXPECT_FALSE(overlay->history().canUndo());
    // That click opened the text for editing; the editor covers it until it is closed.
    ASSERT_EQ(view.tools().text.editing(), item);
    // The editor has to be closed before the next drag, as it lies over the text and would get in
    // the way of the press.
    view.commitText();
    EXPECT_FALSE(overlay->history().canUndo()) << "closed unchanged";

    drag(view, {grip, grip + QPointF(2, 0), grip + QPointF(3, 0), grip + QPointF(30, 40)});
    // The text moves by the full distance from the grip, (30, 40). The 3 points needed to start
    // the drag are not subtracted.
    EXPECT_EQ(item->origin, (Point{130, 140}));
    overlay->undo();
    EXPECT_EQ(item->origin, (Point{100, 100}));
    overlay->redo();
    EXPECT_EQ(item->origin, (Point{130, 140}));

    // Steps are never dragged as texts.
    auto step = std::make_shared<zevrin::StepItem>(1, Point{300, 300}, RGBA(1, 0, 0, 1), 30);
    view.addText(step);
    drag(view, {{300, 300}, {350, 350}});
    // A step is placed by its centre: 300 minus half its size of 30 gives 285, and the drag must
    // leave that as it is.
    EXPECT_EQ(step->origin, (Point{285, 285}));
}

TEST_F(InkCanvasView, TextGrabRectangleFollowsTheDragAndGoesWithTheTool)
{
    Canvas& view = drawingCanvas(Tool::textGrab);
    send(view, QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton);
    // Moves left and down from the press, so the rectangle has to be put in order: x from 120 to
    // 200, y from 150 to 190.
    send(view, QEvent::MouseMove, {120, 190}, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(view.grabRect());
    EXPECT_EQ(*view.grabRect(), zevrin::Rect(120, 150, 80, 40));

    zevrin::test::RecordingDrawingContext context;
    view.drawGrabRect(context);
    const auto fills = context.ops(zevrin::test::RecordingDrawingContext::OpKind::fill);
    ASSERT_EQ(fills.size(), 1u);
    // Under the even-odd rule an outline nested in another stays unfilled, whichever way the two
    // are wound.
    EXPECT_EQ(fills[0].rule, zevrin::FillRule::evenOdd);
    EXPECT_EQ(context.ops(zevrin::test::RecordingDrawingContext::OpKind::stroke).size(), 2u);

    // No release is sent, so the tool change itself has to end the drag and remove the rectangle.
    overlay->setTool(Tool::pen);
    EXPECT_FALSE(view.grabRect());
    EXPECT_FALSE(view.isDragging());
}

TEST_F(InkCanvasView, LeavingTheCanvasHidesTheRingAndTheLaserDot)
{
    Canvas& view = drawingCanvas(Tool::laser);
    send(view, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(view.laser().dot());
    QEvent leave(QEvent::Leave);
    // Delivered synchronously, so the result can be checked at once. The event is not taken over
    // by Qt, which is why the same object can be sent again below.
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.laser().dot());
    EXPECT_TRUE(view.laserTimerRunning()) << "the trail still fades";

    overlay->setTool(Tool::pen);
    // Picking the pen sets the hover position again even though the pointer has left, so the
    // second leave has something to remove.
    ASSERT_TRUE(view.hover());
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.hover());
    EXPECT_FALSE(zevrin::BrushRing::shared().isShowing());
}

TEST_F(InkCanvasView, StepsAreNumberedByCountWithOneUndoStepEach)
{
    Canvas& view = drawingCanvas(Tool::step);
    drag(view, {{100, 100}});
    drag(view, {{200, 100}});
    ASSERT_EQ(view.texts().size(), 2u);
    EXPECT_EQ(view.texts()[1]->text, QStringLiteral("2"));
    EXPECT_EQ(view.texts()[1]->fontSize, 36); // pen size 6 × 6
    overlay->undo();
    EXPECT_EQ(view.texts().size(), 1u);
    // After the undo one step remains, so the next is 1 + 1 = 2 again. The number comes from the
    // steps present, not from a counter that only goes up.
    drag(view, {{300, 100}});
    EXPECT_EQ(view.texts().back()->text, QStringLiteral("2"));
}

TEST_F(InkCanvasView, APressWithoutReleaseFinishesTheStrokeInProgress)
{
    for (Tool tool : {Tool::pen, Tool::highlighter, Tool::line}) {
        Canvas& view = drawingCanvas(tool);
        // The release of the first drag is lost (to a grab, or a tablet that never sends it).
        send(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        send(view, QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton);
        // Arrives while the first stroke is still active. That stroke must be finished and stored
        // first, or it would be lost or joined to the new one.
        send(view, QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton);
        send(view, QEvent::MouseMove, {400, 320}, Qt::NoButton, Qt::LeftButton);
        send(view, QEvent::MouseButtonRelease, {400, 320}, Qt::LeftButton, Qt::NoButton);
        ASSERT_EQ(view.strokes().size(), 2u) << zevrin::rawValue(tool);
        // Both drags run right and down, so the origin of each stroke's bounds is its press
        // position. This shows that they are kept apart and in order.
        EXPECT_EQ(view.strokes()[0]->pointBounds().origin, (Point{100, 100}))
            << zevrin::rawValue(tool);
        EXPECT_EQ(view.strokes()[1]->pointBounds().origin, (Point{300, 300}))
            << zevrin::rawValue(tool);
        // Each stroke is its own undo step.
        overlay->undo();
        EXPECT_EQ(view.strokes().size(), 1u) << zevrin::rawValue(tool);
        overlay->undo();
        EXPECT_TRUE(view.strokes().empty()) << zevrin::rawValue(tool);
    }
}

// The key map while drawing: each key is pressed on a canvas with the text tool, pen size 4,
// the first pen colour, one stroke drawn and nothing selected, then the outcome is checked.
TEST_F(InkCanvasView, KeyMapWhileDrawing)
{
    // The defaults describe the state just before the key, so a case names only what its key
    // changes. Designated initializers must follow the order of declaration, so new fields belong
    // where the cases can still list theirs in order.
    struct Outcome
    {
        Tool tool = Tool::text;
        double penSize = 4;
        std::size_t strokes = 1;
        bool drawMode = true;
        bool canRedo = false;
        bool selection = false;
        std::optional<RGBA> color = std::nullopt; // none: unchanged
        // Whether the canvas took the key. Where it is false, the other defaults also check that
        // nothing changed.
        bool accepted = true;
    };
    struct Case
    {
        // Shown in failure messages, but also compared in the loop to pick the redo cases, so
        // renaming those two means changing the loop too.
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        Outcome expected;
    };
    const RGBA red = zevrin::Brand::penPalette.at(0).color;
    // Digit keys count from 1 and the palette from 0, so key 8 picks index 7.
    const RGBA black = zevrin::Brand::penPalette.at(7).color;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const std::vector<Case> cases = {
        {"p selects the pen", Qt::Key_P, {}, "p", {.tool = Tool::pen}},
        {"P with Caps Lock selects the pen", Qt::Key_P, {}, "P", {.tool = Tool::pen}},
        {"Shift+P is not the pen", Qt::Key_P, shift, "P", {.accepted = false}},
        {"Ctrl+P is not the pen", Qt::Key_P, ctrl, "\x10", {.accepted = false}},
        {"Alt+P is not the pen", Qt::Key_P, Qt::AltModifier, "p", {.accepted = false}},
        {"Super+P is not the pen", Qt::Key_P, Qt::MetaModifier, "p", {.accepted = false}},
        {"x is the stroke eraser", Qt::Key_X, {}, "x", {.tool = Tool::strokeEraser}},
        {"n is the step tool", Qt::Key_N, {}, "n", {.tool = Tool::step}},
        {"Ctrl+A selects all", Qt::Key_A, ctrl, "\x01", {.tool = Tool::select, .selection = true}},
        {"Ctrl+Z undoes", Qt::Key_Z, ctrl, "\x1a", {.strokes = 0, .canRedo = true}},
        {"Ctrl+Shift+Z redoes", Qt::Key_Z, ctrl | shift, "\x1a", {.strokes = 1}},
        {"Ctrl+Y redoes", Qt::Key_Y, ctrl, "\x19", {.strokes = 1}},
        {"Ctrl+Alt+Z is no undo", Qt::Key_Z, ctrl | Qt::AltModifier, "", {.accepted = false}},
        {"Delete clears", Qt::Key_Delete, {}, "\x7f", {.strokes = 0}},
        {"Backspace clears", Qt::Key_Backspace, {}, "\b", {.strokes = 0}},
        {"Esc leaves draw mode", Qt::Key_Escape, {}, "\x1b", {.drawMode = false}},
        {"] grows the pen", Qt::Key_BracketRight, {}, "]", {.penSize = 5}},
        {"= grows the pen", Qt::Key_Equal, {}, "=", {.penSize = 5}},
        {"[ shrinks the pen", Qt::Key_BracketLeft, {}, "[", {.penSize = 3}},
        {"- shrinks the pen", Qt::Key_Minus, {}, "-", {.penSize = 3}},
        {"8 picks black", Qt::Key_8, {}, "8", {.color = black}},
        {"keypad 1 picks red", Qt::Key_1, Qt::KeypadModifier, "1", {.color = red}},
        {"9 is ignored", Qt::Key_9, {}, "9", {.accepted = false}},
        {"0 is ignored", Qt::Key_0, {}, "0", {.accepted = false}},
        {"a key outside the map is passed on", Qt::Key_Q, {}, "q", {.accepted = false}},
        {"a key typing nothing is passed on", Qt::Key_F5, {}, "", {.accepted = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas& view = drawingCanvas(Tool::pen);
        // Colour and size are set explicitly so that each case starts from the defaults in
        // Outcome.
        overlay->setColor(red);
        overlay->setSize(4);
        drag(view, {{100, 100}, {200, 200}});
        // Done after the drag, since the stroke needs the pen. Starting from another tool also
        // makes a switch to the pen visible.
        overlay->setTool(Tool::text);
        // These cases need something to redo. The undo leaves 0 strokes, so the expected 1 shows
        // that the key brought it back. The string_view makes this a comparison of text, not of
        // pointers.
        if (c.name == std::string_view("Ctrl+Shift+Z redoes") ||
            c.name == std::string_view("Ctrl+Y redoes"))
            overlay->undo();

        EXPECT_EQ(key(view, c.key, c.modifiers, c.text), c.expected.accepted);
        const Outcome& e = c.expected;
        EXPECT_EQ(overlay->tool(), e.tool);
        EXPECT_EQ(overlay->penSize(), e.penSize);
        EXPECT_EQ(view.strokes().size(), e.strokes);
        EXPECT_EQ(overlay->drawMode(), e.drawMode);
        EXPECT_EQ(overlay->history().canRedo(), e.canRedo);
        EXPECT_EQ(view.hasSelection(), e.selection);
        // Without an expected colour the pen must still have the red set before the key.
        EXPECT_EQ(overlay->penColor(), e.color.value_or(red));
    }
}

TEST_F(InkCanvasView, KeyMapWithDrawModeOff)
{
    makeOverlay();
    Canvas& view = canvas();
    overlay->setDrawMode(false);
    // The same key selects a tool in draw mode. Here it is accepted so that it goes no further.
    EXPECT_TRUE(key(view, Qt::Key_P, {}, "p")) << "keys are swallowed";
    EXPECT_TRUE(key(view, Qt::Key_Escape, {}, "\x1b"));
    EXPECT_FALSE(overlay->drawMode()) << "Esc without a board does nothing";
    EXPECT_EQ(overlay->board(), zevrin::Board::none);

    overlay->cycleBoard(); // shows a board and turns draw mode on
    ASSERT_NE(overlay->board(), zevrin::Board::none);
    // Hides drawing but leaves the board up, the one state in which Esc still has work to do with
    // draw mode off.
    overlay->setDrawMode(false);
    EXPECT_TRUE(key(view, Qt::Key_Escape, Qt::ShiftModifier, "\x1b"));
    EXPECT_NE(overlay->board(), zevrin::Board::none) << "only a plain Esc closes the board";
    EXPECT_TRUE(key(view, Qt::Key_Escape, {}, "\x1b"));
    EXPECT_EQ(overlay->board(), zevrin::Board::none);
    EXPECT_FALSE(overlay->drawMode());
}

TEST_F(InkCanvasView, KeysGoToTheOpenTextEditorNotTheMap)
{
    Canvas& view = drawingCanvas(Tool::text);
    view.tools().text.startEditing(Point{100, 100}, nullptr);
    ASSERT_TRUE(view.isEditingText());
    // Not accepted, so the canvas leaves the key alone. With no editor open the same key on the
    // same tool would select the pen.
    EXPECT_FALSE(key(view, Qt::Key_P, {}, "p"));
    EXPECT_EQ(overlay->tool(), Tool::text);
}
