/*
 * Checks shape outlines, the shift constraint, the rest measured at the end of a stroke, and the
 * recognition of hand-drawn lines, boxes and circles. The drawing is synthetic: FakeClock builds
 * timed samples for the rest test, while circle and polygon build the wobbling point lists for the
 * recognizer. Wobbles come from sine and cosine rather than random numbers, so each run sees the
 * same points. Coordinates that went through trigonometry are compared through expectNear, while
 * corners and end points passed on unchanged are compared exactly.
 */
#include "Core/Ink/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace zevrin;

namespace {

void expectNear(Point got, Point want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

// Samples taken 60 times a second, as the canvas takes them, on a clock the test moves.
struct FakeClock
{
    double now = 100;
    std::vector<SmartShapes::Sample> samples;

    // Does not record `from` itself: the first sample lies one step along and 1/60 s later, so
    // chained moves do not repeat their joint. Half a second gives 30 samples; a duration that
    // rounds to zero steps changes neither the clock nor the samples.
    void move(Point from, Point to, double seconds)
    {
        const int steps = static_cast<int>(std::lround(seconds * 60));
        for (int i = 1; i <= steps; ++i) {
            now += 1.0 / 60;
            const double t = static_cast<double>(i) / steps;
            samples.push_back({now, from + (to - from) * t});
        }
    }
    void hold(Point at, double seconds) { move(at, at, seconds); }
    // Unlike hold, this advances the clock without adding samples, like a pen that reports nothing
    // while it rests.
    void wait(double seconds) { now += seconds; }
};

// Both ends of the sweep are included, hence the division by count - 1, which needs a count of at
// least 2. The wobble is zero at angle 0, so the first point lies exactly at `radius`.
std::vector<Point> circle(Point centre, double radius, double wobble, double sweep, int count)
{
    std::vector<Point> out;
    for (int i = 0; i < count; ++i) {
        const double theta = sweep * i / (count - 1);
        const double r = radius + wobble * std::sin(7 * theta);
        out.push_back({centre.x + r * std::cos(theta), centre.y + r * std::sin(theta)});
    }
    return out;
}

// Each side adds its start but not its end, which the next side supplies; the last corner is
// appended without wobble. Five corners at 15 per side give 4 * 15 + 1 = 61 points. To close the
// figure, the caller repeats the first corner, and `corners` must not be empty.
std::vector<Point> polygon(const std::vector<Point>& corners, int perSide, double wobble)
{
    std::vector<Point> out;
    for (std::size_t c = 0; c + 1 < corners.size(); ++c) {
        for (int i = 0; i < perSide; ++i) {
            const double t = static_cast<double>(i) / perSide;
            const Point p = corners[c] + (corners[c + 1] - corners[c]) * t;
            out.push_back({p.x + wobble * std::sin(i * 1.3), p.y + wobble * std::cos(i * 0.7)});
        }
    }
    out.push_back(corners.back());
    return out;
}

} // namespace

TEST(Shapes, OutlinePoints)
{
    EXPECT_EQ(Shapes::points(Tool::rectangle, {1, 2}, {11, 22}, 4),
              (std::vector<Point>{{1, 2}, {11, 2}, {11, 22}, {1, 22}, {1, 2}}));
    EXPECT_EQ(Shapes::points(Tool::line, {1, 2}, {11, 22}, 4),
              (std::vector<Point>{{1, 2}, {11, 22}}));
    // A tool without an outline of its own gets the two end points, like a line.
    EXPECT_EQ(Shapes::points(Tool::pen, {1, 2}, {11, 22}, 4),
              (std::vector<Point>{{1, 2}, {11, 22}}));

    // The drag runs to the left, yet the outline still starts at the right end. The box spans x
    // -40 to 0 and y 0 to 20, so its centre is (-20, 10). 96 steps plus the closing point make 97,
    // which puts the quarters at 24 and 48.
    const auto ellipse = Shapes::points(Tool::ellipse, {0, 0}, {-40, 20}, 4);
    ASSERT_EQ(ellipse.size(), 97u);
    expectNear(ellipse.front(), {0, 10}, "starts at the right end");
    expectNear(ellipse[24], {-20, 20}, "a quarter round is the bottom (larger y)");
    expectNear(ellipse[48], {-40, 10}, "half way is the left end");
    expectNear(ellipse.back(), ellipse.front(), "closed");
}

TEST(Shapes, ArrowHeadLength)
{
    struct Case
    {
        Point tip;
        double size;
        double head;
    };
    // Head length min(max(4w, 16), length / 2).
    for (const Case& c : {Case{{20, 0}, 2, 10}, Case{{200, 0}, 6, 24}, Case{{200, 0}, 1, 16}}) {
        // At length 20 and width 2 the floor of 16 is cut to 20 / 2 = 10; at length 200, width 6
        // gives 4 * 6 = 24 and width 1 is raised to 16.
        const auto arrow = Shapes::points(Tool::arrow, {0, 0}, c.tip, c.size);
        ASSERT_EQ(arrow.size(), 5u);
        EXPECT_EQ(arrow[1], c.tip);
        // The path returns to the tip between the wings, so a single polyline draws the shaft and
        // both sides of the head.
        EXPECT_EQ(arrow[3], c.tip);
        const double angle = 28 * std::numbers::pi / 180;
        expectNear(arrow[2], {c.tip.x - c.head * std::cos(angle), c.head * std::sin(angle)},
                   "wing 1");
        expectNear(arrow[4], {c.tip.x - c.head * std::cos(angle), -c.head * std::sin(angle)},
                   "wing 2");
    }
    // An arrow about 0.7 long gets no head, just its shaft.
    EXPECT_EQ(Shapes::points(Tool::arrow, {0, 0}, {0.5, 0.5}, 2),
              (std::vector<Point>{{0, 0}, {0.5, 0.5}}));
}

TEST(Shapes, ShiftConstraint)
{
    struct Case
    {
        Tool tool;
        Point to;
        Point expected;
    };
    // Lines and arrows keep their length and turn to the nearest multiple of 45 degrees: (10, 4)
    // lies at about 21.8 degrees and falls to 0, (10, 9) at about 42 goes to 45. Boxes instead
    // take the larger component for both sides and keep each sign, so (-3, 8) becomes (-8, 8).
    const double len = std::hypot(10.0, 4.0);
    const double diag = std::hypot(10.0, 9.0) / std::sqrt(2.0);
    const Case cases[] = {
        {Tool::line, {10, 4}, {len, 0}},
        {Tool::line, {10, 9}, {diag, diag}},
        {Tool::arrow, {-10, -9}, {-diag, -diag}},
        {Tool::arrow, {1, -20}, {0, -std::hypot(1.0, 20.0)}},
        {Tool::line, {0, 0}, {0, 0}},
        {Tool::rectangle, {-3, 8}, {-8, 8}},
        {Tool::ellipse, {5, -2}, {5, -5}},
        {Tool::rectangle, {0, 6}, {6, 6}}, // a zero component counts as positive
    };
    for (const Case& c : cases) {
        const Point got = Shapes::constrain(c.tool, {0, 0}, c.to);
        expectNear(got, c.expected, std::string(rawValue(c.tool)).c_str());
    }
    // The offset is again (10, 4), so the angle has to be measured from the start point and not
    // from the origin.
    expectNear(Shapes::constrain(Tool::line, {5, 5}, {15, 9}), {5 + len, 5}, "from elsewhere");
}

TEST(SmartShapes, RestBeforeLift)
{
    constexpr double lift = 0.15, radius = 5;
    struct Case
    {
        const char* name;
        void (*draw)(FakeClock&);
        double atLeast;
        double below;
    };
    // The upper bounds leave room for the end of the approach: at 200 points a second, the last 5
    // points before the stop are already within the radius and add about 0.025 s.
    const Case cases[] = {
        {"held still for half a second",
         [](FakeClock& c) {
             c.move({0, 0}, {100, 0}, 0.5);
             c.hold({100, 0}, 0.5);
         },
         0.5, 0.8},
        {"lifted while moving",
         [](FakeClock& c) {
             c.move({0, 0}, {300, 0}, 1.0);
         },
         0, SmartShapes::restTime},
        {"a jerk off the rest during the lift",
         [](FakeClock& c) {
             c.move({0, 0}, {100, 0}, 0.5);
             c.hold({100, 0}, 0.5);
             // A jump of 30 points in one sample leaves the radius of 5, so the half second held
             // before it must count for nothing.
             c.move({100, 0}, {130, 0}, 1.0 / 60);
         },
         0, 1e-12},
        {"a pause after the last sample still counts",
         [](FakeClock& c) {
             c.move({0, 0}, {100, 0}, 0.5);
             c.wait(0.3);
         },
         0.3, 0.4},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        c.draw(clock);
        const double rest = SmartShapes::restDuration(clock.samples, clock.now, lift, radius);
        EXPECT_GE(rest, c.atLeast) << c.name;
        EXPECT_LT(rest, c.below) << c.name;
    }
}

TEST(SmartShapes, RestAnchorsOnTheLastSampleBeforeTheLift)
{
    const std::vector<SmartShapes::Sample> samples{
        {0.0, {200, 200}}, {0.2, {52, 50}}, {0.35, {50, 53}}, {0.5, {50, 50}}};
    // With the lift allowance the cut-off is 1.0 - 0.15 = 0.85, so the anchor is the sample at
    // 0.5. Those at 0.35 and 0.2 lie 3 and 2 points from it, the first one far away, so the rest
    // runs from 0.2 to 1.0.
    EXPECT_DOUBLE_EQ(SmartShapes::restDuration(samples, 1.0, 0.15, 5), 0.8);
    // Every sample is inside the lift allowance: nothing to anchor on.
    EXPECT_EQ(SmartShapes::restDuration(samples, 0.1, 0.15, 5), 0);
    EXPECT_EQ(SmartShapes::restDuration({}, 1.0, 0.15, 5), 0);
}

TEST(SmartShapes, RecognizesLinesBoxesAndCircles)
{
    // A line along the x axis wobbling at most 5 points off it.
    std::vector<Point> line;
    for (int i = 0; i <= 40; ++i)
        line.push_back({i * 5.0, 5 * std::sin(i * 0.9)});
    const auto straight = SmartShapes::recognize(line, 4);
    ASSERT_TRUE(straight.has_value());
    EXPECT_EQ(*straight, (std::vector<Point>{line.front(), line.back()}));

    // The last corner is (12, 14) and not (10, 10): a box that misses its start by a little is
    // still recognized, and its outline comes back closed.
    const auto box = SmartShapes::recognize(
        polygon({{10, 10}, {110, 10}, {110, 80}, {10, 80}, {12, 14}}, 15, 1.5), 4);
    ASSERT_TRUE(box.has_value());
    ASSERT_EQ(box->size(), 5u);
    const Point topLeft = box->front(), bottomRight = (*box)[2];
    EXPECT_NEAR(topLeft.x, 10, 2);
    EXPECT_NEAR(topLeft.y, 10, 2);
    EXPECT_NEAR(bottomRight.x, 110, 2);
    EXPECT_NEAR(bottomRight.y, 80, 2);
    EXPECT_EQ(box->back(), box->front());

    // The sweep stops short of a full turn, leaving a gap of about 8 points. The outline starts at
    // its right end, near 100 + 50 + 2 = 152.
    const auto round =
        SmartShapes::recognize(circle({100, 100}, 50, 2, 1.95 * std::numbers::pi, 60), 4);
    ASSERT_TRUE(round.has_value());
    ASSERT_EQ(round->size(), 97u);
    EXPECT_NEAR(round->front().x, 152, 1);
    EXPECT_NEAR(round->front().y, 100, 3);
}

TEST(SmartShapes, LeavesEverythingElseAlone)
{
    struct Case
    {
        const char* name;
        std::vector<Point> points;
    };
    std::vector<Point> scribble;
    for (int i = 0; i < 60; ++i)
        scribble.push_back({50 + 45 * std::sin(i * 2.1), 50 + 45 * std::cos(i * 3.7)});
    // Returning to the start closes the scribble, so an open end is not what rules it out.
    scribble.push_back(scribble.front());
    const Case cases[] = {
        {"four points", {{0, 0}, {100, 0}, {200, 0}, {300, 5}}},
        {"39 points of path length", {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {39, 0}}},
        {"an open arc", circle({100, 100}, 50, 0, std::numbers::pi, 40)},
        {"a closed triangle", polygon({{0, 100}, {50, 0}, {100, 100}, {0, 100}}, 15, 0)},
        {"a scribble", scribble},
        {"a closed loop too small to be a shape", circle({0, 0}, 8, 0, 2 * std::numbers::pi, 30)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(SmartShapes::recognize(c.points, 4).has_value()) << c.name;
}
