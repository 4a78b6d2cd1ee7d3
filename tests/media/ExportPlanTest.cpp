/*
 * Builds export requests for a ten-second source, turns them into plans and checks the path
 * chosen, the times kept and the output timing. Most requests come from one helper and are then
 * changed in a single respect, so a different path can be put down to that change. A plan is
 * optional, and each test that reads one first asserts that it is there.
 */
#include "Export/ExportPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using zevrin::CropRect;
using zevrin::ExportPlan;
using zevrin::ExportRequest;
using zevrin::FrameLayer;
using zevrin::MusicMix;
using zevrin::SpeedSegment;
using zevrin::TrimRange;
using zevrin::ZoomPlan;
using Path = ExportPlan::Path;

// Hands the frame back unchanged, so the path can depend only on a layer being present, not on
// what it draws.
class PlanTestBubble : public FrameLayer
{
public:
    QImage draw(QImage frame, double) const override { return frame; }
};

// Both times are in seconds within a ten-second source. No effect is set, so a test adds just what
// it is about.
ExportRequest tenSecondsKept(double start, double end)
{
    ExportRequest request;
    request.source = "talk.mp4";
    request.range = TrimRange(10);
    request.range.start = start;
    request.range.end = end;
    request.to = ".saving-x.mp4";
    return request;
}

struct PathCase
{
    const char* name;
    double start;
    double end;
    // Applied after the range is set; none leaves the request as it is.
    std::function<void(ExportRequest&)> edit;
    Path path;
    double src0;
    double src1;
};

TEST(ExportPlan, ChoosesThePathForEachEdit)
{
    const auto none = [](ExportRequest&) {};
    const PathCase cases[] = {
        {"end trimmed only", 0, 7, none, Path::passthrough, 0, 7},
        {"start within half a millisecond", 0.0004, 7, none, Path::passthrough, 0.0004, 7},
        {"start at 0.3 s is re-encoded", 0.3, 7, none, Path::singleRange, 0.3, 7},
        {"HEVC without any effect", 0, 10, [](ExportRequest& r) { r.hevc = true; },
         Path::singleRange, 0, 10},
        {"webcam bubble drawn on every frame", 0, 10,
         [](ExportRequest& r) { r.recipe.camera = std::make_shared<PlanTestBubble>(); },
         Path::singleRange, 0, 10},
        {"output size", 0, 10, [](ExportRequest& r) { r.recipe.outSize = QSize(640, 360); },
         Path::singleRange, 0, 10},
        {"crop of the whole picture is no crop", 0, 10,
         [](ExportRequest& r) {
             // Differs from the full picture {0, 0, 1, 1} by 0.00005, which is small enough to
             // count as no crop.
             r.recipe.crop = CropRect{0.00005, 0, 0.99995, 1};
         },
         Path::passthrough, 0, 10},
        {"a real crop", 0, 10,
         [](ExportRequest& r) {
             r.recipe.crop = CropRect{0.1, 0.1, 0.5, 0.5};
         },
         Path::singleRange, 0, 10},
        {"empty zoom plan is no zoom", 0, 10, [](ExportRequest& r) { r.recipe.zoom = ZoomPlan(); },
         Path::passthrough, 0, 10},
        {"zoom plan", 0, 10,
         [](ExportRequest& r) {
             r.recipe.zoom = ZoomPlan({{1, 3, 2}}, nullptr, 10);
         },
         Path::singleRange, 0, 10},
        {"one clip at speed 2", 0, 10,
         [](ExportRequest& r) {
             r.speeds = {SpeedSegment{2, 4, 2}};
         },
         Path::cut, 0, 10},
        {"a middle piece cut out", 0, 10,
         [](ExportRequest& r) {
             // Speed 0 removes the span from 2 s to 4 s instead of playing it faster or slower.
             r.speeds = {SpeedSegment{2, 4, 0}};
         },
         Path::cut, 0, 10},
        {"music alone", 0, 10,
         [](ExportRequest& r) {
             // The whole source is kept at its own speed, yet added music alone is enough for the
             // cut path.
             r.music = MusicMix{"song.m4a", {}};
         },
         Path::cut, 0, 10},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRequest request = tenSecondsKept(c.start, c.end);
        c.edit(request);
        const auto plan = ExportPlan::make(request, 30);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->path, c.path);
        // The start is kept as asked even where it counts as zero for the choice of path: 0.0004
        // stays 0.0004.
        EXPECT_DOUBLE_EQ(plan->src0, c.src0);
        EXPECT_DOUBLE_EQ(plan->src1, c.src1);
    }
}

TEST(ExportPlan, DropsStepsThatChangeNothing)
{
    ExportRequest request = tenSecondsKept(0, 10);
    request.recipe.crop = CropRect{0, 0, 1, 1};
    request.recipe.zoom = ZoomPlan();
    const auto plan = ExportPlan::make(request, 30);
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->recipe.crop);
    EXPECT_FALSE(plan->recipe.zoom);
}

TEST(ExportPlan, CutPathTimesPiecesAndOutputLength)
{
    ExportRequest request = tenSecondsKept(1, 9);
    request.speeds = {SpeedSegment{2, 4, 2}, SpeedSegment{5, 6, 0}};
    const auto plan = ExportPlan::make(request, 24);
    ASSERT_TRUE(plan);
    // The kept pieces are 1 to 2, 2 to 4, 4 to 5 and 6 to 9; the hole from 5 to 6 is not a piece.
    ASSERT_EQ(plan->map.pieces().size(), 4u);
    // 1 s plain, 2 s at speed 2 (1 s), a 1 s hole, then 1 s and 3 s plain: 6 s of output.
    EXPECT_DOUBLE_EQ(plan->duration(), 6);
    // The last piece starts after three pieces of 1 s of output each, the second being 2 s played
    // at double speed.
    EXPECT_DOUBLE_EQ(plan->map.pieces()[3].out, 3);
    EXPECT_EQ(plan->frameTimescale, 24000);
}

// Two ways to keep nothing: an empty range, and a full range whose only segment cuts all of it.
TEST(ExportPlan, NothingKeptGivesNoPlan)
{
    EXPECT_FALSE(ExportPlan::make(tenSecondsKept(4, 4), 30));
    ExportRequest allCut = tenSecondsKept(0, 10);
    allCut.speeds = {SpeedSegment{0, 10, 0}};
    EXPECT_FALSE(ExportPlan::make(allCut, 30));
}

// The timescale is the frame rate times 1000, capped at 60000. A missing rate, NaN or one below 20
// gives 30000. The lower bound is tested before rounding: 19.99999 would round to 20000 but gives
// 30000, while 59.9999 does round up to 60000.
TEST(ExportPlan, CutFrameRateFollowsTheSourceUpTo60)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        std::optional<double> rate;
        int timescale;
    } cases[] = {{24, 24000},           {120, 60000},   {15, 30000},
                 {std::nullopt, 30000}, {nan, 30000},   {20, 20000},
                 {19.99999, 30000},     {29.97, 29970}, {59.9999, 60000}};
    for (const auto& c : cases) {
        // -1 marks the case without a rate in the failure message.
        SCOPED_TRACE(c.rate ? *c.rate : -1);
        EXPECT_EQ(ExportPlan::cutTimescale(c.rate), c.timescale);
    }
}

} // namespace
