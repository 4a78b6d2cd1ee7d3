/*
 * Exercises a row of non-overlapping time spans on a video of fixed duration, for spans that carry
 * a zoom, a blur or a speed. Most tests build a row from plain start and end pairs, apply one or
 * more edits, then compare the times that result and ask checkInvariants for an empty string,
 * which means the row is still valid. The same track template serves every span type, but the
 * shortest span allowed depends on the type. Bad times and indices are expected to be absorbed by
 * the track, whereas the JSON forms throw on damage.
 */
#include "Core/Edit/PieceTrack.h"
#include "Core/Edit/ClipList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <random>

using namespace zevrin;

namespace {

using Zooms = PieceTrack<ZoomSegment>;
using Blurs = PieceTrack<BlurSegment>;
using Times = std::vector<std::pair<double, double>>;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The largest size_t, so it lies past the end of each row used here.
constexpr size_t none = static_cast<size_t>(-1);

// Drops what a span carries, so that rows of different span types can be compared by their times
// alone.
template <class T> Times times(const PieceTrack<T>& track)
{
    Times out;
    for (const T& s : track.segments()) {
        out.emplace_back(s.start, s.end);
    }
    return out;
}

// Gives each span scale 2, which lies inside the allowed 1.1 to 4, so clamping never blurs a test
// about times. The row is checked before it is handed out, so a fault in the clean-up shows up
// here and not in the edit that follows.
Zooms zooms(double duration, const Times& spans)
{
    std::vector<ZoomSegment> list;
    for (const auto& [s, e] : spans) {
        list.push_back({s, e, 2});
    }
    Zooms track(duration, list);
    EXPECT_EQ(track.checkInvariants(), "");
    return track;
}

Blurs blurs(double duration, const Times& spans)
{
    std::vector<BlurSegment> list;
    for (const auto& [s, e] : spans) {
        list.push_back({s, e, {BlurBox::standard}, BlurSegment::Style::blur});
    }
    Blurs track(duration, list);
    EXPECT_EQ(track.checkInvariants(), "");
    return track;
}

} // namespace

TEST(PieceTrack, CleanUpMakesAValidRow)
{
    struct Case
    {
        double duration;
        Times given;
        Times kept;
    };
    // Spans are taken in order of start, and each must keep a length of 1 in what the earlier ones
    // leave. {3, 6} after {1, 4} starts at 4 instead, but {3, 4.5} would keep only 0.5 and is
    // dropped. A span too short or past the end grows backwards from its end: {9.5, 12} is cut at
    // 10 and becomes {9, 10}, and {5, 3} becomes {2, 3}. One that ends at 0.5 cannot reach length
    // 1 without going below 0, so it goes. Times that are not finite drop the span.
    const Case cases[] = {
        {-5, {{1, 4}}, {}},
        {NaN, {{1, 4}}, {}},
        {10, {{1, 4}, {3, 6}}, {{1, 4}, {4, 6}}},
        {10, {{1, 4}, {3, 4.5}}, {{1, 4}}},
        {10, {{9.5, 12}}, {{9, 10}}},
        {10, {{12, 14}}, {{9, 10}}},
        {10, {{8, 9.5}, {12, 14}}, {{8, 9.5}}},
        {10, {{5, 3}}, {{2, 3}}},
        {10, {{6, 8}, {-2, 0.5}, {1, 2}}, {{1, 2}, {6, 8}}},
        {10, {{6, 8}, {-2, 1.5}, {1, 2}}, {{0, 1.5}, {6, 8}}},
        {10, {{2, 3}, {2, 5}}, {{2, 3}, {3, 5}}},
        {10, {{NaN, 3}, {4, std::numeric_limits<double>::infinity()}}, {}},
        {0.5, {{0, 0.5}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<ZoomSegment> list;
        for (const auto& [s, e] : c.given) {
            list.push_back({s, e, 2});
        }
        const Zooms track(c.duration, list);
        EXPECT_EQ(times(track), c.kept) << c.duration << " " << c.given.size();
        EXPECT_EQ(track.checkInvariants(), "");
    }
    EXPECT_EQ(Zooms(-3, {}).duration(), 0);

    // Scales are forced into 1.1 to 4 on construction, and NaN ends up at the lower bound.
    const Zooms scaled(10, {{0, 2, 0.5}, {3, 5, 9}, {6, 8, NaN}});
    EXPECT_EQ(scaled[0].scale, 1.1);
    EXPECT_EQ(scaled[1].scale, 4);
    EXPECT_EQ(scaled[2].scale, 1.1);
}

TEST(PieceTrack, AddsAroundATimeInTheFreeRoom)
{
    struct Case
    {
        Times row;
        double t;
        std::optional<size_t> zoomIndex;
        Times zoomRow;
    };
    // A new span is 3 long and starts 0.5 before the given time, so 5 gives {4.5, 7.5}. It is
    // shifted to fit the video: 9.9 would give {9.4, 12.4} and becomes {7, 10}. Between neighbours
    // it shrinks to the gap, so 3 to 4.5 is filled whole, while a gap of 0.8 is under the zoom
    // minimum and nothing is added. A time exactly on a span's edge counts as taken.
    const Case cases[] = {
        {{}, 0.2, 0, {{0, 3}}},
        {{}, 9.9, 0, {{7, 10}}},
        {{}, 5, 0, {{4.5, 7.5}}},
        {{{1, 3}, {4.5, 8}}, 3.5, 1, {{1, 3}, {3, 4.5}, {4.5, 8}}},
        {{{1, 3}, {3.8, 8}}, 3.5, std::nullopt, {{1, 3}, {3.8, 8}}},
        {{{1, 3}}, 2, std::nullopt, {{1, 3}}},
        {{{1, 3}}, 1, std::nullopt, {{1, 3}}},
        {{{1, 3}}, 3, std::nullopt, {{1, 3}}},
        {{}, -0.1, std::nullopt, {}},
        {{}, 10.1, std::nullopt, {}},
        {{}, NaN, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        Zooms track = zooms(10, c.row);
        EXPECT_EQ(track.add(c.t, 2.5), c.zoomIndex) << c.t;
        EXPECT_EQ(times(track), c.zoomRow) << c.t;
        EXPECT_EQ(track.checkInvariants(), "");
    }

    // The room that is too small for a zoom span still takes a blur span.
    Blurs blur = blurs(10, {{1, 3}, {3.8, 8}});
    EXPECT_EQ(blur.add(3.5, [](double s, double e) { return BlurSegment{s, e, {}, {}}; }), 1u);
    EXPECT_EQ(times(blur), (Times{{1, 3}, {3, 3.8}, {3.8, 8}}));
    EXPECT_EQ(blur.checkInvariants(), "");

    // The whole video is shorter than the zoom minimum of 1, so no time in it can take a span.
    Zooms shortVideo(0.9, {});
    EXPECT_FALSE(shortVideo.add(0.5, 2));
    Zooms clampedScale(10, {});
    clampedScale.add(5, 7);
    EXPECT_EQ(clampedScale[0].scale, 4);
}

TEST(PieceTrack, MovesAndResizesBetweenNeighbours)
{
    struct Case
    {
        const char* what;
        void (*edit)(Zooms&);
        Times zoomRow;
    };
    // Moving keeps the length of 3 and stops at the video's ends. Resizing holds the other edge
    // still and stops at the minimum length: the start goes no later than 5 - 1 = 4, the end no
    // earlier than 2 + 1 = 3. NaN leaves the span as it was.
    const Case cases[] = {
        {"move past the end", [](Zooms& z) { z.move(0, 8); }, {{7, 10}}},
        {"move before 0", [](Zooms& z) { z.move(0, -3); }, {{0, 3}}},
        {"move inside", [](Zooms& z) { z.move(0, 4.25); }, {{4.25, 7.25}}},
        {"set start past the minimum", [](Zooms& z) { z.setStart(0, 4.5); }, {{4, 5}}},
        {"set start before 0", [](Zooms& z) { z.setStart(0, -1); }, {{0, 5}}},
        {"set end before the start", [](Zooms& z) { z.setEnd(0, 1); }, {{2, 3}}},
        {"set end past the duration", [](Zooms& z) { z.setEnd(0, 11); }, {{2, 10}}},
        {"not a number",
         [](Zooms& z) { z.move(0, NaN), z.setStart(0, NaN), z.setEnd(0, NaN); },
         {{2, 5}}},
    };
    for (const Case& c : cases) {
        Zooms track = zooms(10, {{2, 5}});
        c.edit(track);
        EXPECT_EQ(times(track), c.zoomRow) << c.what;
        EXPECT_EQ(track.checkInvariants(), "") << c.what;
    }

    Blurs blur = blurs(10, {{2, 5}});
    // A start at 4.5 leaves a length of 0.5, which a zoom span would refuse but a blur span
    // accepts.
    blur.setStart(0, 4.5);
    EXPECT_EQ(times(blur), (Times{{4.5, 5}}));

    Zooms row = zooms(10, {{1, 3}, {4, 6}, {8, 9}});
    // The order of these three edits matters. The middle span, 2 long, stops at its left neighbour
    // and becomes {3, 5}. The first span then cannot grow past 3, and the last one can now reach
    // back to 5, which was taken until the move.
    row.move(1, 0);
    row.setEnd(0, 5);
    row.setStart(2, 0);
    EXPECT_EQ(times(row), (Times{{1, 3}, {3, 5}, {5, 9}}));
    EXPECT_EQ(row.checkInvariants(), "");
}

TEST(PieceTrack, InvalidIndicesChangeNothing)
{
    // Index 2 equals the size of the row, the first invalid index, so an off-by-one bound check
    // would be caught.
    for (size_t bad : {none, size_t{2}}) {
        Zooms track = zooms(10, {{1, 3}, {4, 6}});
        const Zooms before = track;
        track.remove(bad);
        track.move(bad, 0);
        track.setStart(bad, 0);
        track.setEnd(bad, 10);
        track.setScale(bad, 3);
        track.update(bad, [](ZoomSegment& z) { z.scale = 3; });
        EXPECT_EQ(track, before);
    }
}

TEST(PieceTrack, UpdateKeepsTimesAndNormalises)
{
    Blurs track = blurs(10, {{2, 5}});
    // The callback may write to the times, but they are put back to 2 and 5 afterwards. The box is
    // clamped as well: width 1.5 becomes 1, which forces x from 0.3 to 0, and height 0.001 becomes
    // 0.02.
    track.update(0, [](BlurSegment& s) {
        s.start = 0;
        s.end = 9;
        s.style = BlurSegment::Style::pixelate;
        s.boxes = {{0.3, 0.5, 1.5, 0.001}};
    });
    EXPECT_EQ(track[0], (BlurSegment{2, 5, {{0, 0.5, 1, 0.02}}, BlurSegment::Style::pixelate}));
    EXPECT_EQ(track.checkInvariants(), "");

    track.remove(0);
    EXPECT_TRUE(track.empty());
}

TEST(PieceTrack, ZoomRowScalesAndLabels)
{
    EXPECT_EQ(Zooms::scales(), (std::array<double, 5>{1.25, 1.5, 2, 2.5, 3}));
    EXPECT_EQ(Zooms::minLength, 1);
    const std::pair<double, const char*> labels[] = {
        {2, "2\u00D7"}, {1.25, "1.25\u00D7"}, {1.5, "1.5\u00D7"}, {2.5, "2.5\u00D7"},
        {3, "3\u00D7"}, {10, "10\u00D7"},     {1.1, "1.1\u00D7"},
    };
    for (const auto& [scale, text] : labels) {
        EXPECT_EQ(Zooms::label(scale), text);
    }
    EXPECT_EQ(Zooms::clampScale(0.2), 1.1);
    EXPECT_EQ(Zooms::clampScale(5), 4);

    Zooms track = zooms(10, {{1, 3}, {4, 6}});
    track.setScale(1, 9);
    EXPECT_EQ(track[1].scale, 4);
    track.setScaleAll(1.5);
    EXPECT_EQ(track[0].scale, 1.5);
    EXPECT_EQ(track[1].scale, 1.5);
    EXPECT_EQ(track.checkInvariants(), "");
}

TEST(PieceTrack, BlurRowActiveSpansIncludeBothEnds)
{
    const Blurs track = blurs(10, {{1, 3}, {3, 5}});
    // The spans touch at 3, and since both ends count, both are active there. A lookup of a single
    // index gives the earlier one.
    EXPECT_EQ(track.active(3).size(), 2u);
    EXPECT_EQ(track.active(1).size(), 1u);
    EXPECT_TRUE(track.active(5.01).empty());
    EXPECT_EQ(track.index(3), 0u);
    EXPECT_FALSE(track.index(6));
}

TEST(PieceTrack, SpeedRowNormalisesSpeeds)
{
    PieceTrack<SpeedSegment> track(10, {});
    // A speed of exactly 1 is not kept but becomes 1.1. Further down, -2 turns the span into a
    // cut, and 40 is limited to 16.
    EXPECT_EQ(track.add(5, 1.0), 0u);
    EXPECT_EQ(track[0], (SpeedSegment{4.5, 7.5, 1.1}));
    track.setSpeed(0, -2);
    EXPECT_TRUE(track[0].isCut());
    track.setSpeed(0, 40);
    EXPECT_EQ(track[0].speed, 16);
    EXPECT_EQ(track.checkInvariants(), "");
}

TEST(PieceTrack, RandomEditsKeepTheRowValid)
{
    // The fixed seed makes a failure repeatable with the same standard library; the sequences of
    // the distributions may differ between libraries.
    std::mt19937 rng(7);
    // Reaches below 0 and beyond the longest duration, so the edits also get times outside the
    // video.
    std::uniform_real_distribution<double> time(-2, 14);
    std::uniform_int_distribution<int> op(0, 6);
    for (double duration : {10.0, 0.8, 3.3}) {
        Zooms track(duration, {});
        for (int step = 0; step < 2000; ++step) {
            // The remainder can equal the size of the row, so some edits deliberately use an index
            // one past the end. With duration 0.8 no zoom span fits and the row stays empty
            // throughout.
            const size_t i = track.empty() ? 0 : static_cast<size_t>(step) % (track.size() + 1);
            switch (op(rng)) {
            case 0:
            case 1:
                track.add(time(rng), 2);
                break;
            case 2:
                track.move(i, time(rng));
                break;
            case 3:
                track.setStart(i, time(rng));
                break;
            case 4:
                track.setEnd(i, time(rng));
                break;
            case 5:
                track.remove(i);
                break;
            default:
                // Rebuilding from the row's own spans runs the clean-up on input that is already
                // valid.
                track = Zooms(duration, track.segments());
            }
            ASSERT_EQ(track.checkInvariants(), "") << duration << " step " << step;
        }
    }
}

TEST(PieceTrack, JsonFormsAreStrict)
{
    const BlurSegment blur{1, 2, {{0.1, 0.2, 0.3, 0.4}}, BlurSegment::Style::pixelate};
    const nlohmann::ordered_json j = blur;
    EXPECT_EQ(j.dump(), R"({"start":1.0,"end":2.0,"boxes":[{"x":0.1,"y":0.2,"w":0.3,"h":0.4}],)"
                        R"("style":"pixelate"})");
    EXPECT_EQ(j.get<BlurSegment>(), blur);
    // Reading does not clamp: scale 9 survives here and is limited only once a track takes the
    // span.
    EXPECT_EQ(nlohmann::json::parse(R"({"start":0,"end":1,"scale":9})").get<ZoomSegment>(),
              (ZoomSegment{0, 1, 9}));

    const char* broken[] = {
        R"({"start":0,"end":1,"boxes":[],"style":"smudge"})",
        R"({"start":0,"end":1,"boxes":[{"x":0,"y":0,"w":1}],"style":"blur"})",
        R"({"start":0,"end":1,"boxes":{},"style":"blur"})",
    };
    for (const char* text : broken) {
        EXPECT_THROW(nlohmann::json::parse(text).get<BlurSegment>(), std::invalid_argument) << text;
    }
    EXPECT_THROW(nlohmann::json::parse(R"({"start":0,"end":1})").get<ZoomSegment>(),
                 std::invalid_argument);
    EXPECT_THROW(nlohmann::json::parse(R"({"start":0,"end":"1","speed":2})").get<SpeedSegment>(),
                 std::invalid_argument);
    nlohmann::json out;
    // The library would write NaN as null, which could not be read back as a number, so the
    // conversion has to throw.
    EXPECT_THROW(to_json(out, ZoomSegment{0, NaN, 2}), std::invalid_argument);
}

TEST(PieceTrack, BlurBoxesStayInsideThePicture)
{
    struct Case
    {
        BlurBox given;
        BlurBox clamped;
    };
    // The size is limited to 0.02 to 1 first, then the position so that the box still fits: x 0.9
    // with width 0.3 moves to 1 - 0.3 = 0.7. That subtraction rounds, hence the tolerance on x and
    // y only.
    const Case cases[] = {
        {{0.3, 0.2, 1.5, 0.5}, {0, 0.2, 1, 0.5}},
        {{0.5, 0.5, 0.001, 0.001}, {0.5, 0.5, 0.02, 0.02}},
        {{0.9, -0.2, 0.3, 0.3}, {0.7, 0, 0.3, 0.3}},
        {{NaN, NaN, NaN, NaN}, {0, 0, 0.02, 0.02}},
    };
    for (const Case& c : cases) {
        const BlurBox b = c.given.clamped();
        EXPECT_NEAR(b.x, c.clamped.x, 1e-12);
        EXPECT_NEAR(b.y, c.clamped.y, 1e-12);
        EXPECT_EQ(b.w, c.clamped.w);
        EXPECT_EQ(b.h, c.clamped.h);
    }
    EXPECT_EQ(rawValue(BlurSegment::Style::pixelate), "pixelate");
    EXPECT_EQ(blurStyleFromRawValue("blur"), BlurSegment::Style::blur);
    EXPECT_FALSE(blurStyleFromRawValue("Blur"));
}
