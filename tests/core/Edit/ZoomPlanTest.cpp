/*
 * Checks how recorded events become zoom spans and how those spans become a scale and centre for
 * each moment. Spans come from autoSegments or are written by hand; the plan turns them into shots
 * and precomputes frames at 60 per second, and at() reads between those frames. Most tests leave
 * out the event log or use a tiny one over a 1000 x 500 area, so the expected centre is just the
 * event position divided by that size. The centre is also kept far enough from the edges that the
 * view stays inside the picture.
 */
#include "Core/Edit/ZoomPlan.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zevrin;

namespace {

using Times = std::vector<std::pair<double, double>>;

// Drops the scale, so the span tables need to list times only.
Times times(const std::vector<ZoomSegment>& spans)
{
    Times out;
    for (const ZoomSegment& s : spans) {
        out.emplace_back(s.start, s.end);
    }
    return out;
}

void expectTimes(const Times& got, const Times& want, const char* what)
{
    // Protects the indexing below. A fatal failure leaves only this helper, and the calling test
    // carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-12) << what << " span " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-12) << what << " span " << i;
    }
}

RecEvents clicks(std::vector<RecEvents::Event> events)
{
    return RecEvents("v.mp4", {1000, 500}, std::move(events));
}

} // namespace

TEST(ZoomPlan, AutomaticSpansFromClicksAndKeys)
{
    struct Case
    {
        const char* what;
        std::vector<RecEvents::Event> events;
        Times spans;
    };
    // A trigger at t opens a span at t - 0.35 and closes it at t + 2.4, so 2 gives 1.65-4.4. Spans
    // join over a gap of 1.2 (4.4 to 5.6) but not of 1.25 (5.4 to 6.65). Near the end, 9.55-10
    // would be too short, so the start moves back to keep one second. "M" does not trigger, and
    // events outside the video are dropped, not clamped.
    const Case cases[] = {
        {"two clicks join", {{"L", 2, 0, 0}, {"K", 3, 0, 0}}, {{1.65, 5.4}}},
        {"a later click starts a new span",
         {{"L", 2, 0, 0}, {"R", 3, 0, 0}, {"L", 7, 0, 0}},
         {{1.65, 5.4}, {6.65, 9.4}}},
        {"just inside the join window", {{"L", 2, 0, 0}, {"L", 5.95, 0, 0}}, {{1.65, 8.35}}},
        {"near the start", {{"L", 0.1, 0, 0}}, {{0, 2.5}}},
        {"near the end", {{"L", 9.9, 0, 0}}, {{9, 10}}},
        {"moves alone", {{"M", 2, 0, 0}, {"M", 5, 0, 0}}, {}},
        {"outside the video", {{"L", -0.5, 0, 0}, {"K", 10.5, 0, 0}}, {}},
        {"unsorted", {{"L", 7, 0, 0}, {"L", 2, 0, 0}}, {{1.65, 4.4}, {6.65, 9.4}}},
        {"other letters count as keys", {{"X", 4, 0, 0}}, {{3.65, 6.4}}},
    };
    for (const Case& c : cases) {
        const auto spans = ZoomPlan::autoSegments(clicks(c.events), 10, 2);
        expectTimes(times(spans), c.spans, c.what);
        for (const ZoomSegment& s : spans) {
            EXPECT_EQ(s.scale, 2) << c.what;
        }
    }
    // The requested scale 9 is limited to 4.
    EXPECT_EQ(ZoomPlan::autoSegments(clicks({{"L", 2, 0, 0}}), 10, 9)[0].scale, 4);
    EXPECT_TRUE(ZoomPlan::autoSegments(std::nullopt, 10, 2).empty());
    RecEvents noArea = clicks({{"L", 2, 0, 0}});
    noArea.area = {0, 0};
    EXPECT_TRUE(ZoomPlan::autoSegments(noArea, 10, 2).empty());
    EXPECT_TRUE(ZoomPlan::autoSegments(clicks({{"L", 2, 0, 0}}), 0, 2).empty());
    EXPECT_TRUE(ZoomPlan::autoSegments(clicks({{"L", 2, 0, 0}}),
                                       std::numeric_limits<double>::quiet_NaN(), 2)
                    .empty());
}

TEST(ZoomPlan, EmptyPlanShowsThePlainPicture)
{
    const ZoomPlan::Frame plain{1, 0.5, 0.5};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        std::vector<ZoomSegment> spans;
        double duration;
    };
    // An unusable duration discards the spans, so no frames are allocated and at() returns the
    // plain picture for whatever time is asked, not a number included.
    for (const Case& c :
         {Case{"no spans", {}, 10}, Case{"no duration", {{2, 5, 2}}, 0},
          Case{"negative duration", {{2, 5, 2}}, -1}, Case{"not a number", {{2, 5, 2}}, nan},
          Case{"infinite", {{2, 5, 2}}, inf},
          Case{"over a day", {{2, 5, 2}}, ZoomPlan::maxDuration + 1}}) {
        const ZoomPlan plan(c.spans, nullptr, c.duration);
        EXPECT_TRUE(plan.isEmpty()) << c.what;
        EXPECT_EQ(plan.frameCount(), 0u) << c.what;
        for (double t : {-1.0, 0.0, 3.0, 100.0, nan}) {
            EXPECT_EQ(plan.at(t), plain) << c.what << " at " << t;
        }
    }
    // Two hours at 60 frames a second is 432000, plus one frame for the end time.
    EXPECT_EQ(ZoomPlan(std::vector<ZoomSegment>{{2, 5, 2}}, nullptr, 2 * 3600).frameCount(),
              432001u);
}

TEST(ZoomPlan, ShotsRampInHoldAndRampOut)
{
    const ZoomPlan plan({{2, 5, 2}}, nullptr, 10);
    EXPECT_EQ(plan.frameCount(), 601u);
    // The fields are start, full, hold, end and scale. The ramp in takes 0.6 seconds and the ramp
    // out 0.8, so 2-5 is fully zoomed from 2.6 to 4.2.
    EXPECT_EQ(plan.shots(), (std::vector<ZoomPlan::Shot>{{2, 2.6, 4.2, 5, 2}}));
    struct Case
    {
        double t;
        double scale;
    };
    for (const Case& c :
         {Case{0, 1}, Case{2.0, 1}, Case{2.3, 1.5}, Case{2.6, 2}, Case{3.5, 2}, Case{4.2, 2},
          Case{4.6, 1.5}, Case{5.0, 1}, Case{7, 1}, Case{20, 1}, Case{-3, 1}}) {
        const ZoomPlan::Frame f = plan.at(c.t);
        EXPECT_NEAR(f.scale, c.scale, 1e-9) << c.t;
        EXPECT_NEAR(f.cx, 0.5, 1e-12) << c.t;
        EXPECT_NEAR(f.cy, 0.5, 1e-12) << c.t;
    }

    // Each ramp may use at most 40% of its span. For 1-2.5 that is 0.6, which shortens only the
    // ramp out; for 4-5 it is 0.4 on both sides, leaving 4.4-4.6 at full scale.
    const ZoomPlan shortSpans({{1, 2.5, 3}, {4, 5, 1.5}}, nullptr, 10);
    EXPECT_EQ(shortSpans.shots()[0].full, 1.6);
    EXPECT_NEAR(shortSpans.shots()[0].hold, 1.9, 1e-12);
    EXPECT_EQ(shortSpans.shots()[1].full, 4.4);
    EXPECT_EQ(shortSpans.shots()[1].hold, 4.6);
    EXPECT_NEAR(shortSpans.at(4.5).scale, 1.5, 1e-9);
}

TEST(ZoomPlan, CentreAimsAtTheFirstClickOfASpan)
{
    const RecEvents log = clicks({{"L", 3.0, 0, 0}});
    const ZoomPlan plan({{2, 5, 2}}, log, 10);
    for (double t : {2.0, 2.1, 2.3, 2.6, 3.0, 4.0, 4.6, 5.0}) {
        const ZoomPlan::Frame f = plan.at(t);
        // The click is in the corner, so the centre goes as far as the view allows, half a view
        // from the edge: 0.5 / 2 = 0.25 at full zoom. This holds from 2.0 on, before the click at
        // 3.0, because the span aims ahead.
        EXPECT_NEAR(f.cx, 0.5 / f.scale, 1e-9) << t;
        EXPECT_NEAR(f.cy, 0.5 / f.scale, 1e-9) << t;
    }
    EXPECT_NEAR(plan.at(3.0).cx, 0.25, 1e-12);

    // The earliest trigger of the span wins, wherever it stands in the log.
    const RecEvents unsorted = clicks({{"K", 4.0, 1000, 500}, {"L", 3.0, 0, 0}});
    const ZoomPlan aimed({{2, 5, 2}}, unsorted, 10);
    EXPECT_NEAR(aimed.at(2.8).cx, 0.25, 1e-12);
    // By 4.2 the second trigger at the opposite corner has begun to pull the centre away.
    EXPECT_GT(aimed.at(4.2).cx, 0.25);

    RecEvents noArea = log;
    // Positions cannot be scaled by an empty area, so such a log is treated like no log and the
    // centre stays in the middle.
    noArea.area = {0, 0};
    const RecEvents* const withoutPositions[] = {nullptr, &noArea};
    for (const RecEvents* events : withoutPositions) {
        const ZoomPlan centred({{2, 5, 2}}, events, 10);
        EXPECT_NEAR(centred.at(3.0).cx, 0.5, 1e-12);
        EXPECT_NEAR(centred.at(3.0).cy, 0.5, 1e-12);
    }
}

TEST(ZoomPlan, CentreGlidesAfterAJumpWhileZoomed)
{
    // At scale 2 the centre may lie between 0.25 and 0.75, so 0.4 and 0.6 are reached without
    // clamping and the glide can be measured alone.
    const RecEvents log = clicks({{"M", 0, 400, 250}, {"M", 3, 600, 250}});
    const ZoomPlan plan({{2, 8, 2}}, log, 10);
    EXPECT_NEAR(plan.at(2.9).cx, 0.4, 1e-12);
    double previous = 0.4;
    int framesTo95 = -1;
    for (int k = 0; k <= 120; ++k) {
        const double cx = plan.at(3 + k / 60.0).cx;
        EXPECT_GE(cx, previous - 1e-12) << k; // no overshoot back and forth
        EXPECT_LE(cx, 0.6 + 1e-12) << k;
        // 95% of the way from 0.4 to 0.6 is 0.59. If it is not reached, framesTo95 stays -1 and
        // the check after the loop fails.
        if (framesTo95 < 0 && cx >= 0.4 + 0.95 * 0.2) {
            framesTo95 = k;
        }
        previous = cx;
    }
    EXPECT_NEAR(framesTo95, 57, 2); // about a second
    EXPECT_NEAR(plan.at(3.0).cy, 0.5, 1e-12);
}

TEST(ZoomPlan, CentreJumpsWhileNotZoomed)
{
    // The pointer moves far right long before the zoom: the zoom opens on it without gliding.
    const RecEvents log = clicks({{"M", 1, 900, 250}, {"M", -1, 0, 0}});
    const ZoomPlan plan({{5, 8, 2}}, log, 10);
    // The pointer is at 0.9, which is held at 1 - 0.5 / 2 = 0.75 at full zoom. Halfway up the ramp
    // the limit is looser and is worked out from the scale at that moment.
    EXPECT_NEAR(plan.at(5.6).cx, 0.75, 1e-12);
    EXPECT_NEAR(plan.at(5.3).cx, 1 - 0.5 / plan.at(5.3).scale, 1e-9);
}

TEST(ZoomPlan, FramesInterpolateAndStayInsideThePicture)
{
    // The last event lies outside the area on purpose, to tempt the centre out of the picture.
    const RecEvents log =
        clicks({{"L", 0.5, 1000, 500}, {"M", 2, 0, 250}, {"K", 6, 200, 0}, {"M", 6.5, 5000, -300}});
    const ZoomPlan plan(ZoomPlan::autoSegments(log, 9.99, 3), log, 9.99);
    // 9.99 x 60 = 599.4 is rounded up to 600 steps, so the last frame covers the end.
    EXPECT_EQ(plan.frameCount(), 601u);
    // The step 0.013 is no multiple of 1/60, so most samples fall between stored frames, and the
    // loop also runs past both ends.
    for (double t = -0.5; t <= 10.5; t += 0.013) {
        const ZoomPlan::Frame f = plan.at(t);
        ASSERT_GE(f.scale, 1) << t;
        // Half the visible share of the picture. A centre closer to an edge than this would show
        // what lies outside.
        const double d = 0.5 / f.scale;
        ASSERT_GE(f.cx, d - 1e-12) << t;
        ASSERT_LE(f.cx, 1 - d + 1e-12) << t;
        ASSERT_GE(f.cy, d - 1e-12) << t;
        ASSERT_LE(f.cy, 1 - d + 1e-12) << t;
    }
    const ZoomPlan::Frame a = plan.at(1.0);
    const ZoomPlan::Frame b = plan.at(1.0 + 1 / 60.0);
    // Halfway between two stored frames the scale has to be their average, and times past the end
    // repeat the last frame.
    const ZoomPlan::Frame mid = plan.at(1.0 + 0.5 / 60.0);
    EXPECT_NEAR(mid.scale, (a.scale + b.scale) / 2, 1e-9);
    EXPECT_EQ(plan.at(100), plan.at(9.99));
}
