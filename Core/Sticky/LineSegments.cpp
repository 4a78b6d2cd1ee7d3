/*
 * Turns a capture into hashed segments, then uses them to relocate an anchor point.
 * LineSegments::make cuts the pixel rows and counts how often each hash occurs; SegmentSig::make
 * keeps the offsets of nearby segments whose count is one; find looks those hashes up in a later
 * capture and lets them vote. Both SegmentSig steps refuse segments that fail wellFormed, because
 * they index the lists through rowStart without further bounds checks.
 */
#include "Core/Sticky/LineSegments.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace zevrin {

namespace {

constexpr std::uint64_t fnvBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t fnvPrime = 0x100000001b3ULL;

bool fitsInt32(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// Puts x in the high half and y in the low half, so one integer can serve as a map value or vote
// key. Both must already fit 32 bits. The cast of y to unsigned 32 bits matters: (1, -1) becomes
// 0x00000001FFFFFFFF, whereas a sign-extended -1 would overwrite x.
std::int64_t packPlace(std::int64_t x, std::int64_t y)
{
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
        static_cast<std::uint32_t>(y));
}

SegmentSig::Place unpackPlace(std::int64_t key)
{
    const auto bits = static_cast<std::uint64_t>(key);
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(bits))};
}

} // namespace

int LineSegments::countOf(std::uint64_t segmentHash) const
{
    const std::int32_t* n = count.find(segmentHash);
    return n == nullptr ? 0 : *n;
}

bool LineSegments::wellFormed() const
{
    // The size test comes first because front() and back() need a non-empty list. A
    // default-constructed value fails here: h is 0 but rowStart lacks its single entry.
    if (w < 0 || h < 0 || rowStart.size() != static_cast<std::size_t>(h) + 1 ||
        x1.size() != x0.size() || hash.size() != x0.size() || rowStart.front() != 0 ||
        static_cast<std::size_t>(rowStart.back()) != x0.size()) {
        return false;
    }
    // With a first entry of 0 and a last equal to the segment count, ascending order keeps every
    // row's range inside the lists.
    return std::is_sorted(rowStart.begin(), rowStart.end());
}

std::optional<LineSegments> LineSegments::make(std::span<const std::uint32_t> pixels, int width,
                                               int height)
{
    const std::int64_t area = std::int64_t{width} * height;
    // The signs are tested separately because two negative sizes give a positive area. The area
    // limit also keeps segment indices within rowStart's 32 bits.
    if (width < 0 || height < 0 || area > std::numeric_limits<std::int32_t>::max() ||
        pixels.size() != static_cast<std::size_t>(area)) {
        return std::nullopt;
    }
    LineSegments out;
    out.w = width;
    out.h = height;
    out.rowStart.reserve(static_cast<std::size_t>(height) + 1);

    auto store = [&out](int start, int end, std::uint64_t segmentHash) {
        out.x0.push_back(start);
        out.x1.push_back(end);
        out.hash.push_back(segmentHash);
        ++*out.count.insert(segmentHash, 0).first;
    };

    for (int y = 0; y < height; ++y) {
        out.rowStart.push_back(static_cast<std::int32_t>(out.x0.size()));
        const std::uint32_t* row =
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        int start = -1; // the open candidate's first column, -1 while it has none
        int runs = 0;
        std::uint64_t segmentHash = fnvBasis;
        int x = 0;
        while (x < width) {
            const std::uint32_t value = row[x];
            int end = x + 1;
            while (end < width && row[end] == value) {
                ++end;
            }
            const int len = end - x;
            // A wide run closes the open candidate and belongs to no segment. Runs of 40, 2, 3, 4
            // and 51 pixels store columns 40 up to 49: three runs, nine pixels.
            if (len >= gap) {
                if (start >= 0 && runs >= minRuns && x - start >= minPixels) {
                    store(start, x, segmentHash);
                }
                start = -1;
                runs = 0;
                segmentHash = fnvBasis;
            } else {
                if (start < 0) {
                    start = x;
                }
                ++runs;
                segmentHash =
                    ((segmentHash ^ value) * fnvPrime ^ static_cast<std::uint64_t>(len)) * fnvPrime;
                // No wide run follows a candidate that touches the right edge, so it is stored
                // here.
                if (end == width && runs >= minRuns && width - start >= minPixels) {
                    store(start, width, segmentHash);
                }
            }
            x = end;
        }
    }
    // Closes the last row's range; wellFormed relies on this final entry.
    out.rowStart.push_back(static_cast<std::int32_t>(out.x0.size()));
    return out;
}

std::optional<SegmentSig> SegmentSig::make(const LineSegments& segs, int x, int y, int reachX,
                                           int reachY)
{
    if (!segs.wellFormed() || reachY < 0) {
        return std::nullopt;
    }
    const std::int64_t top = std::max<std::int64_t>(std::int64_t{y} - reachY, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + reachY, segs.h - 1);
    if (top > bottom) {
        return std::nullopt;
    }
    const std::int64_t left = std::int64_t{x} - reachX;
    const std::int64_t right = std::int64_t{x} + reachX;

    struct Candidate
    {
        std::int32_t dx;
        std::int32_t dy;
        std::uint64_t hash;
        std::int64_t rank;
    };
    std::vector<Candidate> found;
    for (std::int64_t row = top; row <= bottom; ++row) {
        const auto r = static_cast<std::size_t>(row);
        for (auto s = static_cast<std::size_t>(segs.rowStart[r]);
             s < static_cast<std::size_t>(segs.rowStart[r + 1]); ++s) {
            // Overlapping the reach is enough, so dx can exceed reachX: with x 500 and reachX 200,
            // a segment over columns 250 to 320 is kept with dx -250.
            if (segs.x1[s] < left || segs.x0[s] > right || segs.countOf(segs.hash[s]) != 1) {
                continue;
            }
            const std::int64_t dx = std::int64_t{segs.x0[s]} - x;
            const std::int64_t dy = row - y;
            if (!fitsInt32(dx) || !fitsInt32(dy)) {
                continue;
            }
            // Rows weigh four times as much as columns: dx -250 and dy 10 rank 10 + 62 = 72.
            found.push_back({static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy),
                             segs.hash[s], std::abs(dy) + std::abs(dx) / 4});
        }
    }
    if (found.size() < static_cast<std::size_t>(minEntries)) {
        return std::nullopt;
    }
    if (found.size() > static_cast<std::size_t>(maxEntries)) {
        // Keeps the lowest ranks. The stable sort leaves equal ranks in row order, so the same
        // input gives the same signature.
        std::stable_sort(found.begin(), found.end(),
                         [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
        found.resize(static_cast<std::size_t>(maxEntries));
    }
    SegmentSig sig;
    sig.dx.reserve(found.size());
    sig.dy.reserve(found.size());
    sig.hash.reserve(found.size());
    for (const Candidate& c : found) {
        sig.dx.push_back(c.dx);
        sig.dy.push_back(c.dy);
        sig.hash.push_back(c.hash);
    }
    return sig;
}

std::optional<SegmentSig::Place> SegmentSig::find(const LineSegments& segs) const
{
    if (!segs.wellFormed()) {
        return std::nullopt;
    }
    // The lists are public and could differ in length, so only complete entries are read.
    const std::size_t entries = std::min({dx.size(), dy.size(), hash.size()});

    // Unique segments of the capture: hash -> packed (column, row).
    ContentHashMap<std::int64_t> unique;
    unique.reserve(segs.hash.size());
    for (int row = 0; row < segs.h; ++row) {
        const auto r = static_cast<std::size_t>(row);
        for (auto s = static_cast<std::size_t>(segs.rowStart[r]);
             s < static_cast<std::size_t>(segs.rowStart[r + 1]); ++s) {
            if (segs.countOf(segs.hash[s]) == 1) {
                unique.insert(segs.hash[s], packPlace(segs.x0[s], row));
            }
        }
    }

    // Each entry found again votes for the anchor place it implies; ties go to the place that
    // was voted for first in the signature's order.
    VoteTally tally;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::int64_t* at = unique.find(hash[i]);
        if (at == nullptr) {
            continue;
        }
        const Place seen = unpackPlace(*at);
        // An entry with dx -20 and dy 5 seen at column 80, row 305 votes for (100, 300). The place
        // may lie outside the capture.
        const std::int64_t px = std::int64_t{seen.x} - dx[i];
        const std::int64_t py = std::int64_t{seen.y} - dy[i];
        if (fitsInt32(px) && fitsInt32(py)) {
            // The entry's dy goes along with the vote, so that the spread of the voters' rows can
            // be tested below.
            tally.add(packPlace(px, py), dy[i]);
        }
    }
    const VoteTally::Entry* best = tally.best();
    if (best == nullptr || best->votes < minVotes || best->high - best->low < minVoterRows) {
        return std::nullopt;
    }
    const Place place = unpackPlace(best->key);
    std::int64_t expected = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::int64_t cx = std::int64_t{place.x} + dx[i];
        const std::int64_t cy = std::int64_t{place.y} + dy[i];
        // Entries that would fall outside the capture cannot be seen, so they don't count against
        // a drawing near an edge.
        if (cx >= 0 && cx < segs.w && cy >= 0 && cy < segs.h) {
            ++expected;
        }
    }
    // At least 60 percent of the visible entries must agree, in integers: of 40 expected, 24 votes
    // pass and 23 don't.
    if (std::int64_t{best->votes} * 10 < expected * 6) {
        return std::nullopt;
    }
    return place;
}

} // namespace zevrin
