#include "Core/Edit/MusicPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace zevrin;

namespace {

MusicLook musicOn(bool fade = true, bool duck = true, double volume = 0.25)
{
    MusicLook look;
    look.on = true;
    look.fade = fade;
    look.duck = duck;
    look.volume = volume;
    return look;
}

// The gain the export applies at `t`, read from the ramps.
double rampGain(const std::vector<MusicPlan::Ramp>& ramps, double t)
{
    for (const MusicPlan::Ramp& r : ramps)
        if (r.t0 <= t && t <= r.t1)
            return r.v0 + (r.v1 - r.v0) * (t - r.t0) / (r.t1 - r.t0);
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

TEST(MusicPlan, Levels)
{
    struct Case
    {
        const char* what;
        MusicPlan plan;
        double t;
        double level;
    };
    const MusicPlan speech(musicOn(false), 60, {{10, 12}});
    const MusicPlan shortFaded(musicOn(), 3, {});
    const Case cases[] = {
        {"off", MusicPlan(MusicLook(), 60, {}), 30, 0},
        {"no length", MusicPlan(musicOn(), 0, {}), 0, 0},
        {"negative length", MusicPlan(musicOn(), -5, {}), 0, 0},
        {"fade in halfway", shortFaded, 0.5, 0.125},
        {"between the fades", shortFaded, 1.5, 0.25},
        {"fade out halfway", shortFaded, 2.5, 0.125},
        {"end", shortFaded, 3, 0},
        {"long fade in", MusicPlan(musicOn(), 60, {}), 0.75, 0.125},
        {"long fade out", MusicPlan(musicOn(), 60, {}), 58.75, 0.125},
        {"during speech", speech, 11, 0.075},
        {"halfway down before speech", speech, 9.875, 0.1625},
        {"halfway up after speech", speech, 12.35, 0.1625},
        {"back after speech", speech, 13, 0.25},
        {"too loud from the settings", MusicPlan(musicOn(false, true, 1.4), 60, {}), 30, 1},
        {"not lowered without ducking", MusicPlan(musicOn(false, false), 60, {{10, 12}}), 11, 0.25},
        // The lowest of two neighbouring ranges wins: 12.1 is inside the second one.
        {"neighbours", MusicPlan(musicOn(false), 60, {{10, 12}, {12.1, 13}}), 12.05, 0.25 * 0.35},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.plan.level(c.t), c.level, 1e-9) << c.what;
    EXPECT_TRUE(MusicPlan(musicOn(true, false), 60, {{10, 12}}).speech.empty());
    EXPECT_EQ(MusicPlan(musicOn(), std::nan(""), {}).duration, 0);
}

TEST(MusicPlan, Ramps)
{
    // No music, no length: nothing to mix.
    EXPECT_TRUE(MusicPlan(MusicLook(), 60, {}).ramps(0.1).empty());
    EXPECT_TRUE(MusicPlan(musicOn(), 0, {}).ramps(0.1).empty());
    // Without speech or fades: one flat ramp at the volume.
    EXPECT_EQ(MusicPlan(musicOn(false), 42, {}).ramps(0.1),
              (std::vector<MusicPlan::Ramp>{{0, 42, 0.25, 0.25}}));

    // Fades and speech: short ramps at the bends, long flat ones between them, and the ramps
    // follow the level everywhere.
    const MusicPlan plan(musicOn(), 60, {{10, 12}, {30, 31}});
    const std::vector<MusicPlan::Ramp> ramps = plan.ramps(0.1);
    ASSERT_FALSE(ramps.empty());
    EXPECT_EQ(ramps.front().t0, 0);
    EXPECT_EQ(ramps.back().t1, 60);
    for (size_t i = 0; i < ramps.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(ramps[i].t0, ramps[i - 1].t1);
        }
        const bool flat = std::abs(ramps[i].v0 - ramps[i].v1) < 1e-6;
        if (!flat) {
            EXPECT_LE(ramps[i].t1 - ramps[i].t0, 0.1 + 1e-9);
        }
    }
    for (double t = 0; t <= 60; t += 0.037)
        EXPECT_NEAR(rampGain(ramps, t), plan.level(t), 0.01) << t;
    // The speech is held low in one ramp; the middle is one flat ramp from the end of the
    // first rise to the start of the next lowering.
    const auto has = [&](MusicPlan::Ramp want) {
        return std::any_of(ramps.begin(), ramps.end(), [&](const MusicPlan::Ramp& r) {
            return std::abs(r.t0 - want.t0) < 1e-9 && std::abs(r.t1 - want.t1) < 1e-9 &&
                   std::abs(r.v0 - want.v0) < 1e-6 && std::abs(r.v1 - want.v1) < 1e-6;
        });
    };
    EXPECT_TRUE(has({10, 12, 0.075, 0.075}));
    EXPECT_TRUE(has({12.7, 29.75, 0.25, 0.25}));
}

TEST(MusicPlan, RampsWithAStepThatGetsNowhere)
{
    // A step of 0 or below (or not a number) must not hang: only the bends' ends are sampled.
    for (const double step : {0.0, -1.0, std::nan("")}) {
        const std::vector<MusicPlan::Ramp> ramps = MusicPlan(musicOn(), 60, {{10, 12}}).ramps(step);
        ASSERT_FALSE(ramps.empty());
        EXPECT_EQ(ramps.back().t1, 60);
        EXPECT_LT(ramps.size(), 10u);
    }
}
