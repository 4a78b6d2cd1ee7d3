/*
 * Checks how a source range and a list of speed spans become kept pieces, and how times are
 * carried through those pieces in both directions. A span of speed 0 cuts its footage, a speed
 * such as 2 halves its output length, and source not covered by a span runs at rate 1. The lookup
 * tests share one map from sampleMap, whose pieces meet at output times 2, 3 and 5, so joints and
 * the cut can be probed with numbers worked out by hand. A seeded random test then puts spans made
 * by ClipList through the same lookups.
 */
#include "Core/Edit/TimeMap.h"

#include <gtest/gtest.h>

#include <random>

using namespace zevrin;

namespace {

using Piece = TimeMap::Piece;

// The kept source is 2-4, 4-6 at rate 2, 6-8 and 9-12, which lasts 2 + 1 + 2 + 3 = 8 seconds of
// output. Changing a span here shifts the expected numbers in the tests that call it.
TimeMap sampleMap()
{
    const TimeMap map(2, 12, {{4, 6, 2}, {8, 9, 0}});
    EXPECT_EQ(map.checkInvariants(), "");
    return map;
}

} // namespace

TEST(TimeMap, BuildsPiecesFromRangeAndSpans)
{
    struct Case
    {
        const char* what;
        double start;
        double end;
        std::vector<SpeedSegment> spans;
        std::vector<Piece> pieces;
    };
    // Each expected piece reads source start, source end, speed, output start. In the overlap row
    // the second span loses 4-6 to the first, so 6-8 at speed 4 takes half a second and the rest
    // starts at 4 + 0.5 = 4.5.
    const Case cases[] = {
        {"sped up and cut",
         2,
         12,
         {{8, 9, 0}, {4, 6, 2}},
         {{2, 4, 1, 0}, {4, 6, 2, 2}, {6, 8, 1, 3}, {9, 12, 1, 5}}},
        {"no spans", 0, 10, {}, {{0, 10, 1, 0}}},
        {"empty range", 3, 3.0000005, {}, {}},
        {"reversed range", 5, 1, {{2, 3, 2}}, {}},
        {"spans outside the range", 2, 6, {{0, 2, 4}, {6, 8, 0}}, {{2, 6, 1, 0}}},
        {"span over the range start", 2, 6, {{1, 3, 2}}, {{2, 3, 2, 0}, {3, 6, 1, 0.5}}},
        {"overlap trimmed to the part after",
         0,
         10,
         {{2, 6, 2}, {4, 8, 4}},
         {{0, 2, 1, 0}, {2, 6, 2, 2}, {6, 8, 4, 4}, {8, 10, 1, 4.5}}},
        {"cut at the start", 0, 4, {{0, 1, 0}}, {{1, 4, 1, 0}}},
        {"whole range sped up", 0, 4, {{0, 4, 2}}, {{0, 4, 2, 0}}},
        {"everything cut", 0, 4, {{0, 4, 0}}, {}},
    };
    for (const Case& c : cases) {
        const TimeMap map(c.start, c.end, c.spans);
        EXPECT_EQ(map.pieces(), c.pieces) << c.what;
        EXPECT_EQ(map.checkInvariants(), "") << c.what;
    }
}

TEST(TimeMap, DurationAndPlainness)
{
    EXPECT_EQ(sampleMap().duration(), 8);
    EXPECT_FALSE(sampleMap().isPlain());
    // A range this short yields no pieces, and a map without pieces still counts as plain.
    const TimeMap tiny(1, 1.0000001, {});
    EXPECT_TRUE(tiny.pieces().empty());
    EXPECT_EQ(tiny.duration(), 0);
    EXPECT_TRUE(tiny.isPlain());
    EXPECT_TRUE(TimeMap(0, 5, {}).isPlain());
    EXPECT_FALSE(TimeMap(0, 5, {{0, 5, 2}}).isPlain());
    EXPECT_EQ(TimeMap(0, 5, {{0, 5, 2}}).duration(), 2.5);
}

TEST(TimeMap, SourceToOutput)
{
    const TimeMap map = sampleMap();
    struct Case
    {
        double source;
        std::optional<double> output;
        double clamped;
    };
    // The cut 8-9 collapses to output 5: both of its edges map there, a time inside it has no
    // output, and the clamped lookup gives the joint. The 12.0000000005 row shows a small
    // tolerance past the end.
    for (const Case& c : {
             Case{1, std::nullopt, 0},
             Case{2, 0, 0},
             Case{3, 1, 1},
             Case{5, 2.5, 2.5},
             Case{6, 3, 3}, // on the boundary: the earlier piece's end
             Case{8, 5, 5},
             Case{8.5, std::nullopt, 5},
             Case{9, 5, 5},
             Case{12, 8, 8},
             Case{12.0000000005, 8, 8},
             Case{13, std::nullopt, 8},
         }) {
        EXPECT_EQ(map.output(c.source), c.output) << c.source;
        EXPECT_EQ(map.outputClamped(c.source), c.clamped) << c.source;
    }
    EXPECT_EQ(TimeMap().outputClamped(3), 0);
    EXPECT_FALSE(TimeMap().output(0));
}

TEST(TimeMap, OutputToSource)
{
    const TimeMap map = sampleMap();
    struct Case
    {
        double output;
        double source;
    };
    // Output 5 belongs to both 8 and 9, and the later piece wins, so playback resumes after the
    // cut. Times outside 0-8 clamp to the source ends 2 and 12.
    for (const Case& c : {Case{-1, 2}, Case{0, 2}, Case{1, 3}, Case{2.5, 5}, Case{3, 6},
                          Case{4.5, 7.5}, Case{5, 9}, Case{8, 12}, Case{100, 12}}) {
        EXPECT_EQ(map.source(c.output), c.source) << c.output;
    }
    EXPECT_EQ(TimeMap().source(3), 0);
}

TEST(TimeMap, PieceAtExcludesTheEnd)
{
    const TimeMap map = sampleMap();
    // Source 6 is both an end and a start. Since ends are excluded, the rate 1 piece is returned,
    // although the output is 3 from either side.
    EXPECT_EQ(map.piece(4), (Piece{4, 6, 2, 2}));
    EXPECT_EQ(map.piece(6), (Piece{6, 8, 1, 3}));
    EXPECT_EQ(map.output(6), 3);
    EXPECT_FALSE(map.piece(8.5));
    EXPECT_FALSE(map.piece(12));
    EXPECT_EQ(map.piece(2)->outEnd(), 2);
}

TEST(TimeMap, ClipListEditsGiveSoundMaps)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> time(0, 30);
    // The range reaches below 0 so that setSpeed also receives negative and near-zero speeds.
    std::uniform_real_distribution<double> speed(-2, 10);
    for (int round = 0; round < 300; ++round) {
        ClipList clips(30);
        for (int k = 0; k < 8; ++k) {
            clips.split(time(rng));
        }
        for (size_t i = 0; i < clips.count(); ++i) {
            clips.setSpeed(i, speed(rng));
        }
        const double a = time(rng);
        const double b = time(rng);
        const TimeMap map(std::min(a, b), std::max(a, b), clips.segments());
        ASSERT_EQ(map.checkInvariants(), "") << round;
        // Output time never runs backwards and maps back to where it came from.
        double last = 0;
        for (double s = 0; s <= 30; s += 0.05) {
            const double out = map.outputClamped(s);
            ASSERT_GE(out, last) << round << " at " << s;
            last = out;
            // The piece check skips kept ends. In the sample map, source 8 gives output 5, but 5
            // leads back to 9, so a round trip is only expected where a piece contains the time.
            if (const auto o = map.output(s); o && map.piece(s)) {
                EXPECT_NEAR(map.source(*o), s, 1e-9) << round << " at " << s;
            }
        }
    }
}

TEST(TimeMap, OutputRanges)
{
    using OutputSpans = std::vector<std::pair<double, double>>;
    // Keeps 0-5 at rate 1 and 6-10 at rate 2.
    const TimeMap map(0, 10, {{5, 6, 0}, {6, 10, 2}});
    struct Case
    {
        const char* what;
        OutputSpans source;
        OutputSpans output;
    };
    // Source 4-8 maps to 4-5 and, past the cut, 5-6. These touch and come back as one range.
    // Source 9 lies 3 seconds into the rate 2 piece, hence 5 + 1.5 = 6.5.
    const Case cases[] = {
        {"across a cut and a speed-up, joined", {{4, 8}}, {{4, 6}}},
        {"inside the cut", {{5.2, 5.8}}, {}},
        {"sped up", {{7, 9}}, {{5.5, 6.5}}},
        {"apart", {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
        {"overlapping once mapped", {{1, 3}, {2, 4}}, {{1, 4}}},
        {"before and after the kept range", {{-3, 0.5}, {9, 20}}, {{0, 0.5}, {6.5, 7}}},
        {"none", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.outputRanges(c.source), c.output) << c.what;
    EXPECT_TRUE(TimeMap(3, 3, {}).outputRanges({{0, 10}}).empty());
}
