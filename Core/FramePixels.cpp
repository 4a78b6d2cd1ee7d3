#include "Core/FramePixels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define ZEVRIN_ALSO_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define ZEVRIN_ALSO_AVX2
#endif

namespace zevrin::FramePixels {

namespace {

// Several pixels at once with the GCC/Clang vector extension: plain SSE2 on x86-64, and where a
// loop is also built for AVX2, the faster code is picked when the program starts.
using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using U32x8 = std::uint32_t __attribute__((vector_size(32)));
using I32x8 = std::int32_t __attribute__((vector_size(32)));
using F32x8 = float __attribute__((vector_size(32)));

constexpr std::uint64_t fnvBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t fnvPrime = 0x100000001b3ULL;
constexpr std::uint32_t colourBits = 0x00FFFFFF;

U32x4 load4(const void* at)
{
    U32x4 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

U32x4 splat(std::uint32_t value)
{
    return U32x4{value, value, value, value};
}

std::uint32_t orLanes(U32x4 v)
{
    return v[0] | v[1] | v[2] | v[3];
}

std::uint32_t littleEndianWord(const std::uint8_t* at)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
    } else {
        return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
               std::uint32_t{at[3]} << 24;
    }
}

// Luma with the integer weights 1:6:3 (blue, green, red) on 10 bits is s / 10 for
// s = B + 6G + 3R, truncated; a level covers 64 luma steps, rounded half up:
// q = (s / 10 + 32) / 64, which in whole numbers equals (s + 320) / 640.
std::uint32_t brightnessLevel(std::uint32_t word)
{
    const std::uint32_t s =
        (word & 0x3FF) + 6 * ((word >> 10) & 0x3FF) + 3 * ((word >> 20) & 0x3FF);
    const std::uint32_t q = (s + 320) / 640;
    return q | q << 8 | q << 16;
}

// The 64-bit FNV-1a step over a pixel's whole 24-bit colour value.
std::uint64_t fnvStep(std::uint64_t hash, std::uint32_t pixel)
{
    return (hash ^ (pixel & colourBits)) * fnvPrime;
}

// A flat cell (every pixel equal to its first) is 0; content is forced odd.
std::uint64_t cellHash(std::uint64_t hash, std::uint32_t differs)
{
    return (differs & colourBits) == 0 ? 0 : (hash | 1);
}

// One cell of n pixels `stride` apart.
std::uint64_t hashRun(const std::uint32_t* p, std::size_t n, std::size_t stride)
{
    std::uint64_t hash = fnvBasis;
    std::uint32_t differs = 0;
    for (std::size_t k = 0; k < n; ++k) {
        hash = fnvStep(hash, p[k * stride]);
        differs |= p[k * stride] ^ p[0];
    }
    return cellHash(hash, differs);
}

// The vertical cells of one row. A cell's FNV chain is 48 dependent multiplications, so four
// cells are hashed side by side to keep four independent chains in flight; flatness is checked
// four pixels at a time.
void rowCells(const std::uint32_t* row, std::size_t width, std::size_t y, std::size_t height,
              std::uint64_t* out)
{
    const std::size_t full = width / band;
    const std::size_t rest = width % band;
    for (std::size_t b = 0; b < full && full < 4; ++b) {
        out[b * height + y] = hashRun(row + b * band, band, 1);
    }
    for (std::size_t group = 0; group < full && full >= 4; group += 4) {
        // The last group of four may overlap the one before; it recomputes equal values.
        const std::size_t b = std::min(group, full - 4);
        const std::uint32_t* p = row + b * band;
        const U32x4 f0 = splat(p[0]);
        const U32x4 f1 = splat(p[band]);
        const U32x4 f2 = splat(p[2 * band]);
        const U32x4 f3 = splat(p[3 * band]);
        U32x4 d0 = splat(0), d1 = splat(0), d2 = splat(0), d3 = splat(0);
        std::uint64_t h0 = fnvBasis, h1 = fnvBasis, h2 = fnvBasis, h3 = fnvBasis;
        for (std::size_t k = 0; k < band; k += 4) {
            d0 |= load4(p + k) ^ f0;
            d1 |= load4(p + band + k) ^ f1;
            d2 |= load4(p + 2 * band + k) ^ f2;
            d3 |= load4(p + 3 * band + k) ^ f3;
            for (std::size_t j = k; j < k + 4; ++j) {
                h0 = fnvStep(h0, p[j]);
                h1 = fnvStep(h1, p[band + j]);
                h2 = fnvStep(h2, p[2 * band + j]);
                h3 = fnvStep(h3, p[3 * band + j]);
            }
        }
        out[b * height + y] = cellHash(h0, orLanes(d0));
        out[(b + 1) * height + y] = cellHash(h1, orLanes(d1));
        out[(b + 2) * height + y] = cellHash(h2, orLanes(d2));
        out[(b + 3) * height + y] = cellHash(h3, orLanes(d3));
    }
    if (rest > 0) {
        out[full * height + y] = hashRun(row + full * band, rest, 1);
    }
}

// The horizontal cells of one strip of `rows` rows, four neighbouring columns at a time.
void stripCells(const std::uint32_t* strip, std::size_t width, std::size_t rows, std::uint64_t* out)
{
    for (std::size_t x = 0; x < width && width < 4; ++x) {
        out[x] = hashRun(strip + x, rows, width);
    }
    for (std::size_t group = 0; group < width && width >= 4; group += 4) {
        // The last group of four may overlap the one before; it recomputes equal values.
        const std::size_t x = std::min(group, width - 4);
        const std::uint32_t* p = strip + x;
        const U32x4 first = load4(p);
        U32x4 differs = splat(0);
        std::uint64_t h0 = fnvBasis, h1 = fnvBasis, h2 = fnvBasis, h3 = fnvBasis;
        for (std::size_t r = 0; r < rows; ++r, p += width) {
            differs |= load4(p) ^ first;
            h0 = fnvStep(h0, p[0]);
            h1 = fnvStep(h1, p[1]);
            h2 = fnvStep(h2, p[2]);
            h3 = fnvStep(h3, p[3]);
        }
        out[x] = cellHash(h0, differs[0]);
        out[x + 1] = cellHash(h1, differs[1]);
        out[x + 2] = cellHash(h2, differs[2]);
        out[x + 3] = cellHash(h3, differs[3]);
    }
}

void stripHashes(const std::uint32_t* strip, std::size_t width, std::size_t height, std::size_t top,
                 std::size_t rows, std::uint64_t* vertical, std::uint64_t* horizontal)
{
    if (vertical != nullptr) {
        for (std::size_t r = 0; r < rows; ++r) {
            rowCells(strip + r * width, width, top + r, height, vertical);
        }
    }
    if (horizontal != nullptr) {
        stripCells(strip, width, rows, horizontal + (top / band) * width);
    }
}

} // namespace

// Eight pixels per step, in single precision: s + 320 is at most 10550, so the true quotient
// (s + 320) / 640 plus half a step lies at least 1/1280 away from the next whole number, while the
// rounding errors stay below 1e-5; truncation then gives the exact level.
ZEVRIN_ALSO_AVX2 void brightnessRow(const std::uint8_t* row, std::size_t width,
                                    std::uint32_t* levels)
{
    std::size_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= width; x += 8) {
            U32x8 words;
            std::memcpy(&words, row + 4 * x, sizeof words);
            const U32x8 s =
                (words & 0x3FF) + 6 * ((words >> 10) & 0x3FF) + 3 * ((words >> 20) & 0x3FF) + 320;
            const F32x8 f = __builtin_convertvector(__builtin_convertvector(s, I32x8), F32x8);
            const F32x8 y = f * (1.0f / 640.0f) + (0.5f / 640.0f);
            const U32x8 q = __builtin_convertvector(__builtin_convertvector(y, I32x8), U32x8);
            const U32x8 out = q | q << 8 | q << 16;
            std::memcpy(levels + x, &out, sizeof out);
        }
    }
    for (; x < width; ++x) {
        levels[x] = brightnessLevel(littleEndianWord(row + 4 * x));
    }
}

void brightness(const std::uint8_t* source, std::size_t width, std::size_t height,
                std::size_t bytesPerRow, std::uint32_t* out)
{
    for (std::size_t y = 0; y < height; ++y) {
        brightnessRow(source + y * bytesPerRow, width, out + y * width);
    }
}

void hashCells(const std::uint32_t* pixels, std::size_t width, std::size_t height,
               std::uint64_t* vertical, std::uint64_t* horizontal)
{
    for (std::size_t top = 0; top < height; top += band) {
        stripHashes(pixels + top * width, width, height, top, std::min(band, height - top),
                    vertical, horizontal);
    }
}

} // namespace zevrin::FramePixels
