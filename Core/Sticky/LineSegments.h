#pragma once
// Line segments let sticky ink find a drawing again after the content under it moved by an
// unknown amount (a jump, a reload, a scroll that frame-to-frame detection missed).
//
// Every pixel row of a settled capture is cut into short stretches of varied content, separated
// by wide uniform areas (a run of `gap` or more equal pixels). A stretch needs at least three
// runs and six pixels. Its hash folds in each run's value and length with the FNV-1a steps, so
// the same stretch hashes the same wherever it lies: only its column and row change when the
// content moves. A segment signature remembers the stretches around a drawing that occur once in
// the whole capture, relative to the drawing's anchor; in a later capture each of them that is
// still unique votes for where the anchor went, and the winning place must be backed by enough
// votes from enough different rows.

#include "Core/Sticky/ContentHashMap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zevrin {

struct LineSegments
{
    // A run of this many equal pixels separates segments.
    static constexpr int gap = 32;
    static constexpr int minRuns = 3;
    static constexpr int minPixels = 6;

    int w = 0;
    int h = 0;
    // h + 1 entries: the segments of row y are rowStart[y] up to rowStart[y + 1].
    std::vector<std::int32_t> rowStart;
    std::vector<std::int32_t> x0; // first column of each segment
    std::vector<std::int32_t> x1; // one past its last column
    std::vector<std::uint64_t> hash;
    ContentHashMap<std::int32_t> count; // how many segments of the capture carry each hash

    friend bool operator==(const LineSegments&, const LineSegments&) = default;

    // How many segments carry this hash (0 when none does).
    int countOf(std::uint64_t segmentHash) const;
    // The lists agree with each other and with the size; only such a value is read.
    bool wellFormed() const;

    // The segments of a capture stored row after row without padding. None when the pixel list
    // does not hold exactly width × height values.
    static std::optional<LineSegments> make(std::span<const std::uint32_t> pixels, int width,
                                            int height);
};

struct SegmentSig
{
    static constexpr int minEntries = 15;
    static constexpr int maxEntries = 300;
    static constexpr int minVotes = 12;
    static constexpr int minVoterRows = 24; // spread of the voters' rows

    std::vector<std::int32_t> dx; // segment's first column minus the anchor's column
    std::vector<std::int32_t> dy; // segment's row minus the anchor's row
    std::vector<std::uint64_t> hash;

    struct Place
    {
        int x = 0;
        int y = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };

    friend bool operator==(const SegmentSig&, const SegmentSig&) = default;

    int count() const { return static_cast<int>(hash.size()); }

    // The signature of the anchor (x, y) from the unique segments within reachX columns and
    // reachY rows of it; none when fewer than minEntries are usable.
    static std::optional<SegmentSig> make(const LineSegments& segs, int x, int y, int reachX,
                                          int reachY);
    // Where the anchor lies in another capture, or none.
    std::optional<Place> find(const LineSegments& segs) const;
};

} // namespace zevrin
