/*
 * Answers where in a band a cell hash occurs exactly once, and how much of a frame's content
 * changed. row() and col() share lookup(), which fills a band's table on first use; the frame is
 * constant, so a table never goes stale.
 */
#include "Core/Sticky/ContentIndex.h"

#include <utility>

namespace zevrin {

// The frame is declared before the tables and thus initialised first, so their sizes can be read
// from it.
ContentIndex::ContentIndex(ContentFrame frame)
    : f(std::move(frame)), tiles(static_cast<std::size_t>(f.tiles())),
      strips(static_cast<std::size_t>(f.strips()))
{
}

int ContentIndex::row(int band, std::uint64_t hash)
{
    return lookup(tiles, f.v, f.h, band, hash);
}

int ContentIndex::col(int band, std::uint64_t hash)
{
    return lookup(strips, f.hv, f.w, band, hash);
}

int ContentIndex::lookup(std::vector<std::optional<BandMap>>& maps,
                         const std::vector<std::uint64_t>& hashes, int length, int band,
                         std::uint64_t hash)
{
    if (band < 0 || static_cast<std::size_t>(band) >= maps.size() || hash == 0) {
        return -1;
    }
    std::optional<BandMap>& map = maps[static_cast<std::size_t>(band)];
    if (!map) {
        map.emplace();
        const auto len = static_cast<std::size_t>(length);
        // Bands lie one after another: with length 60, band 2 starts at 120 and needs 180 hashes.
        // If they are missing, the empty table is kept and every lookup in it gives -1.
        const std::size_t first = static_cast<std::size_t>(band) * len;
        // A frame whose hash list is shorter than its size says has nothing to find.
        if (first + len <= hashes.size()) {
            mapUniquePositions(hashes.data() + first, len, *map);
        }
    }
    const int* at = map->find(hash);
    return at == nullptr ? -1 : *at;
}

// Cells flat both before and now are left out, unlike in ContentFrame::changedShare(). If 100 of
// 180 cells are flat in both and 8 differ, the share is 8 / 80 = 0.1.
double ContentIndex::changedShare() const
{
    if (!f.prevV) {
        return 1.0;
    }
    if (f.v.empty()) {
        return 0.0;
    }
    const std::vector<std::uint64_t>& before = *f.prevV;
    std::size_t changed = 0;
    std::size_t counted = 0;
    for (std::size_t k = 0; k < f.v.size(); ++k) {
        // A previous list of another length leaves the missing cells as changed content.
        const std::uint64_t old = k < before.size() ? before[k] : ~std::uint64_t{0};
        if (f.v[k] == 0 && old == 0) {
            continue;
        }
        ++counted;
        if (f.v[k] != old) {
            ++changed;
        }
    }
    return counted == 0 ? 0.0 : static_cast<double>(changed) / static_cast<double>(counted);
}

} // namespace zevrin
