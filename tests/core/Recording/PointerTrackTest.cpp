/*
 * Checks a recorded pointer path held as four parallel columns, t, x, y and s, where s is an index
 * into a list of pictures or -1 while the pointer is outside. add() fills the columns with
 * strictly rising times, which at() relies on to find the samples around a time, either
 * interpolating between two or averaging over a window. cut() takes out a span, and encoded() and
 * decode() carry the track through JSON. Much of the testing is about gaps: positions must not be
 * drawn or averaged across an outside sample.
 */
#include "Core/Recording/PointerTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zevrin;

namespace {

using Smoothing = PointerTrack::Smoothing;
using Position = PointerTrack::Position;

// Four bytes are enough, since the picture data is only carried along and compared here. The JSON
// test further down expects the same bytes from its base64 text.
PointerTrack::Shape arrow()
{
    return {{0x89, 'P', 'N', 'G'}, 12, 19, 1, 2};
}

// Samples as (t, x, y, shape) rows over a 100 x 100 area with two pictures.
PointerTrack trackOf(std::initializer_list<std::array<double, 4>> rows)
{
    // With two pictures, indexes 0 and 1 are valid, which lets a test use a larger one as unknown.
    PointerTrack track{{100, 100}, {arrow(), {{1, 2, 3}, 24, 24, 12, 12}}, {}, {}, {}, {}};
    // Rows go through add(), so they must be listed by rising time or they are dropped.
    for (const auto& r : rows)
        track.add(r[0], r[1], r[2], static_cast<int>(r[3]));
    return track;
}

void expectPosition(const std::optional<Position>& actual, Position expected)
{
    ASSERT_TRUE(actual.has_value());
    EXPECT_NEAR(actual->x, expected.x, 1e-9);
    EXPECT_NEAR(actual->y, expected.y, 1e-9);
    EXPECT_EQ(actual->shape, expected.shape);
}

} // namespace

TEST(PointerTrack, AddKeepsTimesStrictlyIncreasing)
{
    PointerTrack track;
    EXPECT_TRUE(track.isEmpty());
    track.add(1, 10, 10, 0);
    // The shape differs too, so the checks below would notice a replaced entry in any column.
    track.add(1, 20, 20, 1); // same time: dropped, not replaced
    track.add(0.5, 30, 30, 0);
    track.add(2, 40, 40, -1);
    EXPECT_FALSE(track.isEmpty());
    EXPECT_EQ(track.t, (std::vector<double>{1, 2}));
    EXPECT_EQ(track.x, (std::vector<double>{10, 40}));
    EXPECT_EQ(track.y, (std::vector<double>{10, 40}));
    EXPECT_EQ(track.s, (std::vector<int>{0, -1}));
}

TEST(PointerTrack, LookupWithoutSmoothing)
{
    EXPECT_EQ(PointerTrack{}.at(0, Smoothing::off), std::nullopt);
    EXPECT_EQ(PointerTrack{}.at(0, Smoothing::on), std::nullopt);

    const PointerTrack track = trackOf({{1, 0, 0, 0},
                                        {2, 10, 20, 1},
                                        {3, 30, 40, 0},
                                        {4, 50, 50, -1},
                                        {5, 60, 60, 0},
                                        {6, 70, 70, 5}}); // names no picture
    struct Case
    {
        double time;
        std::optional<Position> expected;
    };
    // At 2.25 a quarter of the step from (10, 20) to (30, 40) is added, giving (15, 25). Whether
    // anything is drawn depends on the earlier sample; the later one only decides whether the
    // position moves towards it. NaN needs its own row because ordered comparisons with it are
    // false.
    const Case cases[] = {
        {0.99, std::nullopt},        // before the first sample
        {1, Position{0, 0, 0}},      // exactly at a sample
        {1.5, Position{5, 10, 0}},   // midpoint; the shape is the earlier sample's
        {2.25, Position{15, 25, 1}}, // a quarter of the way
        {3.5, Position{30, 40, 0}},  // next sample outside: stays put
        {4.5, std::nullopt},         // preceding sample outside, next inside
        {5.5, Position{65, 65, 0}},  // next sample's unknown picture still counts as inside
        {6.5, std::nullopt},         // picture index out of range
        {std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        if (c.expected)
            expectPosition(track.at(c.time, Smoothing::off), *c.expected);
        else
            EXPECT_EQ(track.at(c.time, Smoothing::off), std::nullopt);
    }
    // The last position is held without a time limit.
    const PointerTrack ending = trackOf({{1, 0, 0, 0}, {2, 10, 20, 0}});
    expectPosition(ending.at(100, Smoothing::off), {10, 20, 0}); // after the last sample
}

TEST(PointerTrack, SmoothingIsAWeightedMeanOverTheWindow)
{
    // Three inside samples all within the window of 0.1.
    const PointerTrack track = trackOf({{0, 0, 0, 0}, {0.1, 10, 5, 0}, {0.2, 40, 5, 1}});
    // A sample's weight is exp(-d * d / 0.0098), with d its distance in time, multiplied by how
    // long it lasted. The outer samples are 0.1 away, hence 0.01. The last sample has no successor
    // to measure its duration by and counts as 1/60.
    const double side = std::exp(-0.01 / 0.0098);
    const double w0 = side * 0.1, w1 = 0.1, w2 = side / 60;
    const double sum = w0 + w1 + w2;
    // Only the position is averaged; the shape is that of the sample in force, so 0 although a
    // neighbour has 1.
    expectPosition(track.at(0.1, Smoothing::on),
                   {(w1 * 10 + w2 * 40) / sum, (w1 * 5 + w2 * 5) / sum, 0});

    // A sample 0.22 s away is outside the window; one 0.2 s away is inside.
    const PointerTrack spaced = trackOf({{0, 100, 0, 0}, {0.22, 0, 0, 0}, {0.42, 50, 0, 0}});
    // The middle sample lasts 0.2 but weighs 0.1, so a long pause is capped. The far sample at x =
    // 100 adds nothing; the near one pulls x from 0 to about 0.14.
    const double wNear = std::exp(-0.04 / 0.0098) / 60;
    expectPosition(spaced.at(0.22, Smoothing::on), {(wNear * 50) / (0.1 + wNear), 0, 0});
}

TEST(PointerTrack, SmoothingFollowsSteadyMotionAndDampsJitter)
{
    PointerTrack line = trackOf({});
    PointerTrack jitter = trackOf({});
    // Ten seconds at 60 samples a second. The times tested fall on samples and lie well inside the
    // track, so the window is symmetric: steady motion averages to itself, with no lag, while the
    // alternating 1 and -1 nearly cancel. The times hit both even and odd samples.
    for (int i = 0; i < 600; ++i) {
        const double time = i / 60.0;
        line.add(time, 3 * time, 100 - 2 * time, 0);
        jitter.add(time, 50, i % 2 == 0 ? 1 : -1, 0);
    }
    for (double time : {2.0, 4.5, 7.25}) {
        SCOPED_TRACE(time);
        expectPosition(line.at(time, Smoothing::on), {3 * time, 100 - 2 * time, 0});
        const auto damped = jitter.at(time, Smoothing::on);
        ASSERT_TRUE(damped.has_value());
        EXPECT_LT(std::abs(damped->y), 0.1);
    }
}

TEST(PointerTrack, SmoothingStopsAtOutsideSamples)
{
    // An isolated inside sample surrounded by outside ones answers its own position.
    const PointerTrack island =
        trackOf({{0, 90, 90, -1}, {0.05, 10, 20, 1}, {0.1, 90, 90, -1}, {0.15, 0, 0, 0}});
    expectPosition(island.at(0.05, Smoothing::on), {10, 20, 1});
    expectPosition(island.at(0.09, Smoothing::on), {10, 20, 1});
    EXPECT_EQ(island.at(0.12, Smoothing::on), std::nullopt);

    // Past the end by more than the window: the last sample as it was.
    const PointerTrack ending = trackOf({{0, 0, 0, 0}, {0.1, 10, 10, 0}, {0.2, 20, 20, 1}});
    // The nearest sample is 0.3 away, so the window is empty and there is nothing to average.
    expectPosition(ending.at(0.5, Smoothing::on), {20, 20, 1});
}

TEST(PointerTrack, UnevenColumnsAreNeverReadPastTheirEnd)
{
    // The shortest column, x, has two entries, so only two rows count: times 2 and 3 are ignored,
    // and the last position is (6, 8).
    PointerTrack uneven{{100, 100}, {arrow()}, {0, 1, 2, 3}, {5, 6}, {7, 8, 9}, {0, 0, 0}};
    expectPosition(uneven.at(10, Smoothing::off), {6, 8, 0});
    expectPosition(uneven.at(10, Smoothing::on), {6, 8, 0});
    expectPosition(uneven.at(0.5, Smoothing::off), {5.5, 7.5, 0});
    EXPECT_EQ(uneven.cut(0, 10).t, (std::vector<double>{0, 1}));
}

TEST(PointerTrack, CutKeepsTheSpanRebasedToZero)
{
    const PointerTrack track =
        trackOf({{1, 1, 1, 0}, {2, 2, 2, 1}, {3.5, 3, 3, -1}, {5, 4, 4, 0}, {6, 5, 5, 0}});
    // Both ends belong to the span, and 2 is subtracted from the times kept. The outside sample at
    // 3.5 stays so the gap survives, and the full picture list is kept so the indexes in s remain
    // valid.
    const PointerTrack part = track.cut(2, 5);
    EXPECT_EQ(part.area, track.area);
    EXPECT_EQ(part.shapes, track.shapes);
    EXPECT_EQ(part.t, (std::vector<double>{0, 1.5, 3}));
    EXPECT_EQ(part.x, (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(part.y, (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(part.s, (std::vector<int>{1, -1, 0}));
    // A span past the last sample gives an empty track, although at() would still hold the last
    // position there.
    EXPECT_TRUE(track.cut(7, 9).isEmpty());
}

TEST(PointerTrack, LogName)
{
    EXPECT_EQ(PointerTrack::logName("Clip.mov"), "Clip.pointer.json");
    EXPECT_EQ(PointerTrack::logName("a.b.mp4"), "a.b.pointer.json");
    EXPECT_EQ(PointerTrack::logName("plain"), "plain.pointer.json");
}

TEST(PointerTrack, JsonRoundTrip)
{
    // All byte values, together with pictures of one, two and no bytes, cover base64 with two, one
    // and no padding signs.
    std::vector<std::uint8_t> allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(static_cast<std::uint8_t>(b));
    PointerTrack track{{1512, 982},
                       {{allBytes, 12, 19, 1.5, 2},
                        {{0xFF}, 1, 1, 0, 0},
                        {{0xFF, 0x00}, 1, 1, 0, 0},
                        {{}, 0, 0, 0, 0}},
                       {},
                       {},
                       {},
                       {}};
    track.add(0, -40.25, 7, -1);
    // Index 3 names the empty picture. 1/60 has no exact decimal form and must still read back to
    // the same double.
    track.add(1.0 / 60, 0.1, 1e-9, 3);
    track.add(123.456, 1511.5, 981.75, 0);

    const auto text = track.encoded();
    ASSERT_TRUE(text.has_value());
    // Pins the key order and the ".0" on whole measures, while the indexes in s are written as
    // plain integers.
    EXPECT_TRUE(text->starts_with(R"({"area":{"w":1512.0,"h":982.0},"shapes":[{"png":"AAECAw)"));
    EXPECT_NE(text->find(R"({"png":"/w==","w":1.0,"h":1.0,"hotX":0.0,"hotY":0.0})"),
              std::string::npos);
    EXPECT_NE(text->find(R"("png":"/wA=")"), std::string::npos);
    EXPECT_NE(text->find(R"(],"t":[0.0,0.016666666666666666,123.456],"x":[)"), std::string::npos);
    EXPECT_TRUE(text->ends_with(R"("s":[-1,3,0]})"));
    EXPECT_EQ(text->find_first_of(" \n"), std::string::npos);
    EXPECT_EQ(PointerTrack::decode(*text), track);
}

TEST(PointerTrack, JsonReadingIsStrict)
{
    const std::string area = R"("area":{"w":10,"h":10})";
    const std::string shapes = R"("shapes":[{"hotY":2,"hotX":1,"h":3,"w":4,"png":"iVBORw=="}])";
    const std::string columns = R"("t":[0,1],"x":[1,2],"y":[3,4],"s":[0,-1])";
    // Joins three members in the order given and adds an unknown one, which must be ignored, so
    // the good text proves that order does not matter.
    const auto doc = [](const std::string& a, const std::string& b, const std::string& c) {
        return "{" + a + "," + b + "," + c + R"(,"unknown":{"ignored":true}})";
    };
    const auto good = PointerTrack::decode(doc(columns, shapes, area));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->shapes.at(0).png, (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(good->s, (std::vector<int>{0, -1}));

    // The \n in the raw string is a JSON escape, so that text is valid JSON and the line break is
    // refused by the base64 rule. Also refused there are short, misplaced or lone padding and the
    // "-" of the URL alphabet. An empty png is allowed, so that row fails for hotY alone.
    // 3000000000 does not fit a 32-bit int.
    const std::string bad[] = {
        doc(area, shapes, R"("t":[0,1],"x":[1,2],"y":[3,4],"q":[])"),        // no s
        doc(area, shapes, R"("x":[1,2],"y":[3,4],"s":[0,0],"q":[])"),        // no t
        doc(R"("area":{"w":10})", shapes, columns),                          // area without h
        doc(R"("zone":{"w":1,"h":1})", shapes, columns),                     // no area
        doc(area, R"("pictures":[])", columns),                              // no shapes
        doc(area, R"("shapes":[{"hotY":2,"hotX":1,"h":3,"w":4}])", columns), // no png
        doc(area, R"("shapes":[{"hotX":1,"h":3,"w":4,"png":""}])", columns), // no hotY
        doc(area, R"("shapes":[{"hotY":2,"hotX":1,"h":3,"w":4,"png":"iVBORw="}])", columns),
        doc(area, R"("shapes":[{"hotY":2,"hotX":1,"h":3,"w":4,"png":"iVB=Rw=="}])", columns),
        doc(area, R"("shapes":[{"hotY":2,"hotX":1,"h":3,"w":4,"png":"iVBO\nRw=="}])", columns),
        doc(area, R"("shapes":[{"hotY":2,"hotX":1,"h":3,"w":4,"png":"iVB-Rw=="}])", columns),
        doc(area, R"("shapes":[{"hotY":2,"hotX":1,"h":3,"w":4,"png":"===="}])", columns),
        doc(area, R"("shapes":[{"hotY":2,"hotX":1,"h":3,"w":4,"png":7}])", columns),
        doc(area, shapes, R"("t":[0,"1"],"x":[1,2],"y":[3,4],"s":[0,-1])"),
        doc(area, shapes, R"("t":[0,1],"x":[1,null],"y":[3,4],"s":[0,-1])"),
        doc(area, shapes, R"("t":[0,1],"x":[1,2],"y":[3,4],"s":[0,0.5])"),
        doc(area, shapes, R"("t":[0,1],"x":[1,2],"y":[3,4],"s":[0,3000000000])"),
        doc(area, shapes, R"("t":[0,1e999],"x":[1,2],"y":[3,4],"s":[0,-1])"),
        doc(area, shapes, R"("t":{},"x":[1,2],"y":[3,4],"s":[0,-1])"),
        R"({"area":{"w":10,"h":10},)",
    };
    for (const std::string& text : bad)
        EXPECT_EQ(PointerTrack::decode(text), std::nullopt) << text;
}

TEST(PointerTrack, NonFiniteNumbersAreNeverWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    PointerTrack track = trackOf({{0, 1, 2, 0}});
    ASSERT_TRUE(track.encoded().has_value());

    // Starting from a fresh copy leaves one bad number at a time, in a sample, the area and a
    // picture, so each place is shown to be checked by itself.
    PointerTrack damaged = track;
    damaged.x[0] = nan;
    EXPECT_EQ(damaged.encoded(), std::nullopt);
    damaged = track;
    damaged.area.h = inf;
    EXPECT_EQ(damaged.encoded(), std::nullopt);
    damaged = track;
    damaged.shapes[1].hotX = -inf;
    EXPECT_EQ(damaged.encoded(), std::nullopt);
}
