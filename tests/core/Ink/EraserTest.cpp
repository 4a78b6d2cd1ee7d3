#include "Core/Ink/Eraser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zevrin;

namespace {

std::vector<Point> locations(const std::vector<InkPoint>& points)
{
    std::vector<Point> out;
    for (const InkPoint& p : points)
        out.push_back(p.location);
    return out;
}

std::shared_ptr<InkStroke> straightStroke(double width = 4)
{
    auto s = std::make_shared<InkStroke>(RGBA(0, 0, 1, 1), width, StrokeKind::pen, false);
    s->setPoints({InkPoint({0, 0}, 1), InkPoint({100, 0}, 1)});
    return s;
}

} // namespace

TEST(Eraser, ResampleDividesEachGapEvenly)
{
    struct Case
    {
        double step;
        std::vector<Point> expected;
    };
    const std::vector<InkPoint> line{InkPoint({0, 0}, 0), InkPoint({10, 0}, 1)};
    const Case cases[] = {
        {3, {{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}}},
        {10, {{0, 0}, {5, 0}, {10, 0}}},
        {11, {{0, 0}, {10, 0}}},
        {0, {{0, 0}, {10, 0}}}, // no positive step: unchanged
        {-2, {{0, 0}, {10, 0}}},
        {std::numeric_limits<double>::infinity(), {{0, 0}, {10, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(locations(Eraser::resample(line, c.step)), c.expected) << "step " << c.step;

    const auto withPressure = Eraser::resample(line, 3);
    EXPECT_DOUBLE_EQ(withPressure[1].pressure, 0.25);
    EXPECT_DOUBLE_EQ(withPressure[3].pressure, 0.75);

    // Every input point is kept; single points and repeated points pass through.
    EXPECT_EQ(Eraser::resample({InkPoint({1, 1}, 1)}, 1).size(), 1u);
    const std::vector<InkPoint> repeated{InkPoint({1, 1}, 1), InkPoint({1, 1}, 0.5)};
    EXPECT_EQ(Eraser::resample(repeated, 1), repeated);
    // A gap that is not a finite distance is left alone rather than divided without end.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Eraser::resample({InkPoint({0, 0}, 1), InkPoint({inf, 0}, 1)}, 1).size(), 2u);
    // So is a gap from a damaged file that would need billions of points.
    EXPECT_EQ(Eraser::resample({InkPoint({0, 0}, 1), InkPoint({1e12, 0}, 1)}, 1).size(), 2u);
    EXPECT_EQ(Eraser::resample({InkPoint({0, 0}, 1), InkPoint({1e300, 0}, 1)}, 1).size(), 2u);
    // A long real gap is still divided.
    EXPECT_EQ(Eraser::resample({InkPoint({0, 0}, 1), InkPoint({5000, 0}, 1)}, 1).size(), 5002u);
}

TEST(Eraser, CentreInTheMiddleSplitsIntoTwoPiecesOfTheSameLook)
{
    const auto stroke = straightStroke();
    stroke->isPolyline = true;
    stroke->color = RGBA(1, 0, 0, 0.5);
    const auto pieces = Eraser::erase(*stroke, {50, 0}, 10);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), 2u);

    // Reach 10 + 2, step 6: samples every 100/17 points; those within 12 of x = 50 go.
    const auto& left = pieces->front();
    const auto& right = pieces->back();
    EXPECT_EQ(left->points().front().location, (Point{0, 0}));
    EXPECT_EQ(right->points().back().location, (Point{100, 0}));
    EXPECT_LT(left->pointBounds().maxX(), 38);
    EXPECT_GT(right->pointBounds().minX(), 62);
    EXPECT_GT(left->pointBounds().maxX(), 32);
    for (const auto& piece : *pieces) {
        EXPECT_NE(piece, stroke);
        EXPECT_EQ(piece->color, stroke->color);
        EXPECT_EQ(piece->width, stroke->width);
        EXPECT_TRUE(piece->isPolyline);
        EXPECT_EQ(piece->kind, StrokeKind::pen);
    }
    // The stroke itself is untouched.
    EXPECT_EQ(stroke->points().size(), 2u);
}

TEST(Eraser, OutcomeByWhereTheCircleLies)
{
    struct Case
    {
        const char* name;
        Point center;
        double radius;
        std::optional<std::size_t> pieces;
    };
    const Case cases[] = {
        {"far away: rejected by the bounds", {50, 200}, 10, std::nullopt},
        {"near the ink but not on it", {50, 13}, 10, std::nullopt},
        {"a sample exactly the reach away counts as under it", {0, 12}, 10, 1u},
        {"just beyond the reach", {0, 12.001}, 10, std::nullopt},
        {"covers the start", {0, 0}, 10, 1u},
        {"covers the end", {100, 5}, 10, 1u},
        {"covers everything", {50, 0}, 60, 0u},
    };
    for (const Case& c : cases) {
        const auto result = Eraser::erase(*straightStroke(), c.center, c.radius);
        ASSERT_EQ(result.has_value(), c.pieces.has_value()) << c.name;
        if (result) {
            EXPECT_EQ(result->size(), *c.pieces) << c.name;
        }
    }
}

TEST(Eraser, PressureStrokesReachAsFarAsTheirWidestInk)
{
    // Width 8 with pressure paints up to 14 wide: a circle of radius 9 reaches 16 from the line.
    auto stroke = std::make_shared<InkStroke>(RGBA(), 8, StrokeKind::pen, true);
    stroke->setPoints({InkPoint({0, 0}, 1), InkPoint({100, 0}, 1)});
    EXPECT_TRUE(Eraser::erase(*stroke, {0, 15.5}, 9).has_value());
    auto plain = std::make_shared<InkStroke>(RGBA(), 8, StrokeKind::pen, false);
    plain->setPoints(stroke->points());
    EXPECT_FALSE(Eraser::erase(*plain, {0, 15.5}, 9).has_value());
}

TEST(Eraser, LoneSamplesBecomeDotsAndPressuresAreInterpolated)
{
    auto stroke = std::make_shared<InkStroke>(RGBA(), 2, StrokeKind::pen, true);
    // Reach 3 + 1.75, step 2.375: the gap of 10 gets k = 4 inner samples, 2 apart, and all but
    // the two ends lie under a circle at x = 5.
    stroke->setPoints({InkPoint({0, 0}, 0), InkPoint({10, 0}, 1)});
    const auto pieces = Eraser::erase(*stroke, {5, 0}, 3);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), 2u);
    EXPECT_EQ(locations(pieces->front()->points()), (std::vector<Point>{{0, 0}}));
    EXPECT_EQ(locations(pieces->back()->points()), (std::vector<Point>{{10, 0}}));
    EXPECT_EQ(pieces->front()->pointBounds(), Rect(0, 0, 0, 0));
    EXPECT_TRUE(pieces->back()->usesPressure());

    // Reach 2.25, step 1.125: nine parts of 10/9; the first sample left is the third inner one.
    const auto rest = Eraser::erase(*stroke, {0, 0}, 0.5);
    ASSERT_TRUE(rest.has_value());
    ASSERT_EQ(rest->size(), 1u);
    const InkPoint first = rest->front()->points().front();
    EXPECT_NEAR(first.location.x, 10.0 / 3, 1e-12);
    EXPECT_NEAR(first.pressure, 1.0 / 3, 1e-12);
    EXPECT_EQ(rest->front()->points().size(), 7u);
}

TEST(Eraser, EmptyStrokeIsNeverTouched)
{
    const InkStroke empty(RGBA(), 4, StrokeKind::pen, false);
    EXPECT_FALSE(Eraser::erase(empty, {0, 0}, 100).has_value());
}
