#include "Core/Sticky/ScrollDetect.h"

#include "Core/Sticky/ContentHashMap.h"
#include "Core/Sticky/FramePixels.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace zevrin::ScrollDetect {

namespace {

constexpr std::uint32_t colourBits = 0xFFFFFF;

std::size_t bandCount(int extent)
{
    return (static_cast<std::size_t>(extent) + tile - 1) / tile;
}

bool imageFits(std::span<const std::uint32_t> pixels, int width, int height)
{
    return width >= 0 && height >= 0 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Where the hashes of one band occur before and after: one table for both lists, built in two
// passes, so that a cell's partner is one lookup away. The table keeps its slots from band to band
// and forgets only the entries it used.
class UniquePairs
{
public:
    explicit UniquePairs(std::size_t length)
        : slots(std::bit_ceil(std::max<std::size_t>(16, 4 * length))), slotOf(length),
          mask(slots.size() - 1), shift(64 - static_cast<unsigned>(std::countr_zero(slots.size())))
    {
    }

    void build(const std::uint64_t* before, const std::uint64_t* after)
    {
        for (std::uint32_t s : used) {
            slots[s].key = 0;
        }
        used.clear();
        const std::size_t length = slotOf.size();
        for (std::size_t p = 0; p < length; ++p) {
            if (before[p] != 0) {
                Slot& slot = find(before[p]);
                slot.before = slot.before == absent ? static_cast<int>(p) : repeated;
            }
        }
        for (std::size_t c = 0; c < length; ++c) {
            if (after[c] != 0) {
                Slot& slot = find(after[c]);
                slot.after = slot.after == absent ? static_cast<int>(c) : repeated;
                slotOf[c] = static_cast<std::uint32_t>(&slot - slots.data());
            }
        }
    }

    // The position before of the hash at position c after, when it occurs exactly once in both;
    // otherwise -1.
    int uniqueBefore(const std::uint64_t* after, int c) const
    {
        if (after[c] == 0) {
            return -1;
        }
        const Slot& slot = slots[slotOf[static_cast<std::size_t>(c)]];
        return slot.after == c && slot.before >= 0 ? slot.before : -1;
    }

private:
    static constexpr int absent = -1;
    static constexpr int repeated = -2;

    struct Slot
    {
        std::uint64_t key = 0; // 0: free
        int before = absent;
        int after = absent;
    };

    Slot& find(std::uint64_t key)
    {
        // Cell hashes carry a forced low bit; multiplicative mixing uses the top bits.
        std::size_t s = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift);
        while (slots[s].key != key) {
            if (slots[s].key == 0) {
                slots[s] = Slot{key, absent, absent};
                used.push_back(static_cast<std::uint32_t>(s));
                break;
            }
            s = (s + 1) & mask;
        }
        return slots[s];
    }

    std::vector<Slot> slots; // at most half full: a band holds at most 2 × length hashes
    std::vector<std::uint32_t> used;
    std::vector<std::uint32_t> slotOf; // per position after: the slot of its hash
    std::size_t mask;
    unsigned shift;
};

// Scroll detection of one orientation between two frames of one size.
class Detector
{
public:
    Detector(std::span<const std::uint32_t> previous, std::span<const std::uint32_t> current,
             int width, std::span<const std::uint64_t> previousHashes,
             std::span<const std::uint64_t> currentHashes, int length, int cross,
             Orientation orientation)
        : prevPx(previous), curPx(current), prevHash(previousHashes), curHash(currentHashes),
          w(width), L(length), P(cross), bands(static_cast<int>(bandCount(cross))),
          horizontal(orientation == Orientation::horizontal)
    {
    }

    std::vector<Shift> run()
    {
        std::vector<Shift> regions;
        if (L == 0 || P == 0) {
            return regions;
        }
        voteBands();
        match.assign(static_cast<std::size_t>(L), 0);
        mismatch.assign(static_cast<std::size_t>(L), 0);
        int b = 0;
        while (b < bands) {
            if (state[idx(b)].kind != Band::moved) {
                ++b;
                continue;
            }
            const int d = state[idx(b)].offset;
            int votes = 0;
            int stop = b;
            runBands.clear();
            for (; stop < bands; ++stop) {
                const Band& s = state[idx(stop)];
                if (s.kind == Band::undecided) {
                    continue;
                }
                if (s.kind == Band::still || s.offset != d) {
                    break;
                }
                votes += s.votes;
                runBands.push_back(stop);
            }
            if (votes >= minRunVotes) {
                int firstBand = b;
                while (firstBand > 0 && state[idx(firstBand - 1)].kind == Band::undecided) {
                    --firstBand;
                }
                if (auto region = measureRun(d, firstBand, stop - 1)) {
                    addRegion(regions, *region);
                }
            }
            b = stop;
        }
        return dropOverruled(regions);
    }

private:
    static constexpr int minBandVotes = 3;
    static constexpr int minRunVotes = 8;

    struct Band
    {
        enum Kind { undecided, still, moved } kind = undecided;
        int offset = 0;
        int votes = 0;
    };

    // Counts of one position over the run's bands.
    struct LineCounts
    {
        int fixed = 0;   // non-flat cells equal to the old cell at the same place
        int changed = 0; // non-flat cells that differ from the old cell at the same place
        int flat = 0;
        int ownFlat = 0; // flat cells whose colour is not a background colour
    };

    static std::size_t idx(int i) { return static_cast<std::size_t>(i); }

    std::size_t cellAt(int band, int pos) const { return idx(band) * idx(L) + idx(pos); }
    std::uint64_t prevCell(int band, int pos) const { return prevHash[cellAt(band, pos)]; }
    std::uint64_t curCell(int band, int pos) const { return curHash[cellAt(band, pos)]; }
    // The pixel on line `line` (a column in a vertical pass, a row in a horizontal one) at
    // position `pos` along the scroll axis.
    static std::uint32_t pixel(std::span<const std::uint32_t> image, int width, bool across,
                               int line, int pos)
    {
        const std::size_t at =
            across ? idx(line) * idx(width) + idx(pos) : idx(pos) * idx(width) + idx(line);
        return image[at] & colourBits;
    }
    std::uint32_t curPixel(int line, int pos) const
    {
        return pixel(curPx, w, horizontal, line, pos);
    }
    std::uint32_t prevPixel(int line, int pos) const
    {
        return pixel(prevPx, w, horizontal, line, pos);
    }
    bool onAxis(int pos) const { return pos >= 0 && pos < L; }
    bool wellMatched(int pos) const { return match[idx(pos)] >= 4 * mismatch[idx(pos)]; }
    // A background colour is the colour of at least two flat cells of the run's bands within the
    // matched span. Reading a flat cell's colour means reading a pixel far from the last one, so
    // the cells are counted lazily, in one resumable pass: a question about a common colour is
    // answered after a few cells, and no cell is read twice.
    bool isBackground(std::uint32_t colour)
    {
        const int* seen = colours.find(colour);
        if (seen != nullptr && *seen >= 2) {
            return true;
        }
        for (; scanPos <= scanLast; ++scanPos, scanBand = 0) {
            while (scanBand < runBands.size()) {
                const int b = runBands[scanBand++];
                if (curCell(b, scanPos) != 0) {
                    continue;
                }
                const std::uint32_t found = curPixel(tile * b, scanPos);
                int& count = *colours.insert(found, 0).first;
                if (++count >= 2 && found == colour) {
                    return true;
                }
            }
        }
        return false;
    }

    void startColourCount(int first, int last)
    {
        colours.clear();
        scanPos = first;
        scanLast = last;
        scanBand = 0;
    }

    // Per band: which hashes occur exactly once before and after, and which distance they agree
    // on. Among distances with equal votes the one first voted for wins, walking the band's
    // unique current cells from position 0, so the choice is reproducible.
    void voteBands()
    {
        state.assign(idx(bands), Band{});
        UniquePairs pairs(idx(L));
        std::vector<int> histogram(idx(2 * L + 1), 0);
        std::vector<int> touched;
        for (int b = 0; b < bands; ++b) {
            const std::uint64_t* before = prevHash.data() + idx(b) * idx(L);
            const std::uint64_t* after = curHash.data() + idx(b) * idx(L);
            pairs.build(before, after);
            int still = 0;
            for (int c = 0; c < L; ++c) {
                const int p = pairs.uniqueBefore(after, c);
                if (p < 0) {
                    continue;
                }
                const int d = c - p;
                if (d == 0) {
                    ++still;
                } else if (histogram[idx(d + L)]++ == 0) {
                    touched.push_back(d);
                }
            }
            int best = 0;
            int bestVotes = 0;
            for (int d : touched) {
                if (histogram[idx(d + L)] > bestVotes) {
                    best = d;
                    bestVotes = histogram[idx(d + L)];
                }
                histogram[idx(d + L)] = 0;
            }
            touched.clear();
            Band& band = state[idx(b)];
            if (bestVotes >= minBandVotes && still < bestVotes) {
                band = {Band::moved, best, bestVotes};
            } else if (still >= minBandVotes) {
                band.kind = Band::still;
            }
        }
    }

    enum class FlatCells { skip, count };

    LineCounts countLine(int pos, int d, FlatCells flatCells)
    {
        LineCounts counts;
        const bool oldInRange = onAxis(pos - d);
        for (int b : runBands) {
            const std::uint64_t cell = curCell(b, pos);
            if (cell == 0) {
                if (flatCells == FlatCells::count) {
                    ++counts.flat;
                    counts.ownFlat += isBackground(curPixel(tile * b, pos)) ? 0 : 1;
                }
            } else if (cell != prevCell(b, pos)) {
                ++counts.changed;
            } else if (!(oldInRange && cell == prevCell(b, pos - d))) {
                ++counts.fixed;
            }
        }
        return counts;
    }

    bool isStatic(int pos, int d)
    {
        const LineCounts c = countLine(pos, d, FlatCells::skip);
        return c.changed < c.fixed;
    }

    bool stayed(int pos, int d)
    {
        const LineCounts c = countLine(pos, d, FlatCells::count);
        if (c.fixed + c.changed > 0) {
            return c.fixed > c.changed;
        }
        return c.flat > 0 && c.ownFlat * 2 > c.flat;
    }

    // Whether line c (a whole column or row of pixels) moved with the run, sampling every second
    // position of the checked span.
    bool follows(int line, int d, int from, int to)
    {
        int samples = 0;
        int differing = 0;
        bool oneColour = true;
        std::uint32_t colour = 0;
        for (int i = from; i <= to; i += 2) {
            if (!onAxis(i - d) || !wellMatched(i)) {
                continue;
            }
            const std::uint32_t now = curPixel(line, i);
            if (samples == 0) {
                colour = now;
            } else if (now != colour) {
                oneColour = false;
            }
            ++samples;
            if (now != prevPixel(line, i - d)) {
                ++differing;
            }
        }
        if (samples == 0 || samples < 33 * differing) {
            return false;
        }
        return !oneColour || isBackground(colour);
    }

    std::optional<Shift> measureRun(int d, int firstBand, int lastBand)
    {
        // Match profile of the run's bands: at each position, how many cells hold the content
        // that was d positions earlier.
        std::fill(match.begin(), match.end(), 0);
        std::fill(mismatch.begin(), mismatch.end(), 0);
        long long matchTotal = 0;
        for (int b : runBands) {
            for (int p = std::max(0, d); p < std::min(L, L + d); ++p) {
                const std::uint64_t cell = curCell(b, p);
                if (cell == 0) {
                    continue;
                }
                if (cell == prevCell(b, p - d)) {
                    ++match[idx(p)];
                    ++matchTotal;
                } else {
                    ++mismatch[idx(p)];
                }
            }
        }
        if (matchTotal == 0) {
            return std::nullopt;
        }

        // The moving span grows from the median of the matches until it meets static content.
        int median = 0;
        for (long long running = 0; median < L; ++median) {
            running += match[idx(median)];
            if (2 * running >= matchTotal) {
                break;
            }
        }
        int top = median;
        while (top > 0 && !isStatic(top - 1, d)) {
            --top;
        }
        int bottom = median;
        while (bottom < L - 1 && !isStatic(bottom + 1, d)) {
            ++bottom;
        }

        int first = -1;
        int last = -1;
        for (int p = top; p <= bottom; ++p) {
            if (match[idx(p)] > 0 && wellMatched(p)) {
                first = first < 0 ? p : first;
                last = p;
            }
        }
        if (first < 0) {
            return std::nullopt;
        }

        startColourCount(first, last);

        // The matched span plus where its content was before, grown over everything that did
        // not stay in place.
        int start = std::max(0, first - std::max(0, d));
        int end = std::min(L - 1, last + std::max(0, -d));
        while (start > 0 && !stayed(start - 1, d)) {
            --start;
        }
        while (end < L - 1 && !stayed(end + 1, d)) {
            ++end;
        }

        const int margin = end - start < 144 ? 24 : std::min((end - start) / 6, 96);
        const int from = start + std::max(0, d) + margin;
        const int to = end + std::min(0, d) - margin;
        long long compared = 0;
        long long matched = 0;
        for (int b = firstBand; b <= lastBand; ++b) {
            for (int p = std::max(from, 0); p <= std::min(to, L - 1); ++p) {
                const std::uint64_t cell = curCell(b, p);
                if (cell == 0 || !onAxis(p - d)) {
                    continue;
                }
                ++compared;
                matched += cell == prevCell(b, p - d) ? 1 : 0;
            }
        }
        const int extent = end - start + 1;
        if (extent < std::max(96, std::abs(d) + 64) || compared < 8 ||
            matched * 10 < compared * 6) {
            return std::nullopt;
        }

        // Across the axis: grow over neighbouring lines that moved too, then trim lines that
        // did not, but never below one band.
        int c0 = tile * firstBand;
        int c1 = std::min(tile * (lastBand + 1), P);
        while (c0 > 0 && follows(c0 - 1, d, from, to)) {
            --c0;
        }
        if (tile * (lastBand + 1) < P) {
            while (c1 < P && follows(c1, d, from, to)) {
                ++c1;
            }
        }
        while (c1 - c0 > tile && !follows(c0, d, from, to)) {
            ++c0;
        }
        while (c1 - c0 > tile && !follows(c1 - 1, d, from, to)) {
            --c1;
        }

        const int clear0 = std::max(first - std::max(0, d), start);
        const int clear1 = std::min(last + std::max(0, -d), end) + 1;
        if (horizontal) {
            return Shift(start, c0, extent, c1 - c0, d, 0, clear0, clear1);
        }
        return Shift(c0, start, c1 - c0, extent, 0, d, clear0, clear1);
    }

    static bool overlapsWithArea(const Shift& a, const Shift& b)
    {
        return std::min(a.x + a.w, b.x + b.w) > std::max(a.x, b.x) &&
               std::min(a.y + a.h, b.y + b.h) > std::max(a.y, b.y);
    }

    static void addRegion(std::vector<Shift>& regions, const Shift& r)
    {
        for (Shift& old : regions) {
            if (old.dx != r.dx || old.dy != r.dy || !overlapsWithArea(old, r)) {
                continue;
            }
            const int x0 = std::min(old.x, r.x);
            const int y0 = std::min(old.y, r.y);
            const int x1 = std::max(old.x + old.w, r.x + r.w);
            const int y1 = std::max(old.y + old.h, r.y + r.h);
            old.x = x0;
            old.y = y0;
            old.w = x1 - x0;
            old.h = y1 - y0;
            old.clear0 = std::min(old.clear0, r.clear0);
            old.clear1 = std::max(old.clear1, r.clear1);
            return;
        }
        regions.push_back(r);
    }

    // A region is dropped when a differently moving region at least twice as wide covers most of
    // it along the scroll axis: the narrow one is then a side effect of the wide one.
    std::vector<Shift> dropOverruled(const std::vector<Shift>& regions) const
    {
        auto across = [this](const Shift& s) { return horizontal ? s.h : s.w; };
        auto alongStart = [this](const Shift& s) { return horizontal ? s.x : s.y; };
        auto along = [this](const Shift& s) { return horizontal ? s.w : s.h; };
        std::vector<Shift> kept;
        for (const Shift& r : regions) {
            bool overruled = false;
            for (const Shift& o : regions) {
                if ((o.dx == r.dx && o.dy == r.dy) || across(o) < 2 * across(r)) {
                    continue;
                }
                const int overlap = std::min(alongStart(o) + along(o), alongStart(r) + along(r)) -
                                    std::max(alongStart(o), alongStart(r));
                overruled = overruled || overlap >= 3 * std::min(along(o), along(r)) / 4;
            }
            if (!overruled) {
                kept.push_back(r);
            }
        }
        return kept;
    }

    std::span<const std::uint32_t> prevPx;
    std::span<const std::uint32_t> curPx;
    std::span<const std::uint64_t> prevHash;
    std::span<const std::uint64_t> curHash;
    int w;
    int L; // length of the scroll axis
    int P; // cross extent
    int bands;
    bool horizontal;

    std::vector<Band> state;
    std::vector<int> runBands; // the moved bands of the run being measured
    std::vector<int> match;
    std::vector<int> mismatch;
    ContentHashMap<int> colours; // flat-cell colour -> how often it was counted so far
    int scanPos = 0;             // the colour count's next position and run band
    std::size_t scanBand = 0;
    int scanLast = -1;
};

} // namespace

Shift::Shift(int atX, int atY, int width, int height, int byX, int byY,
             std::optional<int> clearFrom, std::optional<int> clearTo)
    : x(atX), y(atY), w(width), h(height), dx(byX), dy(byY),
      clear0(clearFrom.value_or(byX != 0 ? atX : atY)),
      clear1(clearTo.value_or(byX != 0 ? atX + width : atY + height))
{
}

Shift::Area Shift::clear() const
{
    if (dx != 0) {
        return {clear0, y, clear1 - clear0, h};
    }
    return {x, clear0, w, clear1 - clear0};
}

bool Shift::contains(int px, int py) const
{
    return x <= px && px < x + w && y <= py && py < y + h;
}

std::optional<std::vector<std::uint64_t>> hash(std::span<const std::uint32_t> pixels, int width,
                                               int height, Orientation orientation)
{
    if (!imageFits(pixels, width, height)) {
        return std::nullopt;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (orientation == Orientation::vertical) {
        std::vector<std::uint64_t> v(bandCount(width) * h);
        FramePixels::hashCells(pixels.data(), w, h, v.data(), nullptr);
        return v;
    }
    std::vector<std::uint64_t> hv(bandCount(height) * w);
    FramePixels::hashCells(pixels.data(), w, h, nullptr, hv.data());
    return hv;
}

std::optional<CellHashes> hashes(std::span<const std::uint32_t> pixels, int width, int height)
{
    if (!imageFits(pixels, width, height)) {
        return std::nullopt;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    CellHashes out{std::vector<std::uint64_t>(bandCount(width) * h),
                   std::vector<std::uint64_t>(bandCount(height) * w)};
    FramePixels::hashCells(pixels.data(), w, h, out.v.data(), out.hv.data());
    return out;
}

std::vector<Shift> detect(std::span<const std::uint32_t> previous,
                          std::span<const std::uint32_t> current, int width, int height,
                          std::span<const std::uint64_t> previousHashes,
                          std::span<const std::uint64_t> currentHashes, Orientation orientation)
{
    const bool vertical = orientation == Orientation::vertical;
    const int length = vertical ? height : width;
    const int cross = vertical ? width : height;
    if (!imageFits(previous, width, height) || !imageFits(current, width, height)) {
        return {};
    }
    const std::size_t cells = bandCount(cross) * static_cast<std::size_t>(length);
    if (previousHashes.size() != cells || currentHashes.size() != cells) {
        return {};
    }
    return Detector(previous, current, width, previousHashes, currentHashes, length, cross,
                    orientation)
        .run();
}

} // namespace zevrin::ScrollDetect
