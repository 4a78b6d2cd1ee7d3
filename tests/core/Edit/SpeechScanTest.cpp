#include "Core/Edit/SpeechScan.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;

namespace {

using Ranges = std::vector<std::pair<double, double>>;

// 100 quiet levels with loud runs [from, to).
std::vector<float> levelsWith(std::initializer_list<std::pair<int, int>> loud, int count = 100)
{
    std::vector<float> levels(size_t(count), -60.0f);
    for (const auto& [from, to] : loud)
        for (int i = from; i < to; ++i)
            levels[size_t(i)] = -20.0f;
    return levels;
}

void expectRanges(const Ranges& got, const Ranges& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << what;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << what;
    }
}

} // namespace

TEST(Speech, Ranges)
{
    struct Case
    {
        const char* what;
        std::vector<float> levels;
        double hop;
        Ranges ranges;
    };
    const Case cases[] = {
        {"no levels", {}, 0.05, {}},
        {"hop 0", levelsWith({{40, 43}}), 0, {}},
        {"all silent", std::vector<float>(100, -60.0f), 0.05, {}},
        {"two levels are too short", levelsWith({{40, 42}}), 0.05, {}},
        {"three levels", levelsWith({{40, 43}}), 0.05, {{1.85, 2.3}}},
        {"6 quiet levels between are joined",
         levelsWith({{10, 13}, {19, 22}}),
         0.05,
         {{0.35, 1.25}}},
        {"7 are not", levelsWith({{10, 13}, {20, 23}}), 0.05, {{0.35, 0.8}, {0.85, 1.3}}},
        {"not below 0, open at the end",
         levelsWith({{0, 3}, {97, 100}}),
         0.05,
         {{0, 0.3}, {4.7, 5.15}}},
    };
    for (const Case& c : cases)
        expectRanges(Speech::ranges(c.levels, c.hop), c.ranges, c.what);
}

TEST(Speech, Threshold)
{
    // 20 levels: the quiet reference is the 4th quietest. Here it is -30 dB, so speech must
    // reach -18 dB: -20 does not count, -18 does.
    std::vector<float> levels{-90, -90, -90, -30, -30, -30, -30, -30, -30, -30,
                              -30, -30, -30, -30, -20, -20, -20, -18, -18, -18};
    expectRanges(Speech::ranges(levels, 0.05), {{0.7, 1.15}}, "reference index 3");
    // A very quiet recording: the threshold stays at -50 dB, so -52 dB murmur is not speech.
    std::vector<float> quiet(20, -100.0f);
    for (size_t i = 5; i < 10; ++i)
        quiet[i] = -52;
    quiet[15] = -40;
    quiet[16] = -40;
    quiet[17] = -40;
    expectRanges(Speech::ranges(quiet, 0.05), {{0.6, 1.05}}, "floor at -50 dB");
}

TEST(SpeechLevels, WindowsRunAcrossPiecesAndDropTheRest)
{
    SpeechLevels scan;
    // 0.1 s of a full-scale square wave (0 dB), given in odd-sized pieces, then 0.06 s of
    // silence: three whole windows, the rest dropped.
    std::vector<float> loud(1600);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = i % 2 ? 1.0f : -1.0f;
    scan.add(std::span(loud).first(333));
    scan.add(std::span(loud).subspan(333));
    scan.add(std::vector<float>(960, 0.0f));
    ASSERT_EQ(scan.levels().size(), 3u);
    EXPECT_NEAR(double(scan.levels()[0]), 0, 1e-4);
    EXPECT_NEAR(double(scan.levels()[1]), 0, 1e-4);
    EXPECT_EQ(scan.levels()[2], -100);
    // A half-amplitude sine: -9 dB.
    SpeechLevels sine;
    std::vector<float> wave(800);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = float(0.5 * std::sin(2 * 3.14159265358979 * 400 * double(i) / 16000));
    sine.add(wave);
    ASSERT_EQ(sine.levels().size(), 1u);
    EXPECT_NEAR(double(sine.levels()[0]), 10 * std::log10(0.125), 0.01);
}
