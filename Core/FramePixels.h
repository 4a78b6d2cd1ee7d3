#pragma once
// The per-pixel loops behind content frames: the brightness reduction of a capture and the cell
// hashing of a brightness image. Every pixel is visited once per output, nothing is allocated,
// and callers have checked the sizes: these functions trust their arguments.

#include <cstddef>
#include <cstdint>

namespace zevrin::FramePixels {

inline constexpr std::size_t band = 48;

// Brightness levels of `height` rows of little-endian 10-bit ARGB words, rows bytesPerRow apart,
// packed into width × height values.
void brightness(const std::uint8_t* source, std::size_t width, std::size_t height,
                std::size_t bytesPerRow, std::uint32_t* out);

// Cell hashes of a width × height image: `vertical` receives ⌈width/48⌉ × height values,
// `horizontal` ⌈height/48⌉ × width, both band-major. Either may be null. The image is walked in
// strips of 48 rows so that both orientations read a strip while it is still in cache.
void hashCells(const std::uint32_t* pixels, std::size_t width, std::size_t height,
               std::uint64_t* vertical, std::uint64_t* horizontal);

} // namespace zevrin::FramePixels
