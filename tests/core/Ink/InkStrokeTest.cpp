/*
 * Covers how a stroke takes in points, keeps its bounds and copies its look, together with colours
 * and the rules for tools. Points arrive in two ways: append filters by distance and may smooth
 * the pressure, while setPoints replaces the whole list as given. Both keep the point bounds in
 * step, and the render bounds follow from those and the drawn width.
 */
#include "Core/Ink/InkStroke.h"
#include "Core/Ink/Tool.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace zevrin;

namespace {

std::shared_ptr<InkStroke> makeStroke(bool usesPressure, double width = 4,
                                      StrokeKind kind = StrokeKind::pen)
{
    return std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), width, kind, usesPressure);
}

std::vector<double> pressures(const InkStroke& s)
{
    std::vector<double> out;
    for (const InkPoint& p : s.points())
        out.push_back(p.pressure);
    return out;
}

} // namespace

TEST(InkStroke, NewStrokeIsEmptyWithNullBounds)
{
    const auto s = makeStroke(false);
    EXPECT_TRUE(s->points().empty());
    EXPECT_TRUE(s->pointBounds().isNull());
    EXPECT_TRUE(s->renderBounds().isNull());
    EXPECT_FALSE(s->isPolyline);
    EXPECT_FALSE(s->flatEnds);
}

TEST(InkStroke, AppendDropsPointsCloserThanTheMinimumDistance)
{
    // append returns whether it stored the point. The distance runs from the last stored point:
    // (10.75, 10) is 0.75 from (10, 10) and is kept, though it lies only 0.25 from the dropped
    // one.
    const auto s = makeStroke(false);
    EXPECT_TRUE(s->append(InkPoint({10, 10}, 1), 0.75));
    EXPECT_FALSE(s->append(InkPoint({10.5, 10}, 1), 0.75));
    EXPECT_EQ(s->points().size(), 1u);
    EXPECT_TRUE(s->append(InkPoint({10.75, 10}, 1), 0.75)); // exactly the distance away
    EXPECT_TRUE(s->append(InkPoint({10.75, 10}, 1), 0));    // a distance of 0 drops nothing
    EXPECT_EQ(s->points().size(), 3u);
    EXPECT_EQ(s->pointBounds(), Rect(10, 10, 0.75, 0));
}

TEST(InkStroke, PressureIsClampedAndSmoothedOnlyForPressureStrokes)
{
    struct Case
    {
        bool usesPressure;
        std::vector<double> input;
        std::vector<double> stored;
    };
    // Smoothing gives the new pressure a weight of 0.6 and the last stored one 0.4: after 1.0
    // comes 0.4, then 0.6 * 0.5 + 0.4 * 0.4 = 0.46. Clamping comes first, so 1.7 counts as 1 and
    // is stored as 0.6; mixing 1.7 itself would give 1.02.
    const Case cases[] = {
        {true, {1.0, 0.0, 0.5}, {1.0, 0.4, 0.46}},
        {false, {1.0, 0.0, 0.5}, {1.0, 0.0, 0.5}},
        {false, {-0.3, 1.7}, {0.0, 1.0}},
        {true, {-0.3, 1.7}, {0.0, 0.6}}, // the first point is clamped but not smoothed
    };
    for (const Case& c : cases) {
        const auto s = makeStroke(c.usesPressure);
        double x = 0;
        // Steps of 5 stay above the minimum distance of 0.75, so no point is dropped and the
        // counts match.
        for (double p : c.input)
            s->append(InkPoint({x += 5, 0}, p), 0.75);
        const std::vector<double> got = pressures(*s);
        ASSERT_EQ(got.size(), c.stored.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.stored[i], 1e-12) << "pressure " << i;
    }
}

TEST(InkStroke, BoundsFollowThePointsAndWidth)
{
    const auto one = makeStroke(false, 4);
    one->append(InkPoint({3, 7}, 1), 0.75);
    // The render bounds reach half the largest drawn width plus 2 beyond the points: 4 / 2 + 2 = 4
    // on each side.
    EXPECT_EQ(one->pointBounds(), Rect(3, 7, 0, 0));
    EXPECT_EQ(one->renderBounds(), Rect(-1, 3, 8, 8));

    const auto pressured = makeStroke(true, 10);
    // Pressure ink can grow to 1.75 times its width, so 10 becomes 17.5 and the margin is 17.5 / 2
    // + 2 = 10.75.
    pressured->setPoints({InkPoint({0, 0}, 1), InkPoint({20, -10}, 1)});
    EXPECT_DOUBLE_EQ(pressured->maxDrawWidth(), 17.5);
    EXPECT_EQ(pressured->pointBounds(), Rect(0, -10, 20, 10));
    EXPECT_EQ(pressured->renderBounds(), Rect(-10.75, -20.75, 41.5, 31.5));

    // setPoints recomputes from scratch and keeps the points as given.
    pressured->setPoints({InkPoint({5, 5}, 7)});
    EXPECT_EQ(pressured->pointBounds(), Rect(5, 5, 0, 0));
    EXPECT_EQ(pressured->points().front().pressure, 7);
    pressured->setPoints({});
    EXPECT_TRUE(pressured->pointBounds().isNull());
}

TEST(InkStroke, StyleCopyKeepsTheLookWithNewPoints)
{
    const auto original = makeStroke(true, 26, StrokeKind::highlighter);
    original->flatEnds = true;
    original->isPolyline = true;
    original->color = RGBA(0, 0.5, 1, 0.45);
    original->append(InkPoint({0, 0}, 1), 0);

    const auto copy = std::make_shared<InkStroke>(
        *original, std::vector{InkPoint({1, 2}, 1), InkPoint({5, 9}, 1)});
    // This compares pointers, not contents: the copy must be a separate stroke, and the original
    // keeps its single point.
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->kind, StrokeKind::highlighter);
    EXPECT_TRUE(copy->flatEnds);
    EXPECT_TRUE(copy->isPolyline);
    EXPECT_TRUE(copy->usesPressure());
    EXPECT_EQ(copy->color, original->color);
    EXPECT_EQ(copy->width, 26);
    EXPECT_EQ(copy->pointBounds(), Rect(1, 2, 4, 7));
    EXPECT_EQ(original->points().size(), 1u);
}

TEST(RGBA, HexAlphaEqualityAndHash)
{
    const RGBA orange = RGBA::hex(0xAAFF8000, 1); // the top byte is ignored
    EXPECT_EQ(orange, RGBA(1, 128.0 / 255, 0, 1));
    const RGBA faded = orange.withAlpha(0.45);
    EXPECT_EQ(faded, RGBA(1, 128.0 / 255, 0, 0.45));

    const std::hash<RGBA> hash;
    // 0.0 and -0.0 compare equal, so they must hash alike, or a set could hold the same colour
    // twice.
    EXPECT_EQ(hash(RGBA(0.0, 1, 0, 1)), hash(RGBA(-0.0, 1, 0, 1)));
    EXPECT_NE(hash(RGBA(1, 0, 0, 1)), hash(RGBA(0, 1, 0, 1)));
    const std::unordered_set<RGBA> set{RGBA(0, 0, 0, 1), RGBA(-0.0, 0, 0, 1)};
    EXPECT_EQ(set.size(), 1u);
}

TEST(Tool, RawValuesRoundTripExactly)
{
    for (Tool t : allTools)
        EXPECT_EQ(toolFromRawValue(rawValue(t)), t) << rawValue(t);
    EXPECT_EQ(rawValue(Tool::strokeEraser), "strokeEraser");
    EXPECT_EQ(toolFromRawValue("strokeEraser"), Tool::strokeEraser);
    // Names must match in full and in case.
    EXPECT_EQ(toolFromRawValue("Pen"), std::nullopt);
    EXPECT_EQ(toolFromRawValue(""), std::nullopt);
    EXPECT_EQ(toolFromRawValue("pen "), std::nullopt);
}

TEST(Tool, Rules)
{
    EXPECT_EQ(ToolRules::fontSize(2), 16);
    EXPECT_EQ(ToolRules::fontSize(6), 30);
    EXPECT_EQ(ToolRules::highlighterWidth(6), 26);
    EXPECT_EQ(ToolRules::eraserDiameter(6), 26);
    EXPECT_EQ(ToolRules::highlighterAlpha, 0.45);
    EXPECT_TRUE(ToolRules::sizeRange.contains(1));
    EXPECT_TRUE(ToolRules::sizeRange.contains(40));
    EXPECT_FALSE(ToolRules::sizeRange.contains(40.5));

    int shapes = 0, drawing = 0;
    for (Tool t : allTools) {
        // Each predicate adds 0 or 1, so a new entry in allTools shifts a total if it passes that
        // predicate.
        shapes += isShape(t);
        drawing += isDrawingTool(t);
    }
    EXPECT_EQ(shapes, 4);
    EXPECT_EQ(drawing, 8);
    EXPECT_TRUE(isShape(Tool::arrow));
    EXPECT_FALSE(isShape(Tool::pen));
    EXPECT_TRUE(isDrawingTool(Tool::step));
    EXPECT_TRUE(isDrawingTool(Tool::text));
    EXPECT_FALSE(isDrawingTool(Tool::textGrab));
    EXPECT_FALSE(isDrawingTool(Tool::strokeEraser));
}
