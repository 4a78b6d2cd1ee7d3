#pragma once
// The map between source time and output time of an edit.
//
// The kept range S … E is walked once with the speed spans sorted by start: plain stretches
// between spans become pieces of rate 1, sped-up spans become pieces of their speed, and cut
// spans leave a hole in source time but none in output time. The pieces therefore ascend in
// source time, never overlap there, and follow each other without gaps in output time from 0.
// Playback, the output length, caption times, event re-timing, the music plan and saving all
// read the edit's timing from here, so there is one definition of where each frame goes.

#include "Core/Edit/ClipList.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zevrin {

class TimeMap
{
public:
    struct Piece
    {
        double src0 = 0;
        double src1 = 0;
        double rate = 1;
        double out = 0;

        friend bool operator==(const Piece&, const Piece&) = default;

        double outLength() const { return (src1 - src0) / rate; }
        double outEnd() const { return out + outLength(); }
    };

    // Source times closer than this are one and the same.
    static constexpr double minPiece = 0.000001;
    static constexpr double matchTolerance = 0.000000001;

    TimeMap() = default;
    TimeMap(double start, double end, const std::vector<SpeedSegment>& speeds);

    friend bool operator==(const TimeMap&, const TimeMap&) = default;

    const std::vector<Piece>& pieces() const { return pieces_; }
    double duration() const { return pieces_.empty() ? 0 : pieces_.back().outEnd(); }
    // Nothing is sped up or cut: no pieces, or one piece at rate exactly 1.
    bool isPlain() const
    {
        return pieces_.empty() || (pieces_.size() == 1 && pieces_[0].rate == 1);
    }

    // Output time to source time; past the end gives the last kept source time.
    double source(double at) const;
    // Source time to output time; nothing inside a cut or outside the kept range.
    std::optional<double> output(double at) const;
    // Like output(), but an uncovered source time maps to where the next kept piece starts.
    double outputClamped(double at) const;
    // Closed source-time ranges (sorted by start) on the output timeline: the parts in cuts
    // vanish, sped-up parts shrink, and ranges that meet or overlap there are joined.
    std::vector<std::pair<double, double>>
    outputRanges(const std::vector<std::pair<double, double>>& ranges) const;
    // The piece with src0 <= t < src1.
    std::optional<Piece> piece(double at) const;

    // The first broken invariant as text; empty when the map is sound.
    std::string checkInvariants() const;

private:
    const Piece* covering(double at) const;

    std::vector<Piece> pieces_;
};

} // namespace zevrin
