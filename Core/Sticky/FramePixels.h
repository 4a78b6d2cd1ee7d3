#pragma once
// The per-pixel loops behind content frames: the brightness reduction of a capture and the cell
// hashing of a brightness image. Every pixel is visited once per output, nothing is allocated
// inside the loops, and callers have checked the sizes: these functions trust their arguments.
//
// The work is cut into strips of 48 rows, the row bands of the horizontal cells. A strip's
// results (its rows of the image, its rows of every vertical band, its row band of horizontal
// cells) are written nowhere else, so disjoint strip ranges may be worked on at the same time.

#include <cstddef>
#include <cstdint>

namespace zevrin::FramePixels {

inline constexpr std::size_t band = 48;

inline constexpr std::size_t stripCount(std::size_t height)
{
    return (height + band - 1) / band;
}

// How a capture word holds a pixel's colour. Both are little-endian 32-bit words and give the
// same 17 brightness levels for the same colour: an 8-bit channel c counts as the 10-bit value
// (c << 2) | (c >> 6), which maps 0 to 0 and 255 to 1023.
enum class CaptureFormat {
    argb2101010, // blue in bits 0-9, green 10-19, red 20-29
    bgra8        // blue in bits 0-7, green 8-15, red 16-23 (X ZPixmap at depth 24 or 32)
};

// The instruction sets the row loops are built for. Each computes exactly the same values; the
// best one the processor has is used unless a caller (a test) names one.
enum class Isa {
    portable, // any processor
    avx2,
    avx512 // AVX-512 DQ and VL, on 32-byte vectors
};
bool supports(Isa isa);
Isa bestIsa();

// Brightness levels of `height` rows of little-endian 10-bit ARGB words, rows bytesPerRow apart,
// packed into width × height values.
void brightness(const std::uint8_t* source, std::size_t width, std::size_t height,
                std::size_t bytesPerRow, std::uint32_t* out, Isa isa = bestIsa());
// The same for captures in either format.
void brightness(CaptureFormat format, const std::uint8_t* source, std::size_t width,
                std::size_t height, std::size_t bytesPerRow, std::uint32_t* out,
                Isa isa = bestIsa());

// Cell hashes of a width × height image: `vertical` receives ⌈width/48⌉ × height values,
// `horizontal` ⌈height/48⌉ × width, both band-major. Either may be null.
void hashCells(const std::uint32_t* pixels, std::size_t width, std::size_t height,
               std::uint64_t* vertical, std::uint64_t* horizontal, Isa isa = bestIsa());

// Brightness and both cell hashes of the strips [firstStrip, endStrip) of a capture, reading each
// capture pixel once: every row is hashed while it is still in the cache. `image`, `vertical` and
// `horizontal` are the whole frame's outputs. With a `previous` image of the same size, answers
// whether these rows of the new image equal it; without, false.
bool reduceStrips(const std::uint8_t* source, std::size_t width, std::size_t height,
                  std::size_t bytesPerRow, std::size_t firstStrip, std::size_t endStrip,
                  std::uint32_t* image, std::uint64_t* vertical, std::uint64_t* horizontal,
                  const std::uint32_t* previous, Isa isa = bestIsa());
// The same for captures in either format.
bool reduceStrips(CaptureFormat format, const std::uint8_t* source, std::size_t width,
                  std::size_t height, std::size_t bytesPerRow, std::size_t firstStrip,
                  std::size_t endStrip, std::uint32_t* image, std::uint64_t* vertical,
                  std::uint64_t* horizontal, const std::uint32_t* previous, Isa isa = bestIsa());

} // namespace zevrin::FramePixels
