#pragma once
// The way back from a cell hash to the one place where it occurs in a frame, per band. Content
// signatures look their cells up here, and most lookups of one frame touch only the few bands
// around an anchor, so a band's table is built on its first lookup and kept for later ones.
// One index belongs to one thread at a time: lookups fill its tables.

#include "Core/Sticky/ContentFrame.h"
#include "Core/Sticky/ContentHashMap.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zevrin {

class ContentIndex
{
public:
    explicit ContentIndex(ContentFrame frame);

    const ContentFrame f;

    // The unique row of the hash in column band `band` of the vertical hashes, or -1 when it
    // occurs more than once, not at all, or the band does not exist.
    int row(int band, std::uint64_t hash);
    // The unique column of the hash in row band `band` of the horizontal hashes, or -1.
    int col(int band, std::uint64_t hash);
    // Share of the cells with content now or before that changed; 1 without previous hashes.
    double changedShare() const;

private:
    using BandMap = ContentHashMap<int>;
    static int lookup(std::vector<std::optional<BandMap>>& maps,
                      const std::vector<std::uint64_t>& hashes, int length, int band,
                      std::uint64_t hash);

    std::vector<std::optional<BandMap>> tiles;  // per column band: hash -> row, -1 if repeated
    std::vector<std::optional<BandMap>> strips; // per row band: hash -> column, -1 if repeated
};

} // namespace zevrin
