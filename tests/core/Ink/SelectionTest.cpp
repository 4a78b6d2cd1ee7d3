/*
 * Tests what selecting and reshaping ink rests on: hitting a stroke with a point, catching it with
 * a rectangle, moving its samples, and the geometry behind dragging a handle and mapping one frame
 * onto another. Hitting measures to the line between samples, whereas catching looks at the
 * samples alone, so the two can disagree about the same stroke.
 */
#include "Core/Ink/Selection.h"
#include "Core/Ink/InkStroke.h"

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

std::shared_ptr<InkStroke> stroke(std::vector<Point> at, double width = 4, bool pressure = false)
{
    auto s = std::make_shared<InkStroke>(RGBA(), width, StrokeKind::pen, pressure);
    std::vector<InkPoint> points;
    for (Point p : at)
        points.emplace_back(p, 0.5);
    s->setPoints(std::move(points));
    return s;
}

} // namespace

// The reach is half the largest drawn width plus the tolerance: 4 / 2 + 3 = 5, or 4 * 1.75 / 2 + 3
// = 6.5 with pressure, and a distance equal to it is a hit. Past an end, the end point counts:
// (104, 3) is exactly 5 from (100, 0), while (105, 0.5) is slightly more.
TEST(InkStroke, HitMeasuresToTheInkAroundTheCentreLine)
{
    struct Case
    {
        const char* name;
        std::vector<Point> line;
        double width;
        bool pressure;
        Point probe;
        bool hit;
    };
    // Tolerance 3 everywhere; width 4 reaches 5 from the centre line, 4 with pressure 6.5.
    const Case cases[] = {
        {"on the line", {{0, 0}, {100, 0}}, 4, false, {50, 0}, true},
        {"exactly the reach away", {{0, 0}, {100, 0}}, 4, false, {50, -5}, true},
        {"just beyond the reach", {{0, 0}, {100, 0}}, 4, false, {50, -5.01}, false},
        {"beyond the end measures to the end", {{0, 0}, {100, 0}}, 4, false, {104, 3}, true},
        {"beyond the end, not the extended line", {{0, 0}, {100, 0}}, 4, false, {105, 0.5}, false},
        {"wide pressure ink", {{0, 0}, {100, 0}}, 4, true, {50, -6.5}, true},
        {"second segment", {{0, 0}, {100, 0}, {100, 100}}, 4, false, {104, 60}, true},
        {"inside the corner but off both sides",
         {{0, 0}, {100, 0}, {100, 100}},
         4,
         false,
         {50, 50},
         false},
        {"one-point stroke", {{0, 0}}, 10, false, {-8, 0}, true},
        {"one-point stroke, just out", {{0, 0}}, 10, false, {-7, -5}, false},
        {"empty stroke", {}, 10, false, {0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stroke(c.line, c.width, c.pressure)->hit(c.probe, 3), c.hit) << c.name;

    // A one-point stroke of width 10 with tolerance 4 is hit up to 9 points away.
    const auto dot = stroke({{20, 20}}, 10);
    EXPECT_TRUE(dot->hit({11, 20}, 4));
    EXPECT_TRUE(dot->hit({20, 11}, 4));
    EXPECT_FALSE(dot->hit({10.9, 20}, 4));
}

TEST(InkStroke, MarqueeCatchesOnlyStrokesWithASampleInside)
{
    // The samples lie only at x = 0 and x = 200, and a rectangle holds its near edges but not its
    // far ones.
    const auto line = stroke({{0, 50}, {200, 50}});
    EXPECT_FALSE(line->caught(Rect(90, 0, 20, 100))); // crosses between the samples
    EXPECT_TRUE(line->caught(Rect(-10, 40, 20, 20)));
    EXPECT_FALSE(line->caught(Rect(-10, 40, 10, 20))); // the far edge touches the sample
    EXPECT_TRUE(line->caught(Rect(200, 50, 1, 1)));    // the near edge holds it
    EXPECT_FALSE(stroke({})->caught(Rect(-1000, -1000, 2000, 2000)));
}

TEST(InkStroke, TransformMovesSamplesButNotWidthOrPressure)
{
    const auto s = stroke({{0, 0}, {10, 20}}, 6);
    s->transform(AffineTransform::translation(5, 0));
    EXPECT_EQ(s->points()[1].location, (Point{15, 20}));
    EXPECT_EQ(s->points()[1].pressure, 0.5);
    EXPECT_EQ(s->pointBounds(), Rect(5, 0, 10, 20));
    EXPECT_EQ(s->width, 6);

    // The samples (5, 0) and (15, 20) go to (10, 0) and (30, -20), and the bounds are refreshed
    // with positive sizes.
    s->transform(AffineTransform::scale(2, -1));
    EXPECT_EQ(s->pointBounds(), Rect(10, -20, 20, 20));
    EXPECT_EQ(s->width, 6);
}

TEST(Geometry, DistanceToASegment)
{
    struct Case
    {
        Point p, a, b;
        double distance;
    };
    // The nearest point is held between the ends: (13, 4) measures to (10, 0), 3 across and 4
    // down, giving 5. When both ends coincide, the distance is to that point.
    const Case cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3},
        {{13, 4}, {0, 0}, {10, 0}, 5},
        {{-3, -4}, {0, 0}, {10, 0}, 5},
        {{3, 4}, {0, 0}, {0, 0}, 5},
        {{0, 10}, {0, 0}, {10, 10}, std::sqrt(50.0)},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Geometry::distance(c.p, c.a, c.b), c.distance);
}

TEST(Geometry, MapOneRectangleOntoAnother)
{
    // x scales by 20 / 10 = 2 and y by 20 / 20 = 1, so (10, 20) lands on (100 + 20, 100 + 20).
    const AffineTransform t = Geometry::map(Rect(0, 0, 10, 20), Rect(100, 100, 20, 20));
    EXPECT_EQ(t.apply(Point{10, 20}), (Point{120, 120}));
    EXPECT_EQ(t.apply(Point{0, 0}), (Point{100, 100}));

    // Too thin to stretch across: moved, not scaled, that way.
    const AffineTransform thin = Geometry::map(Rect(5, 0, 0.4, 10), Rect(50, 0, 30, 20));
    EXPECT_EQ(thin.a, 1);
    EXPECT_EQ(thin.d, 2);
    EXPECT_EQ(thin.apply(Point{5.4, 10}), (Point{50.4, 20}));

    EXPECT_TRUE(Geometry::map(Rect::null(), Rect(0, 0, 1, 1)).isIdentity());
}

TEST(Geometry, ResizeByHandle)
{
    struct Case
    {
        int handle;
        Point pointer;
        bool keepAspect;
        Rect expected;
    };
    const Rect r(0, 0, 100, 50);
    // Handles run clockwise from 0 at the top-left corner to 7 on the left edge, with odd numbers
    // on the edges. The opposite side or corner stays put, and a size stops at 4 instead of
    // flipping. With the aspect kept, a corner takes the larger scale: for {300, 60}, max(300 /
    // 100, 60 / 50) = 3 gives 300 by 150.
    const Case cases[] = {
        {4, {300, 60}, false, Rect(0, 0, 300, 60)},
        {4, {300, 60}, true, Rect(0, 0, 300, 150)},
        {0, {98, 49}, false, Rect(96, 46, 4, 4)},
        {0, {-100, 40}, true, Rect(-100, -50, 200, 100)}, // anchored bottom-right
        {2, {150, -10}, true, Rect(0, -25, 150, 75)},     // anchored bottom-left
        {6, {50, 100}, true, Rect(-100, 0, 200, 100)},    // s = max(0.5, 2), anchored top-right
        {1, {500, -20}, false, Rect(0, -20, 100, 70)},
        {3, {-50, 999}, true, Rect(0, 0, 4, 50)}, // edges ignore the aspect
        {5, {0, 80}, false, Rect(0, 0, 100, 80)},
        {7, {120, 0}, false, Rect(96, 0, 4, 50)},
        {8, {120, 0}, false, r}, // no such handle
        {-1, {120, 0}, true, r},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Geometry::resize(r, c.handle, c.pointer, c.keepAspect), c.expected)
            << "handle " << c.handle << (c.keepAspect ? " keeping aspect" : "");

    // A flat rectangle cannot keep an aspect: the free result stands.
    EXPECT_EQ(Geometry::resize(Rect(0, 0, 100, 0), 4, {50, 30}, true), Rect(0, 0, 50, 30));
}
