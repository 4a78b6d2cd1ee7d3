/*
 * Checks what happens to a highlighter sweep once the button comes up. With the smart highlighter
 * off, or over a board, or when the sweep doesn't follow lines, it goes on the canvas as drawn.
 * Otherwise it waits in pendingHighlights while a picture of the screen is asked for, and the
 * answer replaces it with straight bands, one for each line of text. The fake capture holds the
 * requests until a test answers or fails them by index, so a test can look at the waiting state
 * and choose the order of the answers.
 */
#include "FakeScreenCapture.h"
#include "ToolTestSupport.h"

#include "Core/Ink/Tool.h"

#include <QPainter>

#include <cmath>
#include <numbers>

using zevrin::Point;
using zevrin::RGBA;
using zevrin::StrokeKind;
using zevrin::Tool;
namespace ToolRules = zevrin::ToolRules;

class HighlighterTool : public zevrin::test::ToolFixture
{
};

TEST_F(HighlighterTool, WithoutTheSmartHighlighterASweepStaysAsDrawnWithOneUndoStep)
{
    settings().setBool("smartHighlighter", false);
    auto& view = drawingCanvas(Tool::highlighter);
    overlay->setColor(RGBA(1, 1, 0, 1));
    // The press returns an object that takes the rest of the gesture, so the tool is driven here
    // without mouse events.
    auto drag = view.tools().highlighter.press(at({10, 100}));
    for (double x = 20; x <= 200; x += 20)
        drag->drag(at({x, 101}));
    drag->release(at({200, 101}));
    ASSERT_EQ(view.strokes().size(), 1u);
    const auto& s = *view.strokes()[0];
    EXPECT_EQ(s.kind, StrokeKind::highlighter);
    // The tool puts its own opacity in place of the alpha of the chosen colour, which was 1.
    EXPECT_EQ(s.color, RGBA(1, 1, 0, ToolRules::highlighterAlpha));
    EXPECT_TRUE(view.tools().highlighter.pendingHighlights().empty());
    EXPECT_TRUE(overlay->history().canUndo());
}

TEST_F(HighlighterTool, RingIsARoundedSquareOfTheStrokeWidth)
{
    auto& view = drawingCanvas(Tool::highlighter);
    overlay->setSize(10);
    const auto look = view.tools().highlighter.ringLook();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->shape, zevrin::BrushRing::Shape::roundedSquare);
    EXPECT_EQ(look->diameter, ToolRules::highlighterWidth(10));
}

namespace {

using zevrin::InkStroke;
using zevrin::InkStrokePtr;
namespace SmartHighlight = zevrin::SmartHighlight;

// A screen of black text lines on white, as the capture would see it under the ink.
QImage screenWithText(const std::vector<std::pair<QString, int>>& linesAtBaseline)
{
    QImage screen(800, 600, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    QFont font = painter.font();
    // A size in pixels keeps the text the same height whatever the resolution of the screen
    // running the test.
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const auto& [text, baseline] : linesAtBaseline)
        painter.drawText(200, baseline, text);
    return screen;
}

// The smallest rectangle holding every dark pixel of `image` within `within`.
QRect inkBounds(const QImage& image, const QRect& within)
{
    // Starts as a null rectangle, which |= replaces with the first dark pixel. An image without
    // any gives the null rectangle back.
    QRect bounds;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            // 200 is well above mid grey, so the soft, smoothed edges of the letters count as ink
            // too.
            if (qGray(image.pixel(x, y)) < 200)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

class HighlighterToolHandOff : public HighlighterTool
{
protected:
    // Gets a canvas ready for a sweep with the capture replaced. This has to happen before the
    // button is released, since that is when the picture is asked for.
    zevrin::InkCanvasView& highlighting()
    {
        auto& view = drawingCanvas(Tool::highlighter);
        overlay->setColor(RGBA(1, 0.8, 0, 1));
        view.tools().highlighter.capture = capture.function();
        return view;
    }
    // A slightly wobbly sweep from x0 to x1 around height y.
    void sweep(zevrin::InkCanvasView& view, double x0, double x1, double y)
    {
        auto drag = view.tools().highlighter.press(at({x0, y}));
        int i = 0;
        // For x0 = 100 and x1 = 300 the drags run from 105 to 300 in steps of 5, at y − 1 and y +
        // 1 in turn, and the release is back on y. The wobble is thus at most 1 point, which the
        // tolerances of 1.6 below allow for.
        for (double x = x0 + 5; x <= x1; x += 5)
            drag->drag(at({x, y + ((i++ % 2) ? 1.0 : -1.0)}));
        drag->release(at({x1, y}));
    }
    zevrin::test::FakeScreenCapture capture;
};

TEST_F(HighlighterToolHandOff, ASweepOverTextWaitsThenBecomesABandFittedToTheText)
{
    auto& view = highlighting();
    const QImage screen = screenWithText({{"Highlight this line", 110}});
    const QRect text = inkBounds(screen, QRect(0, 60, 800, 80));
    const double nib = ToolRules::highlighterWidth(overlay->penSize());
    // Through the middle of the text, running 20 points past its end.
    const double y = text.center().y() + 0.5;
    sweep(view, text.left() - 10, text.right() + 20, y);

    // Waiting: drawn as drawn, not on the canvas, no undo step; the bare screen is asked for
    // around the line.
    ASSERT_EQ(view.tools().highlighter.pendingHighlights().size(), 1u);
    // Kept to compare with the band later: it must have the same colour but be a different stroke.
    const InkStrokePtr freehand = view.tools().highlighter.pendingHighlights()[0];
    EXPECT_TRUE(view.strokes().empty());
    EXPECT_FALSE(overlay->history().canUndo());
    ASSERT_EQ(capture.requests.size(), 1u);
    EXPECT_TRUE(capture.requests[0].keep.empty());
    ASSERT_TRUE(capture.requests[0].rect);
    const QRectF asked = *capture.requests[0].rect;
    // The sweep starts 10 points left of the text, and the request reaches another 100 beyond
    // that, rounded down to a whole point.
    EXPECT_EQ(asked.left(), std::floor(text.left() - 10 - 100));
    // Upwards the request reaches 1.6 times the highlighter's width from the middle of the line.
    EXPECT_NEAR(asked.top(), y - 1.6 * nib, 2);

    capture.answer(0, screen);
    EXPECT_TRUE(view.tools().highlighter.pendingHighlights().empty());
    ASSERT_EQ(view.strokes().size(), 1u);
    const InkStroke& band = *view.strokes()[0];
    EXPECT_EQ(band.kind, StrokeKind::highlighter);
    EXPECT_TRUE(band.flatEnds);
    EXPECT_FALSE(band.usesPressure());
    EXPECT_FALSE(band.isPolyline);
    EXPECT_EQ(band.color, freehand->color);
    ASSERT_EQ(band.points().size(), 2u);
    // Three pixels to spare round the text's ink at scale 1; the end in empty space comes back
    // to the last letter.
    const double top = band.points()[0].location.y - band.width / 2;
    const double bottom = band.points()[0].location.y + band.width / 2;
    EXPECT_NEAR(top, text.top() - 3, 1.5);
    // QRect's bottom() is the last row with ink, so 1 is added to reach the edge of that row
    // before the 3 spare pixels. The right end is treated the same way.
    EXPECT_NEAR(bottom, text.bottom() + 1 + 3, 1.5);
    EXPECT_NEAR(band.points()[0].location.x, text.left() - 3, 1.5);
    EXPECT_NEAR(band.points()[1].location.x, text.right() + 1 + 3, 1.5);
    EXPECT_EQ(band.points()[0].pressure, 0.5);

    // One undo step takes the band away; redo brings it back; the sweep never returns.
    overlay->undo();
    EXPECT_TRUE(view.strokes().empty());
    overlay->redo();
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_NE(view.strokes()[0], freehand);
}

TEST_F(HighlighterToolHandOff, AZigzagOverThreeLinesGivesThreeBandsAsOneUndoStep)
{
    auto& view = highlighting();
    const QImage screen = screenWithText(
        {{"First line of text", 110}, {"Second line here", 140}, {"Third and last", 170}});
    // Right, left, right along the middles of the three lines.
    auto drag = view.tools().highlighter.press(at({195, 103}));
    for (double x = 200; x <= 360; x += 5)
        drag->drag(at({x, 103}));
    for (double x = 355; x >= 195; x -= 5)
        drag->drag(at({x, 133}));
    for (double x = 200; x <= 360; x += 5)
        drag->drag(at({x, 163}));
    drag->release(at({360, 163}));
    ASSERT_EQ(capture.requests.size(), 1u);
    capture.answer(0, screen);
    ASSERT_EQ(view.strokes().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The bands come in the order of the lines, at about y = 103, 133 and 163. The tolerance
        // of 4 leaves room for each band to centre on the letters and not on the sweep.
        EXPECT_NEAR(view.strokes()[i]->points()[0].location.y, 103 + 30.0 * double(i), 4)
            << "band " << i;
    }
    overlay->undo();
    EXPECT_TRUE(view.strokes().empty());
    EXPECT_FALSE(overlay->history().canUndo());
}

TEST_F(HighlighterToolHandOff, WithoutAPictureTheBandsFollowTheLinesAtTheirOwnWidth)
{
    auto& view = highlighting();
    sweep(view, 100, 300, 200);
    ASSERT_EQ(capture.requests.size(), 1u);
    // A failed capture still ends the wait. There is no text to fit to, so the band keeps the
    // highlighter's width and the exact ends of the sweep.
    capture.fail(0);
    ASSERT_EQ(view.strokes().size(), 1u);
    const InkStroke& band = *view.strokes()[0];
    const double nib = ToolRules::highlighterWidth(overlay->penSize());
    EXPECT_EQ(band.width, nib);
    EXPECT_NEAR(band.points()[0].location.y, 200, 1.6);
    EXPECT_EQ(band.points()[0].location.x, 100);
    EXPECT_EQ(band.points()[1].location.x, 300);
    EXPECT_TRUE(overlay->history().canUndo());
}

TEST_F(HighlighterToolHandOff, ClearingWhileTheCaptureRunsLeavesNothingWhenItAnswers)
{
    auto& view = highlighting();
    sweep(view, 100, 300, 200);
    sweep(view, 100, 300, 400); // a second sweep waits beside the first
    ASSERT_EQ(view.tools().highlighter.pendingHighlights().size(), 2u);
    overlay->clear();
    EXPECT_TRUE(view.tools().highlighter.pendingHighlights().empty());
    // The requests outlive the clear, and their answers come in late. Both kinds are tried, a
    // failure and a picture, and neither may bring ink back.
    capture.fail(0);
    capture.answer(1, QImage(800, 600, QImage::Format_RGB32));
    EXPECT_TRUE(view.strokes().empty());
    overlay->undo(); // the clear itself had nothing to undo
    EXPECT_TRUE(view.strokes().empty());
}

TEST_F(HighlighterToolHandOff, EachWaitingSweepIsFinishedByItsOwnAnswer)
{
    auto& view = highlighting();
    sweep(view, 100, 300, 200);
    sweep(view, 100, 300, 400);
    // Answers the second request first, so a tool that simply finished the oldest waiting sweep
    // would put the band at y = 200 here.
    capture.fail(1);
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_NEAR(view.strokes()[0]->points()[0].location.y, 400, 1.6);
    ASSERT_EQ(view.tools().highlighter.pendingHighlights().size(), 1u);
    capture.fail(0);
    ASSERT_EQ(view.strokes().size(), 2u);
    // Strokes lie in the order of the answers, not of the sweeps, so the first sweep ends up
    // second.
    EXPECT_NEAR(view.strokes()[1]->points()[0].location.y, 200, 1.6);
    // Two answers, two undo steps.
    overlay->undo();
    overlay->undo();
    EXPECT_TRUE(view.strokes().empty());
}

TEST_F(HighlighterToolHandOff, WithDisappearingInkTheBandsFadeWithoutAnUndoStep)
{
    auto& view = highlighting();
    overlay->setFadeInk(true);
    sweep(view, 100, 300, 200);
    capture.fail(0);
    ASSERT_EQ(view.strokes().size(), 1u);
    EXPECT_FALSE(overlay->history().canUndo());
    // The band itself has to be on the fading list, or it would stay on the canvas for good with
    // no undo step to remove it.
    ASSERT_EQ(view.fadingStrokes().size(), 1u);
    EXPECT_EQ(view.fadingStrokes()[0].first, view.strokes()[0]);
}

TEST_F(HighlighterToolHandOff, ASweepStaysAsDrawnWithTheSettingOffOrABoardOrNoLines)
{
    struct Case
    {
        const char* name;
        bool settingOn;
        bool board;
        bool circle;
    };
    // Each case has exactly one reason to keep the sweep as drawn, so a failure points to the rule
    // that broke.
    for (const Case& c :
         {Case{"setting off", false, false, false}, Case{"board shown", true, true, false},
          Case{"a circle", true, false, true}}) {
        SCOPED_TRACE(c.name);
        settings().setBool("smartHighlighter", c.settingOn);
        auto& view = highlighting();
        if (c.board)
            overlay->cycleBoard();
        if (c.circle) {
            auto drag = view.tools().highlighter.press(at({300, 200}));
            // A circle of radius 50 around (250, 200), drawn in 36 steps of 10 degrees. It starts
            // and ends at (300, 200), angle 0.
            for (int deg = 10; deg <= 360; deg += 10) {
                const double a = deg * std::numbers::pi / 180;
                drag->drag(at({250 + 50 * std::cos(a), 200 + 50 * std::sin(a)}));
            }
            drag->release(at({300, 200}));
        } else {
            sweep(view, 100, 300, 200);
        }
        EXPECT_TRUE(capture.requests.empty());
        EXPECT_TRUE(view.tools().highlighter.pendingHighlights().empty());
        ASSERT_EQ(view.strokes().size(), 1u);
        // Flat ends mark a band, so this tells the sweep as drawn from a replacement.
        EXPECT_FALSE(view.strokes()[0]->flatEnds);
        // The checks above don't stop the test, so a request left by a failing case is dropped
        // here, and the overlay goes with its board and strokes before the next case begins.
        capture.requests.clear();
        overlay.reset();
    }
}

TEST_F(HighlighterTool, ABandStrokeIsAtLeastTwoPointsWideAndLong)
{
    const InkStroke sweep(RGBA(1, 0, 0, 0.35), 26, StrokeKind::highlighter, false);
    struct Case
    {
        SmartHighlight::Band band;
        double width;
        double x1;
    };
    // The band lists left, right, top and bottom. The first is 20 high and keeps its size, with
    // its path at y = 50. The second is 1 × 1 and is raised to 2 both ways, so it ends at x = 12.
    // The third has no height and a right end left of its start, and still gives a stroke 2 wide
    // running from 10 to 12. The sweep's own width of 26 plays no part.
    for (const Case& c : {Case{{10, 200, 40, 60}, 20, 200}, Case{{10, 11, 40, 41}, 2, 12},
                          Case{{10, 5, 40, 40}, 2, 12}}) {
        const InkStrokePtr stroke = zevrin::HighlighterTool::bandStroke(sweep, c.band);
        EXPECT_EQ(stroke->width, c.width);
        ASSERT_EQ(stroke->points().size(), 2u);
        EXPECT_EQ(stroke->points()[0].location, (Point{10, (c.band.top + c.band.bottom) / 2}));
        EXPECT_EQ(stroke->points()[1].location.x, c.x1);
        EXPECT_EQ(stroke->color, sweep.color);
        EXPECT_TRUE(stroke->flatEnds);
    }
}
