#pragma once
// Where somebody speaks in a recording, found from its loudness alone: the sound is read at
// 16 kHz mono and cut into windows of 0.05 s, each giving one level in decibels. Speech is what
// stands clearly above the recording's own quiet: 12 dB over the 15th percentile of the levels,
// and never below -50 dB. Short gaps between words are bridged, lone clicks dropped, and every
// range is widened a little so the music is already down when the first word starts.
//
// The reading itself needs the media layer and lives with the editor; these are the parts that
// need none. Plain values and functions, safe from any thread.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace zevrin {

namespace Speech {

// Levels in dB, one per `hop` seconds, in time order → closed ranges of seconds, sorted and
// apart. No ranges for no levels, a hop that is not above 0, or a recording that never rises
// above -55 dB.
std::vector<std::pair<double, double>> ranges(const std::vector<float>& levels, double hop);

} // namespace Speech

// The running windows of the scan: fed the samples in any pieces, it keeps one level per whole
// window; a window runs on across pieces and one left incomplete at the end is dropped.
class SpeechLevels
{
public:
    static constexpr int sampleRate = 16000;
    static constexpr std::size_t window = 800; // 0.05 s
    static constexpr double hop = double(window) / sampleRate;

    void add(std::span<const float> samples);
    const std::vector<float>& levels() const { return levels_; }
    std::vector<std::pair<double, double>> ranges() const { return Speech::ranges(levels_, hop); }

private:
    std::vector<float> levels_;
    double sum_ = 0;
    std::size_t count_ = 0;
};

} // namespace zevrin
