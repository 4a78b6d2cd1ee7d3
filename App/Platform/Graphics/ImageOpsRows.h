#pragma once
// How the picture operations size the slices they hand to `parallel`, for the files of this
// folder only.

#include <algorithm>
#include <cstddef>

namespace zevrin::ImageOps {

// Rows or columns per slice so that a slice is worth handing to another thread (about 128k
// values); smaller jobs stay on the calling thread.
inline int slicesOf(std::size_t valuesPerLine)
{
    return static_cast<int>(
        std::max<std::size_t>(1, (std::size_t{1} << 17) / std::max<std::size_t>(valuesPerLine, 1)));
}

} // namespace zevrin::ImageOps
