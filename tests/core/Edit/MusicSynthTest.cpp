#include "Core/Edit/MusicSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zevrin;

namespace {

float peakOf(const MusicSynth::Stereo& s)
{
    float peak = 0;
    for (const auto* channel : {&s.left, &s.right})
        for (const float x : *channel)
            peak = std::max(peak, std::abs(x));
    return peak;
}

} // namespace

TEST(MusicSynth, SongsAndLengths)
{
    EXPECT_EQ(MusicSynth::ids.size(), 3u);
    for (const std::string_view id : MusicSynth::ids) {
        const auto song = MusicSynth::song(id);
        ASSERT_TRUE(song) << id;
        EXPECT_EQ(MusicSynth::bars(*song), 16) << id;
    }
    EXPECT_NEAR(*MusicSynth::length("calm"), 54.857, 0.001);
    EXPECT_DOUBLE_EQ(*MusicSynth::length("bright"), 38.4);
    EXPECT_DOUBLE_EQ(*MusicSynth::length("focus"), 64);
    EXPECT_EQ(MusicSynth::song("rain"), std::nullopt);
    EXPECT_EQ(MusicSynth::length("rain"), std::nullopt);
    EXPECT_EQ(MusicSynth::render("rain", 32000), std::nullopt);
    EXPECT_EQ(MusicSynth::render("calm", 0), std::nullopt);
    EXPECT_EQ(MusicSynth::render("calm", std::nan("")), std::nullopt);
}

TEST(MusicSynth, RendersTheSameSeamlessLoopEveryTime)
{
    const auto calm = MusicSynth::render("calm", 32000);
    ASSERT_TRUE(calm);
    ASSERT_EQ(calm->left.size(), 1755429u);
    ASSERT_EQ(calm->right.size(), 1755429u);
    EXPECT_NEAR(double(peakOf(*calm)), 0.7, 1e-6);
    EXPECT_EQ(MusicSynth::render("calm", 32000)->left, calm->left);

    // The loop's end flows into its start: the step across the seam is no larger than the
    // steps around it, and the start is not silent (the last chord's pad rings on there).
    const size_t n = calm->left.size();
    const auto step = [&](size_t i) {
        return std::abs(calm->left[(i + 1) % n] - calm->left[i % n]);
    };
    float around = 0;
    for (size_t i = n - 64; i < n + 64; ++i)
        if (i != n - 1)
            around = std::max(around, step(i));
    EXPECT_LE(step(n - 1), around * 1.5f + 1e-6f);
    EXPECT_GT(std::abs(calm->left[0]) + std::abs(calm->left[100]), 0.0001f);

    // The other two: their lengths at 32 kHz, and left and right differ (panned voices).
    const auto bright = MusicSynth::render("bright", 32000);
    const auto focus = MusicSynth::render("focus", 32000);
    ASSERT_TRUE(bright && focus);
    EXPECT_EQ(bright->left.size(), 1228800u);
    EXPECT_EQ(focus->left.size(), 2048000u);
    EXPECT_NE(bright->left, bright->right);
    EXPECT_NEAR(double(peakOf(*focus)), 0.7, 1e-6);
}

TEST(MusicSynth, ReverbDelaysAtTheRenderRate)
{
    // An impulse comes back on the left after the shortest left comb (809 samples at 32 kHz).
    MusicSynth::Reverb reverb(32000);
    EXPECT_EQ(reverb.process(1, 1)[0], 0);
    float first = 0;
    int at = 1;
    for (; at < 2000 && first == 0; ++at)
        first = reverb.process(0, 0)[0];
    EXPECT_NE(first, 0);
    EXPECT_EQ(at - 1, 809);
}
