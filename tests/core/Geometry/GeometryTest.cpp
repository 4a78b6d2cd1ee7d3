/*
 * Checks rectangle arithmetic and affine transforms against values worked by hand, with exact
 * equality except where an inverse brings rounding. A null rectangle stands for no area at all and
 * is kept apart from an empty one, which still has a position. Rectangles with negative sizes must
 * act as the same area written with positive sizes.
 */
#include "Core/Geometry/Geometry.h"

#include <gtest/gtest.h>

using namespace zevrin;

TEST(Rect, NullRectangleRules)
{
    const Rect null = Rect::null();
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isEmpty());
    EXPECT_FALSE(Rect(0, 0, 0, 0).isNull());
    EXPECT_TRUE(Rect(0, 0, 0, 5).isEmpty());
    EXPECT_FALSE(null.contains(Point{0, 0}));

    // Null leaves the other rectangle unchanged in a union, but intersecting, offsetting or
    // rounding it gives null again.
    const Rect r(1, 2, 3, 4);
    EXPECT_EQ(null.unionWith(r), r);
    EXPECT_EQ(r.unionWith(null), r);
    EXPECT_TRUE(null.intersection(r).isNull());
    EXPECT_TRUE(null.offsetBy(5, 5).isNull());
    EXPECT_TRUE(null.integral().isNull());
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersection(Rect(20, 20, 5, 5)).isNull());
    // An inset of 3 from both sides leaves 4 - 6 = -2 of width, which gives null rather than a
    // flipped rectangle.
    EXPECT_TRUE(Rect(0, 0, 4, 4).insetBy(3, 0).isNull());
}

TEST(Rect, StandardizesNegativeSizes)
{
    const Rect r(10, 10, -4, -6);
    EXPECT_EQ(r.standardized(), Rect(6, 4, 4, 6));
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxY(), 10);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.unionWith(Rect(0, 0, 1, 1)), Rect(0, 0, 10, 10));
}

TEST(Rect, ContainmentExcludesTheFarEdges)
{
    struct Case
    {
        Point p;
        bool inside;
    };
    const Rect r(0, 0, 10, 10);
    for (const Case& c : {Case{{0, 0}, true}, Case{{9.999, 9.999}, true}, Case{{10, 5}, false},
                          Case{{5, 10}, false}, Case{{-0.001, 5}, false}}) {
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    EXPECT_TRUE(r.contains(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(r.contains(Rect(5, 5, 6, 1)));
}

TEST(Rect, TouchingEdgesMeetButDoNotIntersect)
{
    const Rect a(0, 0, 10, 10), b(10, 0, 10, 10);
    const Rect meet = a.intersection(b);
    EXPECT_FALSE(meet.isNull());
    EXPECT_EQ(meet, Rect(10, 0, 0, 10));
    EXPECT_FALSE(a.intersects(b));
    EXPECT_TRUE(a.intersects(Rect(9, 9, 5, 5)));
    EXPECT_EQ(a.intersection(Rect(9, 9, 5, 5)), Rect(9, 9, 1, 1));
}

TEST(Rect, IntegralRoundsOutward)
{
    EXPECT_EQ(Rect(0.5, -0.5, 1.2, 1.0).integral(), Rect(0, -1, 2, 2));
    // Even a zero-sized rectangle grows: floor(-1.5) is -2 and ceil(-1.5) is -1, so each side
    // becomes 1.
    EXPECT_EQ(Rect(-1.5, -1.5, 0, 0).integral(), Rect(-2, -2, 1, 1));
    EXPECT_EQ(Rect(1, 2, 3, 4).integral(), Rect(1, 2, 3, 4));
}

TEST(Rect, InsetAndOffsetStandardizeFirst)
{
    EXPECT_EQ(Rect(10, 10, -10, -10).insetBy(1, 2), Rect(1, 2, 8, 6));
    EXPECT_EQ(Rect(0, 0, 4, 4).insetBy(-1, -1), Rect(-1, -1, 6, 6));
    EXPECT_EQ(Rect(0, 0, 4, 4).offsetBy(2, -3), Rect(2, -3, 4, 4));
}

TEST(AffineTransform, ConcatenationAppliesLeftFirst)
{
    const auto t = AffineTransform::scale(2, 3).concatenating(AffineTransform::translation(10, 20));
    EXPECT_EQ(t.apply(Point{1, 1}), (Point{12, 23}));
    // scaledBy puts the scale before the existing translation: (1, 1) becomes (2, 3), then (12,
    // 23). The other order would give (22, 63).
    const auto u = AffineTransform::translation(10, 20).scaledBy(2, 3);
    EXPECT_EQ(u.apply(Point{1, 1}), (Point{12, 23}));
    const Point back = t.inverted().apply(Point{12, 23});
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    EXPECT_EQ(Rect(0, 0, 1, 1).applying(AffineTransform::scale(-2, 1)), Rect(-2, 0, 2, 1));
}
