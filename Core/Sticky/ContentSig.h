#pragma once
// What a window showed around an ink anchor: cells of the frame near the anchor that were unique
// in their band, with their offsets from the anchor along the scroll axis. Row entries come from
// the vertical hashes (column bands, offsets in rows) and tell vertical moves; column entries come
// from the horizontal hashes (row bands, offsets in columns) and tell horizontal moves.

#include <cstdint>
#include <vector>

namespace zevrin {

struct ContentSig
{
    std::vector<int> idx;            // band of each entry
    std::vector<int> off;            // offset of its position from the anchor
    std::vector<std::uint64_t> hash; // its cell hash, never 0
    int rows = 0;                    // the first `rows` entries are row entries

    friend bool operator==(const ContentSig&, const ContentSig&) = default;

    int count() const { return static_cast<int>(idx.size()); }
};

} // namespace zevrin
