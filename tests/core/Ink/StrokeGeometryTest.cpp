/*
 * Checks how ink points become geometry: the width for a pressure, one smooth path for a whole
 * stroke, and separate segments that each carry a pressure. Path and segments share one
 * construction, in which inner points act as curve controls and the curves meet at the midpoints
 * between them.
 */
#include "Core/Ink/StrokeGeometry.h"

#include <gtest/gtest.h>

using namespace zevrin;
using StrokeGeometry::Segment;
using Type = Path::ElementType;

// At a base width of 8 the results fit 8 * (0.25 + 1.5 * pressure): 2 at 0, 8 at 0.5 and 14 at 1.
// Pressures outside 0 to 1 are clamped.
TEST(StrokeGeometry, WidthForPressure)
{
    struct Case
    {
        double pressure;
        double width;
    };
    for (const Case& c : {Case{0, 2}, Case{-1, 2}, Case{0.5, 8}, Case{1, 14}, Case{3, 14}})
        EXPECT_DOUBLE_EQ(StrokeGeometry::width(c.pressure, 8), c.width) << c.pressure;
}

TEST(StrokeGeometry, SmoothPathRunsThroughTheMidpoints)
{
    EXPECT_TRUE(StrokeGeometry::smoothPath({}).isEmpty());

    // A single point becomes a line of zero length, not an empty path.
    Path dot;
    dot.moveTo({3, 4});
    dot.lineTo({3, 4});
    EXPECT_EQ(StrokeGeometry::smoothPath({{3, 4}}), dot);

    Path straight;
    straight.moveTo({0, 0});
    straight.lineTo({5, 5});
    EXPECT_EQ(StrokeGeometry::smoothPath({{0, 0}, {5, 5}}), straight);

    // The curve bends at (10, 0) and stops at (10, 5), the midpoint of the second pair; a straight
    // line covers the remaining half.
    Path corner;
    corner.moveTo({0, 0});
    corner.quadCurveTo({10, 0}, {10, 5});
    corner.lineTo({10, 10});
    EXPECT_EQ(StrokeGeometry::smoothPath({{0, 0}, {10, 0}, {10, 10}}), corner);

    const Path four = StrokeGeometry::smoothPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_EQ(four.elements().size(), 4u);
    EXPECT_EQ(four.elements()[2].type, Type::quadCurveTo);
    EXPECT_EQ(four.elements()[2].points[0], (Point{10, 10}));
    EXPECT_EQ(four.elements()[2].points[1], (Point{5, 10}));
    EXPECT_EQ(four.elements()[3].points[0], (Point{0, 10}));
}

TEST(StrokeGeometry, SegmentsCarryTheMeanPressureOfTheirPair)
{
    EXPECT_TRUE(StrokeGeometry::segments({}).empty());
    EXPECT_TRUE(StrokeGeometry::segments({InkPoint({1, 1}, 1)}).empty());

    EXPECT_EQ(StrokeGeometry::segments({InkPoint({0, 0}, 0.2), InkPoint({10, 0}, 0.6)}),
              (std::vector<Segment>{{{0, 0}, {0, 0}, {10, 0}, 0.4}}));

    // The last segment runs to the final point instead of a midpoint, with pressure (1 + 0.5) / 2
    // = 0.75.
    EXPECT_EQ(
        StrokeGeometry::segments(
            {InkPoint({0, 0}, 0), InkPoint({10, 0}, 1), InkPoint({10, 10}, 0.5)}),
        (std::vector<Segment>{{{0, 0}, {0, 0}, {5, 0}, 0.5}, {{5, 0}, {10, 0}, {10, 10}, 0.75}}));

    // Inner segments end at midpoints; each starts where the previous ended.
    const auto four = StrokeGeometry::segments(
        {InkPoint({0, 0}, 1), InkPoint({10, 0}, 1), InkPoint({10, 10}, 1), InkPoint({0, 10}, 1)});
    ASSERT_EQ(four.size(), 3u);
    EXPECT_EQ(four[1], (Segment{{5, 0}, {10, 0}, {10, 5}, 1}));
    EXPECT_EQ(four[2], (Segment{{10, 5}, {10, 10}, {0, 10}, 1}));
}
