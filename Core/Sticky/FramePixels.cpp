#include "Core/Sticky/FramePixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

// The x86 row loops are built with GCC's target pragmas; other compilers and processors use the
// portable ones.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZEVRIN_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace zevrin::FramePixels {

namespace {

// Four pixels at once with the GCC/Clang vector extension: plain SSE2 on x86-64.
using U32x4 = std::uint32_t __attribute__((vector_size(16)));

constexpr std::uint64_t fnvBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t fnvPrime = 0x100000001b3ULL;
constexpr std::uint32_t colourBits = 0x00FFFFFF;

U32x4 load4(const void* at)
{
    U32x4 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void store4(void* at, U32x4 v)
{
    std::memcpy(at, &v, sizeof v);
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
// q = (s / 10 + 32) / 64, which in whole numbers equals (s + 320) / 640. For s + 320 ≤ 10550 that
// quotient is exactly ((s + 320) × 52429) >> 25: 52429 / 2^25 exceeds 1/640 by less than 6e-9, so
// the error stays below 1/1280 of a level while the true quotient's fraction is at most 639/640.
constexpr std::uint32_t levelScale = 52429;
constexpr int levelShift = 25;

template <class V> V levelOfChannels(V b, V g, V r)
{
    const V s = b + 6 * g + 3 * r;
    const V q = ((s + 320) * levelScale) >> levelShift;
    return q | q << 8 | q << 16;
}

template <class V> V levelOf(V word)
{
    return levelOfChannels<V>(word & 0x3FF, (word >> 10) & 0x3FF, (word >> 20) & 0x3FF);
}

// An 8-bit channel as the 10-bit value a deeper capture of the same colour holds.
template <class V> V tenBits(V channel)
{
    return channel << 2 | channel >> 6;
}

template <class V> V levelOfBgra8(V word)
{
    return levelOfChannels<V>(tenBits<V>(word & 0xFF), tenBits<V>((word >> 8) & 0xFF),
                              tenBits<V>((word >> 16) & 0xFF));
}

// The 64-bit FNV-1a step over a pixel's whole colour value.
std::uint64_t fnvStep(std::uint64_t hash, std::uint32_t colour)
{
    return (hash ^ colour) * fnvPrime;
}

// A flat cell (every pixel equal to its first) is 0; content is forced odd.
std::uint64_t cellHash(std::uint64_t hash, bool flat)
{
    return flat ? 0 : (hash | 1);
}

// The horizontal cells of a strip are hashed row by row: every column carries its own chain, so
// all columns of a row step at once, and the strip is never read column by column.
struct Columns
{
    std::uint64_t* hash;
    std::uint32_t* differs; // bits in which the column differs from its first colour
    std::uint32_t* first;
};

// What a row does to the column hashes of its strip.
enum class ColumnStep {
    none,  // nothing: no horizontal cells are wanted
    start, // the strip's first row
    next
};

template <ColumnStep step> void stepColumn(std::uint32_t colour, Columns c, std::size_t x)
{
    if constexpr (step == ColumnStep::start) {
        c.first[x] = colour;
        c.differs[x] = 0;
        c.hash[x] = fnvStep(fnvBasis, colour);
    } else if constexpr (step == ColumnStep::next) {
        c.differs[x] |= colour ^ c.first[x];
        c.hash[x] = fnvStep(c.hash[x], colour);
    }
}

// The work on one row, built for each instruction set: the row's colours (levels of a capture
// row, or the colour bits of an image row) into `out`, whether each full cell of the row is flat
// into `flat`, and the row's step of the column hashes.
struct RowKernels
{
    void (*brightness)(const std::uint8_t* row, std::size_t width, std::uint32_t* levels);
    void (*captureRow)(const std::uint8_t* words, std::size_t width, std::uint32_t* levels,
                       std::uint8_t* flat, Columns c, ColumnStep step);
    void (*imageRow)(const std::uint32_t* pixels, std::size_t width, std::uint32_t* colours,
                     std::uint8_t* flat, Columns c, ColumnStep step);
    // The same two for 8-bit captures.
    void (*brightnessBgra8)(const std::uint8_t* row, std::size_t width, std::uint32_t* levels);
    void (*captureRowBgra8)(const std::uint8_t* words, std::size_t width, std::uint32_t* levels,
                            std::uint8_t* flat, Columns c, ColumnStep step);
};

namespace portable {

void brightnessRow(const std::uint8_t* row, std::size_t width, std::uint32_t* levels)
{
    std::size_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= width; x += 4) {
            store4(levels + x, levelOf(load4(row + 4 * x)));
        }
    }
    for (; x < width; ++x) {
        levels[x] = levelOf(littleEndianWord(row + 4 * x));
    }
}

void brightnessRowBgra8(const std::uint8_t* row, std::size_t width, std::uint32_t* levels)
{
    std::size_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= width; x += 4) {
            store4(levels + x, levelOfBgra8(load4(row + 4 * x)));
        }
    }
    for (; x < width; ++x) {
        levels[x] = levelOfBgra8(littleEndianWord(row + 4 * x));
    }
}

void colourRow(const std::uint32_t* row, std::size_t width, std::uint32_t* out)
{
    std::size_t x = 0;
    for (; x + 4 <= width; x += 4) {
        store4(out + x, load4(row + x) & colourBits);
    }
    for (; x < width; ++x) {
        out[x] = row[x] & colourBits;
    }
}

bool flatCell(const std::uint32_t* p)
{
    const U32x4 first = U32x4{} + p[0];
    U32x4 differs = load4(p) ^ first;
    for (std::size_t k = 4; k < band; k += 4) {
        differs |= load4(p + k) ^ first;
    }
    return (differs[0] | differs[1] | differs[2] | differs[3]) == 0;
}

template <ColumnStep step> void stepColumns(const std::uint32_t* row, std::size_t width, Columns c)
{
    for (std::size_t x = 0; x < width; ++x) {
        stepColumn<step>(row[x], c, x);
    }
}

void finishRow(const std::uint32_t* row, std::size_t width, std::uint8_t* flat, Columns c,
               ColumnStep step)
{
    for (std::size_t b = 0; b < width / band; ++b) {
        flat[b] = flatCell(row + b * band) ? 1 : 0;
    }
    switch (step) {
    case ColumnStep::none:
        return;
    case ColumnStep::start:
        return stepColumns<ColumnStep::start>(row, width, c);
    case ColumnStep::next:
        return stepColumns<ColumnStep::next>(row, width, c);
    }
}

void captureRow(const std::uint8_t* words, std::size_t width, std::uint32_t* levels,
                std::uint8_t* flat, Columns c, ColumnStep step)
{
    brightnessRow(words, width, levels);
    finishRow(levels, width, flat, c, step);
}

void imageRow(const std::uint32_t* pixels, std::size_t width, std::uint32_t* colours,
              std::uint8_t* flat, Columns c, ColumnStep step)
{
    colourRow(pixels, width, colours);
    finishRow(colours, width, flat, c, step);
}

void captureRowBgra8(const std::uint8_t* words, std::size_t width, std::uint32_t* levels,
                     std::uint8_t* flat, Columns c, ColumnStep step)
{
    brightnessRowBgra8(words, width, levels);
    finishRow(levels, width, flat, c, step);
}

} // namespace portable

#ifdef ZEVRIN_X86_KERNELS

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {

// The FNV prime is 2^40 + 435, so h × prime = L × 435 + ((H × 435 + (h << 8)) << 32) modulo 2^64
// for the halves H and L of h: two 32-bit multiplications where AVX2 has no 64-bit one.
[[gnu::always_inline]] inline __m256i timesPrime(__m256i h)
{
    const __m256i low = _mm256_set1_epi64x(fnvPrime & 0xFFFFFFFF);
    const __m256i lowProduct = _mm256_mul_epu32(h, low);
    const __m256i highProduct = _mm256_mul_epu32(_mm256_srli_epi64(h, 32), low);
    return _mm256_add_epi64(
        lowProduct, _mm256_slli_epi64(_mm256_add_epi64(highProduct, _mm256_slli_epi64(h, 8)), 32));
}

#include "Core/Sticky/FramePixelsX86.inc"

} // namespace avx2
#pragma GCC pop_options

// 32-byte vectors only: 64-byte multiplications make some processors lower their clock, which
// would slow down the scalar hash chains of the vertical cells.
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl,avx512dq")
namespace avx512 {

[[gnu::always_inline]] inline __m256i timesPrime(__m256i h)
{
    return _mm256_mullo_epi64(h, _mm256_set1_epi64x(static_cast<long long>(fnvPrime)));
}

#include "Core/Sticky/FramePixelsX86.inc"

} // namespace avx512
#pragma GCC pop_options

#endif

RowKernels kernelsFor(Isa isa)
{
#ifdef ZEVRIN_X86_KERNELS
    switch (isa) {
    case Isa::avx512:
        return {avx512::brightnessRow, avx512::captureRow, avx512::imageRow,
                avx512::brightnessRowBgra8, avx512::captureRowBgra8};
    case Isa::avx2:
        return {avx2::brightnessRow, avx2::captureRow, avx2::imageRow, avx2::brightnessRowBgra8,
                avx2::captureRowBgra8};
    case Isa::portable:
        break;
    }
#else
    (void)isa;
#endif
    return {portable::brightnessRow, portable::captureRow, portable::imageRow,
            portable::brightnessRowBgra8, portable::captureRowBgra8};
}

// One cell of n colours in a row.
std::uint64_t hashRun(const std::uint32_t* p, std::size_t n)
{
    std::uint64_t hash = fnvBasis;
    std::uint32_t differs = 0;
    for (std::size_t k = 0; k < n; ++k) {
        hash = fnvStep(hash, p[k]);
        differs |= p[k] ^ p[0];
    }
    return cellHash(hash, differs == 0);
}

// The vertical cells of one row of colours, band b's into out[b × stride + y], given which full
// cells are flat. Flat cells are never hashed. A cell's FNV chain is 48 dependent
// multiplications, so the others are hashed four side by side to keep four independent chains in
// flight. `content` has room for the indices of the row's full cells.
void rowCells(const std::uint32_t* row, std::size_t width, const std::uint8_t* flat, std::size_t y,
              std::size_t stride, std::uint64_t* out, std::uint32_t* content)
{
    const std::size_t full = width / band;
    std::size_t count = 0;
    for (std::size_t b = 0; b < full; ++b) {
        if (flat[b] != 0) {
            out[b * stride + y] = 0;
        } else {
            content[count++] = static_cast<std::uint32_t>(b);
        }
    }
    for (std::size_t i = 0; i < count; i += 4) {
        // A short last group repeats its last cell; it recomputes equal values.
        const std::size_t last = count - 1;
        const std::size_t b[4] = {content[i], content[std::min(i + 1, last)],
                                  content[std::min(i + 2, last)], content[std::min(i + 3, last)]};
        const std::uint32_t* p0 = row + b[0] * band;
        const std::uint32_t* p1 = row + b[1] * band;
        const std::uint32_t* p2 = row + b[2] * band;
        const std::uint32_t* p3 = row + b[3] * band;
        std::uint64_t h0 = fnvBasis, h1 = fnvBasis, h2 = fnvBasis, h3 = fnvBasis;
        for (std::size_t k = 0; k < band; ++k) {
            h0 = fnvStep(h0, p0[k]);
            h1 = fnvStep(h1, p1[k]);
            h2 = fnvStep(h2, p2[k]);
            h3 = fnvStep(h3, p3[k]);
        }
        out[b[0] * stride + y] = h0 | 1;
        out[b[1] * stride + y] = h1 | 1;
        out[b[2] * stride + y] = h2 | 1;
        out[b[3] * stride + y] = h3 | 1;
    }
    if (width % band > 0) {
        out[full * stride + y] = hashRun(row + full * band, width % band);
    }
}

// Hashes the rows that `makeRow(y, flat, columns, step)` turns into colours, strip by strip, each
// row once it is made. The vertical cells of a strip are gathered band-major in a small table and
// copied out band by band at its end: written straight into the frame's table, every row would
// touch one cache line per band, far apart, and those many scattered writes slow down the
// reading of the capture.
template <class MakeRow>
void hashRows(MakeRow&& makeRow, std::size_t width, std::size_t height, std::size_t firstStrip,
              std::size_t endStrip, std::uint64_t* vertical, std::uint64_t* horizontal)
{
    const std::size_t columnCount = horizontal != nullptr ? width : 0;
    std::vector<std::uint64_t> columnHash(columnCount);
    std::vector<std::uint32_t> columnDiffers(columnCount);
    std::vector<std::uint32_t> columnFirst(columnCount);
    const Columns columns{columnHash.data(), columnDiffers.data(), columnFirst.data()};
    const std::size_t tiles = stripCount(width);
    std::vector<std::uint64_t> stripCells(vertical != nullptr ? tiles * band : 0);
    std::vector<std::uint8_t> flat(width / band);
    std::vector<std::uint32_t> content(width / band);
    for (std::size_t strip = firstStrip; strip < endStrip; ++strip) {
        const std::size_t top = strip * band;
        const std::size_t rows = std::min(band, height - top);
        for (std::size_t r = 0; r < rows; ++r) {
            const ColumnStep step = horizontal == nullptr ? ColumnStep::none
                                    : r == 0              ? ColumnStep::start
                                                          : ColumnStep::next;
            const std::uint32_t* row = makeRow(top + r, flat.data(), columns, step);
            if (vertical != nullptr) {
                rowCells(row, width, flat.data(), r, band, stripCells.data(), content.data());
            }
        }
        for (std::size_t b = 0; vertical != nullptr && b < tiles; ++b) {
            const std::uint64_t* cells = stripCells.data() + b * band;
            std::copy(cells, cells + rows, vertical + b * height + top);
        }
        for (std::size_t x = 0; x < columnCount; ++x) {
            horizontal[strip * width + x] = cellHash(columnHash[x], columnDiffers[x] == 0);
        }
    }
}

} // namespace

bool supports(Isa isa)
{
#ifdef ZEVRIN_X86_KERNELS
    __builtin_cpu_init(); // in case this runs before the run-time library's own initialisation
    switch (isa) {
    case Isa::avx512:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    case Isa::avx2:
        return __builtin_cpu_supports("avx2");
    case Isa::portable:
        return true;
    }
    return false;
#else
    return isa == Isa::portable;
#endif
}

Isa bestIsa()
{
    static const Isa best = supports(Isa::avx512) ? Isa::avx512
                            : supports(Isa::avx2) ? Isa::avx2
                                                  : Isa::portable;
    return best;
}

void brightness(const std::uint8_t* source, std::size_t width, std::size_t height,
                std::size_t bytesPerRow, std::uint32_t* out, Isa isa)
{
    brightness(CaptureFormat::argb2101010, source, width, height, bytesPerRow, out, isa);
}

void brightness(CaptureFormat format, const std::uint8_t* source, std::size_t width,
                std::size_t height, std::size_t bytesPerRow, std::uint32_t* out, Isa isa)
{
    const RowKernels kernels = kernelsFor(isa);
    const auto row = format == CaptureFormat::bgra8 ? kernels.brightnessBgra8 : kernels.brightness;
    for (std::size_t y = 0; y < height; ++y) {
        row(source + y * bytesPerRow, width, out + y * width);
    }
}

void hashCells(const std::uint32_t* pixels, std::size_t width, std::size_t height,
               std::uint64_t* vertical, std::uint64_t* horizontal, Isa isa)
{
    const RowKernels kernels = kernelsFor(isa);
    std::vector<std::uint32_t> colours(width);
    hashRows(
        [&](std::size_t y, std::uint8_t* flat, Columns columns, ColumnStep step) {
            kernels.imageRow(pixels + y * width, width, colours.data(), flat, columns, step);
            return colours.data();
        },
        width, height, 0, stripCount(height), vertical, horizontal);
}

// Levels have no bits above the colour, so the image rows are hashed as they are written.
bool reduceStrips(const std::uint8_t* source, std::size_t width, std::size_t height,
                  std::size_t bytesPerRow, std::size_t firstStrip, std::size_t endStrip,
                  std::uint32_t* image, std::uint64_t* vertical, std::uint64_t* horizontal,
                  const std::uint32_t* previous, Isa isa)
{
    return reduceStrips(CaptureFormat::argb2101010, source, width, height, bytesPerRow, firstStrip,
                        endStrip, image, vertical, horizontal, previous, isa);
}

bool reduceStrips(CaptureFormat format, const std::uint8_t* source, std::size_t width,
                  std::size_t height, std::size_t bytesPerRow, std::size_t firstStrip,
                  std::size_t endStrip, std::uint32_t* image, std::uint64_t* vertical,
                  std::uint64_t* horizontal, const std::uint32_t* previous, Isa isa)
{
    const RowKernels kernels = kernelsFor(isa);
    const auto captureRow =
        format == CaptureFormat::bgra8 ? kernels.captureRowBgra8 : kernels.captureRow;
    bool same = previous != nullptr;
    hashRows(
        [&](std::size_t y, std::uint8_t* flat, Columns columns, ColumnStep step) {
            std::uint32_t* row = image + y * width;
            captureRow(source + y * bytesPerRow, width, row, flat, columns, step);
            same = same && std::memcmp(row, previous + y * width, width * sizeof *row) == 0;
            return row;
        },
        width, height, firstStrip, std::min(endStrip, stripCount(height)), vertical, horizontal);
    return same;
}

} // namespace zevrin::FramePixels
