/*
 * Turns sound samples into decibel levels and levels into time ranges of speech. Sums and counts
 * carry over between calls of add, so samples must arrive in time order. The range search takes
 * its threshold from the sorted levels, collects runs at or above it, bridges short gaps, drops
 * short runs and widens the rest.
 */
#include "Core/Edit/SpeechScan.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr float silenceLevel = -55;
constexpr float lowestThreshold = -50;
constexpr float aboveQuiet = 12;
constexpr double quietShare = 0.15;
// Pauses shorter than this stay inside one range; runs shorter than `shortestRun` are noise;
// each range is widened by `margin` on both sides.
constexpr double joinGap = 0.35;
constexpr double shortestRun = 0.12;
constexpr double margin = 0.15;
constexpr double silentPower = 0.0000000001;
constexpr float silentLevel = -100;

} // namespace

std::vector<std::pair<double, double>> Speech::ranges(const std::vector<float>& levels, double hop)
{
    const std::size_t n = levels.size();
    if (n == 0 || !(hop > 0))
        return {};
    std::vector<float> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    if (!(sorted.back() > silenceLevel))
        return {};
    // With 100 levels this picks index 15. A level of -48 there gives a threshold of -36; -70
    // would give -58 and is lifted to -50.
    const auto quietIndex = std::min(n - 1, static_cast<std::size_t>(double(n) * quietShare));
    const float threshold = std::max(lowestThreshold, sorted[quietIndex] + aboveQuiet);

    std::vector<std::pair<std::size_t, std::size_t>> runs;
    bool inRun = false;
    for (std::size_t i = 0; i < n; ++i) {
        const bool loud = levels[i] >= threshold;
        // The end starts as n, so a run still loud at the last level needs no closing step.
        if (loud && !inRun)
            runs.emplace_back(i, n);
        else if (!loud && inRun)
            runs.back().second = i;
        inRun = loud;
    }

    std::vector<std::pair<std::size_t, std::size_t>> joined;
    for (const auto& run : runs) {
        if (!joined.empty() && double(run.first - joined.back().second) * hop < joinGap)
            joined.back().second = run.second;
        else
            joined.push_back(run);
    }

    std::vector<std::pair<double, double>> result;
    for (const auto& [i, j] : joined) {
        // Tested after joining, so bridged gaps count as length. At a hop of 0.05 s, two windows
        // (0.10 s) are dropped and three (0.15 s) stay.
        if (!(double(j - i) * hop >= shortestRun))
            continue;
        const double from = std::max(double(i) * hop - margin, 0.0);
        const double to = double(j) * hop + margin;
        if (!result.empty() && from <= result.back().second)
            result.back().second = std::max(result.back().second, to);
        else
            result.emplace_back(from, to);
    }
    return result;
}

void SpeechLevels::add(std::span<const float> samples)
{
    for (const float sample : samples) {
        sum_ += double(sample) * double(sample);
        if (++count_ < window)
            continue;
        const double power = sum_ / double(window);
        // The floor keeps zero out of log10.
        levels_.push_back(power <= silentPower ? silentLevel
                                               : static_cast<float>(10 * std::log10(power)));
        sum_ = 0;
        count_ = 0;
    }
}

} // namespace zevrin
