#include "Core/Edit/SpeechTiming.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;

namespace {

constexpr int speechRate = 16000;

// `seconds` of silence with a 200 Hz tone at `level` (of full scale) over each of `loud`.
struct Burst
{
    double from;
    double to;
    double level = 0.5;
};
std::vector<std::int16_t> toneAudio(double seconds, const std::vector<Burst>& loud)
{
    std::vector<std::int16_t> out(std::size_t(seconds * speechRate), 0);
    for (const Burst& b : loud)
        for (auto i = std::size_t(std::lround(b.from * speechRate));
             i < std::min(out.size(), std::size_t(std::lround(b.to * speechRate))); ++i)
            out[i] = std::int16_t(
                std::lround(32767 * b.level * std::sin(2 * M_PI * 200 * double(i) / speechRate)));
    return out;
}

TEST(SpeechTiming, LongWordsStartWhereTheirSoundBegins)
{
    struct Case
    {
        const char* what;
        std::vector<Burst> loud;
        CaptionWord word;
        double start;
    };
    const std::vector<Case> cases{
        {"a short word keeps its start", {{1.1, 3}}, {"a", 1.0, 1.2}, 1.0},
        {"sound from 1.4 moves the start there", {{1.4, 3}}, {"word", 1.0, 2.0}, 1.4},
        {"an onset late in the word stops short of its end", {{1.45, 3}}, {"b", 1.0, 1.5}, 1.4},
        {"sound from before the word never moves it earlier", {{0.5, 3}}, {"c", 1.0, 2.0}, 1.0},
        {"a word that stays quiet keeps its start", {{1.4, 3, 0.005}}, {"d", 1.0, 2.0}, 1.0},
        {"a word past the audio's end keeps its start", {{0, 1}}, {"e", 4.0, 5.0}, 4.0},
    };
    for (const Case& c : cases) {
        const auto audio = toneAudio(3, c.loud);
        const auto words = SpeechTiming::tightened({c.word}, audio, speechRate);
        ASSERT_EQ(words.size(), 1u) << c.what;
        EXPECT_NEAR(words[0].start, c.start, 1e-9) << c.what;
        EXPECT_EQ(words[0].end, c.word.end) << c.what;
        EXPECT_EQ(words[0].text, c.word.text) << c.what;
    }
}

TEST(SpeechTiming, TheOnsetWalksBackOverTheRisingSound)
{
    // A faint lead-in (4 % of the peak) from 1.30 s before the loud part from 1.35 s: the
    // onset is where the lead-in starts, not where the sound gets loud.
    const auto audio = toneAudio(2, {{1.30, 1.35, 0.02}, {1.35, 2, 0.5}});
    const auto at = SpeechTiming::onset(audio, speechRate, 1.0, 2.0);
    ASSERT_TRUE(at);
    EXPECT_NEAR(*at, 1.30, 1e-9);
    // Too faint a lead-in (under 3 % of the peak) is not walked back over.
    const auto quieter = toneAudio(2, {{1.30, 1.35, 0.01}, {1.35, 2, 0.5}});
    EXPECT_NEAR(*SpeechTiming::onset(quieter, speechRate, 1.0, 2.0), 1.35, 1e-9);
    // An empty or reversed stretch has none.
    EXPECT_FALSE(SpeechTiming::onset(audio, speechRate, 1.5, 1.5));
    EXPECT_FALSE(SpeechTiming::onset(audio, speechRate, 1.5, 1.0));
}

TEST(SpeechTiming, LongAudioIsCutInsidePausesAndSilenceIsLeftOut)
{
    // Speech-like bursts of 1.5 s with 0.5 s pauses for 50 s, one longer pause at 31 s, then
    // ten seconds of silence.
    std::vector<Burst> loud;
    for (double t = 0; t < 50; t += 2)
        if (t != 30)
            loud.push_back({t, t + 1.5});
    const auto audio = toneAudio(60, loud);
    const auto pieces = SpeechTiming::segments(audio, speechRate, 20);
    ASSERT_GE(pieces.size(), 3u);
    std::size_t next = 0;
    for (const auto& piece : pieces) {
        EXPECT_GE(piece.first, next);
        EXPECT_LE(double(piece.count) / speechRate, 20.0);
        // Every cut lies in silence, so no word is cut in two.
        if (piece.first > 0) {
            EXPECT_EQ(audio[piece.first], 0) << piece.first;
        }
        next = piece.first + piece.count;
        if (next < audio.size()) {
            EXPECT_EQ(audio[next], 0) << next;
        }
    }
    // Every burst lies wholly inside a piece; the silent tail is in none.
    for (const Burst& b : loud) {
        const auto from = std::size_t(b.from * speechRate);
        const auto to = std::size_t(b.to * speechRate);
        EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [&](const auto& p) {
            return p.first <= from && to <= p.first + p.count;
        })) << b.from;
    }
    EXPECT_LE(pieces.back().first + pieces.back().count, std::size_t(51 * speechRate));
}

TEST(SpeechTiming, AudioWithoutPausesIsStillCut)
{
    const auto audio = toneAudio(45, {{0, 45}});
    const auto pieces = SpeechTiming::segments(audio, speechRate, 20);
    ASSERT_GE(pieces.size(), 3u);
    EXPECT_EQ(pieces.front().first, 0u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LE(double(pieces[i].count) / speechRate, 20.0);
        if (i > 0) {
            EXPECT_EQ(pieces[i].first, pieces[i - 1].first + pieces[i - 1].count);
        }
    }
    EXPECT_EQ(pieces.back().first + pieces.back().count, audio.size());
    EXPECT_TRUE(SpeechTiming::segments(toneAudio(5, {}), speechRate).empty());
    EXPECT_TRUE(SpeechTiming::segments({}, speechRate).empty());
}

TEST(SpeechTiming, MarksAndFillersAreNoWords)
{
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
        {"<s>", std::nullopt},     {"</s>", std::nullopt},       {"<sil>", std::nullopt},
        {"[NOISE]", std::nullopt}, {"++BREATH++", std::nullopt}, {"", std::nullopt},
        {"hello", "hello"},        {"read(2)", "read"},          {"don't", "don't"},
        {"f(x)", "f(x)"},
    };
    for (const auto& [token, word] : cases)
        EXPECT_EQ(SpeechTiming::spokenWord(token), word) << token;
}

} // namespace
