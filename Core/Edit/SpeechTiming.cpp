#include "Core/Edit/SpeechTiming.h"

#include <algorithm>
#include <cmath>

namespace zevrin::SpeechTiming {

namespace {

// Onsets and pauses are measured on windows of this many per second.
constexpr int windowsPerSecond = 100;
// Below this level (of full scale) a stretch holds no sound worth an onset.
constexpr float audibleLevel = 0.01f;
// The onset window is the first at least this share of the loudest one ...
constexpr float onsetShare = 0.2f;
// ... walked back while the window before is at least this share of it ...
constexpr float riseShare = 0.03f;
// ... but never into windows quieter than this.
constexpr float onsetFloor = 0.005f;
// A pause is quieter than this share of the loudest window, and never louder than ...
constexpr float pauseShare = 0.03f;
// ... this level; a piece without a window above it is left out.
constexpr float pauseFloor = 0.003f;

std::size_t windowOf(int rate)
{
    return std::size_t(std::max(1, rate / windowsPerSecond));
}

// The root mean square level of each window of `samples`, the last one possibly shorter.
std::vector<float> levels(std::span<const std::int16_t> samples, std::size_t window)
{
    std::vector<float> out;
    out.reserve(samples.size() / window + 1);
    for (std::size_t at = 0; at < samples.size(); at += window) {
        const std::size_t n = std::min(window, samples.size() - at);
        float sum = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            const float v = float(samples[i]) / 32768.0f;
            sum += v * v;
        }
        out.push_back(std::sqrt(sum / float(n)));
    }
    return out;
}

} // namespace

std::optional<double> onset(std::span<const std::int16_t> samples, int rate, double from, double to)
{
    if (rate <= 0 || !std::isfinite(from) || !std::isfinite(to) || from < 0)
        return std::nullopt;
    const auto first = std::size_t(from * rate);
    const auto last = std::min(samples.size(), std::size_t(std::max(0.0, to * rate)));
    if (first >= last)
        return std::nullopt;
    const std::size_t window = windowOf(rate);
    const std::vector<float> level = levels(samples.subspan(first, last - first), window);
    const float peak = *std::max_element(level.begin(), level.end());
    if (!(peak > audibleLevel))
        return std::nullopt;
    const float loud = std::max(onsetShare * peak, onsetFloor);
    const float rising = std::max(riseShare * peak, onsetFloor);
    std::size_t j = std::size_t(
        std::find_if(level.begin(), level.end(), [loud](float l) { return l >= loud; }) -
        level.begin());
    while (j > 0 && level[j - 1] >= rising)
        --j;
    return from + double(j * window) / double(rate);
}

std::vector<CaptionWord> tightened(std::vector<CaptionWord> words,
                                   std::span<const std::int16_t> samples, int rate)
{
    for (CaptionWord& word : words) {
        if (!(word.end - word.start > tightenAbove))
            continue;
        if (const auto o = onset(samples, rate, word.start, word.end))
            word.start = std::max(word.start, std::min(word.end - keepBeforeEnd, *o));
    }
    return words;
}

std::vector<Segment> segments(std::span<const std::int16_t> samples, int rate, double maxSeconds)
{
    if (rate <= 0 || samples.empty())
        return {};
    const std::size_t window = windowOf(rate);
    const std::vector<float> level = levels(samples, window);
    const float peak = *std::max_element(level.begin(), level.end());
    const float quiet = std::max(pauseShare * peak, pauseFloor);
    const std::size_t most =
        std::max<std::size_t>(2, std::size_t(maxSeconds * double(rate)) / window);

    std::vector<Segment> out;
    const auto keep = [&](std::size_t from, std::size_t to) {
        const bool sounds =
            std::any_of(level.begin() + std::ptrdiff_t(from), level.begin() + std::ptrdiff_t(to),
                        [quiet](float l) { return l > quiet; });
        if (!sounds)
            return;
        const std::size_t first = from * window;
        out.push_back({first, std::min(samples.size(), to * window) - first});
    };
    std::size_t start = 0;
    while (level.size() - start > most) {
        // The longest pause of the second half, else the quietest window there.
        const std::size_t lo = start + most / 2;
        const std::size_t hi = start + most;
        std::size_t bestAt = lo;
        std::size_t bestLength = 0;
        for (std::size_t i = lo; i < hi;) {
            if (level[i] > quiet) {
                ++i;
                continue;
            }
            std::size_t e = i;
            while (e < hi && level[e] <= quiet)
                ++e;
            if (e - i > bestLength) {
                bestLength = e - i;
                bestAt = i;
            }
            i = e;
        }
        std::size_t cut = bestAt + bestLength / 2;
        if (bestLength == 0)
            cut = std::size_t(std::min_element(level.begin() + std::ptrdiff_t(lo),
                                               level.begin() + std::ptrdiff_t(hi)) -
                              level.begin());
        cut = std::max(cut, start + 1);
        keep(start, cut);
        start = cut;
    }
    keep(start, level.size());
    return out;
}

std::optional<std::string> spokenWord(std::string_view token)
{
    if (token.empty())
        return std::nullopt;
    const auto wrapped = [token](std::string_view open, std::string_view close) {
        return token.size() >= open.size() + close.size() && token.starts_with(open) &&
               token.ends_with(close);
    };
    if (wrapped("<", ">") || wrapped("[", "]") || wrapped("++", "++"))
        return std::nullopt;
    // "word(2)": the engine's second pronunciation of the word.
    if (token.back() == ')') {
        const std::size_t open = token.rfind('(');
        if (open != std::string_view::npos && open > 0 && open + 2 < token.size() &&
            std::all_of(token.begin() + std::ptrdiff_t(open) + 1, token.end() - 1,
                        [](char c) { return c >= '0' && c <= '9'; }))
            token = token.substr(0, open);
    }
    return std::string(token);
}

} // namespace zevrin::SpeechTiming
