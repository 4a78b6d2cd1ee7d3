#pragma once
// Synthetic window content for the sticky-ink tests and benchmarks: a tall document of text
// lines (random glyph blocks of a few grey levels on white, blank rows between lines, ragged line
// ends), from which a window shows `height` rows starting at some scroll offset. Pixels are
// brightness levels q × 0x010101 as the capture reduction produces them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zevrin::synthetic {

inline constexpr std::uint32_t white = 16 * 0x010101u;

inline std::uint32_t level(int q)
{
    return static_cast<std::uint32_t>(q) * 0x010101u;
}

struct Random
{
    std::uint64_t state;

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

struct Image
{
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> px;

    std::uint32_t& at(int x, int y)
    {
        return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                  static_cast<std::size_t>(x)];
    }
    const std::uint32_t& at(int x, int y) const
    {
        return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                  static_cast<std::size_t>(x)];
    }
};

inline Image blank(int width, int height, std::uint32_t colour = white)
{
    return {width, height,
            std::vector<std::uint32_t>(
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour)};
}

// Text lines 14 rows tall every 22 rows, starting at column `margin`, in the rectangle
// [left, right) × [top, bottom) of the image.
inline void writeText(Image& image, int left, int top, int right, int bottom, std::uint64_t seed,
                      int margin = 24)
{
    Random random{seed};
    constexpr int lineStep = 22;
    constexpr int textRows = 14;
    const int inks[] = {0, 3, 7, 10};
    for (int lineTop = top + 6; lineTop + textRows <= bottom; lineTop += lineStep) {
        if (random.below(9) == 0) {
            continue; // paragraph break
        }
        const int usable = right - left - 2 * margin;
        const int end = left + margin + usable / 3 + random.below(std::max(1, usable * 2 / 3));
        int x = left + margin;
        while (x < end) {
            const int letters = 2 + random.below(8);
            for (int g = 0; g < letters && x < end; ++g) {
                const int glyph = std::min(6 + random.below(4), end - x);
                for (int gy = 0; gy < textRows; ++gy) {
                    for (int gx = 0; gx < glyph; ++gx) {
                        if (random.below(100) < 45) {
                            image.at(x + gx, lineTop + gy) = level(inks[random.below(4)]);
                        }
                    }
                }
                x += glyph + 1;
            }
            x += 6;
        }
    }
}

inline Image textPage(int width, int height, std::uint64_t seed)
{
    Image page = blank(width, height);
    writeText(page, 0, 0, width, height, seed);
    return page;
}

// The part [left, left + width) × [top, top + height) of an image.
inline Image crop(const Image& source, int left, int top, int width, int height)
{
    Image out = blank(width, height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(&out.at(0, y), &source.at(left, top + y),
                    static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    }
    return out;
}

// Copies `part` into `image` with its top-left corner at (left, top).
inline void paste(Image& image, const Image& part, int left, int top)
{
    for (int y = 0; y < part.h; ++y) {
        std::memcpy(&image.at(left, top + y), &part.at(0, y),
                    static_cast<std::size_t>(part.w) * sizeof(std::uint32_t));
    }
}

// The same picture as a little-endian 10-bit ARGB capture with rows bytesPerRow apart; grey
// level q becomes 64·q on every channel (clamped to 1023), which reduces back to q.
inline std::vector<std::uint8_t> toArgb2101010(const Image& image, int bytesPerRow)
{
    std::vector<std::uint8_t> out(
        static_cast<std::size_t>(bytesPerRow) * static_cast<std::size_t>(image.h), 0xEE);
    for (int y = 0; y < image.h; ++y) {
        for (int x = 0; x < image.w; ++x) {
            const std::uint32_t c = std::min<std::uint32_t>((image.at(x, y) & 0xFF) * 64, 1023);
            const std::uint32_t word = 0xC0000000u | c << 20 | c << 10 | c;
            std::uint8_t* p = out.data() +
                              static_cast<std::size_t>(y) * static_cast<std::size_t>(bytesPerRow) +
                              static_cast<std::size_t>(x) * 4;
            for (int k = 0; k < 4; ++k) {
                p[k] = static_cast<std::uint8_t>(word >> (8 * k));
            }
        }
    }
    return out;
}

} // namespace zevrin::synthetic
