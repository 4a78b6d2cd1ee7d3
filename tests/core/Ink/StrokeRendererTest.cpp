/*
 * Draws strokes into a recording context and checks the operations it logged: their kind, graphics
 * state and path. makeStroke turns a Look and some points into a stroke, and describe writes a
 * recorded path as short text, so a table of cases can state the expected result as a string. The
 * tests cover the choice between one path and one stroke per segment, the filled disc for a stroke
 * that stays on one spot, and the restoring of the caller's state.
 */
#include "Core/Ink/StrokeRenderer.h"

#include "support/RecordingDrawingContext.h"

#include <gtest/gtest.h>

#include <string>

using namespace zevrin;
using test::RecordingDrawingContext;
using Type = Path::ElementType;

namespace {

// The cases fill this by position, so the order of the fields matters: {StrokeKind::highlighter,
// false, false, true} sets flatEnds.
struct Look
{
    StrokeKind kind = StrokeKind::pen;
    bool usesPressure = false;
    bool isPolyline = false;
    bool flatEnds = false;
};

// The colour is fixed and translucent, and the tests compare the recorded operations with the same
// value. Kind and pressure go in through the constructor, the other two flags are set afterwards.
std::shared_ptr<InkStroke> makeStroke(const Look& look, std::vector<InkPoint> points,
                                      double width = 6)
{
    auto s =
        std::make_shared<InkStroke>(RGBA(0.2, 0.4, 0.6, 0.45), width, look.kind, look.usesPressure);
    s->isPolyline = look.isPolyline;
    s->flatEnds = look.flatEnds;
    s->setPoints(std::move(points));
    return s;
}

// "M0,0 Q10,0>5,0 L10,10": one letter per element, quadratic control before '>'.
std::string describe(const Path& path)
{
    auto pt = [](Point p) {
        auto num = [](double v) {
            std::string s = std::to_string(v);
            // std::to_string writes six decimals, so 8.250000 becomes 8.25. For 10.000000 the
            // trimming stops at the decimal point, which keeps the zero of the 10; the point
            // itself is dropped next.
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.')
                s.pop_back();
            return s;
        };
        return num(p.x) + "," + num(p.y);
    };
    std::string out;
    for (const Path::Element& e : path.elements()) {
        if (!out.empty())
            out += ' ';
        switch (e.type) {
        case Type::moveTo:
            out += "M" + pt(e.points[0]);
            break;
        case Type::lineTo:
            out += "L" + pt(e.points[0]);
            break;
        case Type::quadCurveTo:
            out += "Q" + pt(e.points[0]) + ">" + pt(e.points[1]);
            break;
        // Cubic curves and closes appear as a bare letter, so a comparison shows that one occurred
        // but not its coordinates.
        case Type::curveTo:
            out += "C";
            break;
        case Type::closeSubpath:
            out += "Z";
            break;
        }
    }
    return out;
}

} // namespace

TEST(StrokeRenderer, StrokesEachLookWithItsWidthCapAndPath)
{
    // Pressures 0, 1 and 0.5 give segment means of 0.5 and 0.75. At width 6 that makes 6 * (0.25 +
    // 0.75) = 6 and 6 * (0.25 + 1.125) = 8.25, the two widths expected of the pressure pen.
    const std::vector<InkPoint> three{InkPoint({0, 0}, 0), InkPoint({10, 0}, 1),
                                      InkPoint({10, 10}, 0.5)};
    struct Stroked
    {
        double width;
        LineCap cap;
        std::string path;
    };
    struct Case
    {
        const char* name;
        Look look;
        std::vector<InkPoint> points;
        std::vector<Stroked> strokes;
    };
    // Pressure splits the stroke for the pen alone: the highlighter stays one path of plain width.
    // A polyline overrides both pressure and flat ends, as its case sets all the flags and still
    // expects one round-capped path.
    const Case cases[] = {
        {"smooth pen", {}, three, {{6, LineCap::round, "M0,0 Q10,0>10,5 L10,10"}}},
        {"pressure pen per segment",
         {StrokeKind::pen, true},
         three,
         {{6, LineCap::round, "M0,0 Q0,0>5,0"}, {8.25, LineCap::round, "M5,0 Q10,0>10,10"}}},
        {"pressure highlighter is one path",
         {StrokeKind::highlighter, true},
         three,
         {{6, LineCap::square, "M0,0 Q10,0>10,5 L10,10"}}},
        {"flat highlight",
         {StrokeKind::highlighter, false, false, true},
         three,
         {{6, LineCap::butt, "M0,0 Q10,0>10,5 L10,10"}}},
        {"polyline has straight sides and round cap",
         {StrokeKind::highlighter, true, true, true},
         three,
         {{6, LineCap::round, "M0,0 L10,0 L10,10"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDrawingContext context;
        StrokeRenderer::draw(*makeStroke(c.look, c.points), context);
        const auto ops = context.ops();
        // Has to stop the test on a mismatch, because the loop below indexes c.strokes by the
        // number of operations.
        ASSERT_EQ(ops.size(), c.strokes.size());
        for (std::size_t i = 0; i < ops.size(); ++i) {
            EXPECT_EQ(ops[i].kind, RecordingDrawingContext::OpKind::stroke);
            EXPECT_DOUBLE_EQ(ops[i].state.lineWidth, c.strokes[i].width);
            EXPECT_EQ(ops[i].state.cap, c.strokes[i].cap);
            EXPECT_EQ(ops[i].state.join, LineJoin::round);
            EXPECT_EQ(ops[i].state.strokeColor, RGBA(0.2, 0.4, 0.6, 0.45));
            EXPECT_EQ(describe(ops[i].path), c.strokes[i].path);
        }
        EXPECT_EQ(context.log().front(), "save");
        EXPECT_EQ(context.log().back(), "restore");
    }
}

TEST(StrokeRenderer, ATapIsADiscAsWideAsTheStroke)
{
    // However it was drawn, a stroke that never left its spot is a round dot of its width.
    const std::vector<InkPoint> one{InkPoint({5, 5}, 1)};
    // Three pressures on one spot: neither the number of points nor their pressure may change the
    // disc.
    const std::vector<InkPoint> same{InkPoint({5, 5}, 0.2), InkPoint({5, 5}, 0.9),
                                     InkPoint({5, 5}, 0.5)};
    struct Case
    {
        const char* name;
        Look look;
        std::vector<InkPoint> points;
    };
    const Case cases[] = {
        {"pen", {}, one},
        {"pen, pressure at plain width", {StrokeKind::pen, true}, one},
        {"highlighter", {StrokeKind::highlighter}, one},
        {"flat highlighter", {StrokeKind::highlighter, false, false, true}, one},
        {"shape outline", {StrokeKind::pen, false, true}, one},
        {"points on one spot", {StrokeKind::pen, true}, same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDrawingContext context;
        StrokeRenderer::draw(*makeStroke(c.look, c.points), context);
        const auto ops = context.ops();
        ASSERT_EQ(ops.size(), 1U);
        // The dot is filled, not stroked, so the colour is checked as the fill colour.
        EXPECT_EQ(ops[0].kind, RecordingDrawingContext::OpKind::fill);
        EXPECT_EQ(ops[0].state.fillColor, RGBA(0.2, 0.4, 0.6, 0.45));
        // A disc of diameter 6 around (5, 5) spans 2 to 8 on both axes. Comparing the box leaves
        // open which path elements form the disc. At pressure 1 the width formula would give 6 *
        // 1.75 = 10.5, so this also shows that a tap ignores pressure.
        const Rect box = ops[0].path.boundingBox();
        EXPECT_NEAR(box.minX(), 2, 1e-9);
        EXPECT_NEAR(box.minY(), 2, 1e-9);
        EXPECT_NEAR(box.width(), 6, 1e-9);
        EXPECT_NEAR(box.height(), 6, 1e-9);
        EXPECT_EQ(context.log().back(), "restore");
    }
    // Two spots apart are a line again.
    RecordingDrawingContext context;
    // One point of distance is enough, although it is far less than the width of 6.
    StrokeRenderer::draw(*makeStroke({}, {InkPoint({5, 5}, 1), InkPoint({6, 5}, 1)}), context);
    ASSERT_EQ(context.ops().size(), 1U);
    EXPECT_EQ(context.ops()[0].kind, RecordingDrawingContext::OpKind::stroke);
}

TEST(StrokeRenderer, LeavesTheContextAsItFoundIt)
{
    RecordingDrawingContext context;
    // These values differ from what the stroke sets for itself (width 6, round cap, its own
    // colour), so a missing restore would show up below.
    context.setLineWidth(99);
    context.setLineCap(LineCap::square);
    context.setBlendMode(BlendMode::clear);
    context.setStrokeColor(RGBA(1, 1, 1, 1));
    // A copy, not a reference, so drawing cannot change the values compared later.
    const RecordingDrawingContext::State before = context.state();

    // Three points with pressure make two strokes of separate width, so the state is changed more
    // than once before it has to be restored.
    StrokeRenderer::draw(
        *makeStroke({StrokeKind::pen, true},
                    {InkPoint({0, 0}, 1), InkPoint({4, 4}, 1), InkPoint({8, 0}, 1)}),
        context);
    EXPECT_EQ(context.saveDepth(), 0);
    EXPECT_EQ(context.state().lineWidth, before.lineWidth);
    EXPECT_EQ(context.state().cap, before.cap);
    EXPECT_EQ(context.state().strokeColor, before.strokeColor);
    // The caller's blend mode applies to the ink (the eraser of a board draws with "clear").
    for (const auto& op : context.ops())
        EXPECT_EQ(op.state.blend, BlendMode::clear);

    // A stroke without points must not even leave a save and restore pair in the log.
    RecordingDrawingContext untouched;
    StrokeRenderer::draw(*makeStroke({}, {}), untouched);
    EXPECT_TRUE(untouched.log().empty());
}
