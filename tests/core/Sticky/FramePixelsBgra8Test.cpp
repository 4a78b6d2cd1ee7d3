// 8-bit BGRA captures (what the X server hands out) must reduce to the levels a 10-bit capture of
// the same colours gives, in every instruction set and through every entry, so that frames of
// either source compare alike.

#include "Core/Sticky/ContentFrame.h"
#include "Core/Sticky/FramePixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace zevrin;
using FramePixels::CaptureFormat;
using FramePixels::Isa;

namespace {

std::uint32_t widened(std::uint32_t channel)
{
    return channel << 2 | channel >> 6;
}

// The 10-bit word of an 8-bit BGRA word's colour.
std::uint32_t deepWord(std::uint32_t bgra)
{
    return widened(bgra & 0xFF) | widened((bgra >> 8) & 0xFF) << 10 |
           widened((bgra >> 16) & 0xFF) << 20 | 0xC0000000u;
}

struct Captures
{
    int w;
    int h;
    int bytesPerRow8;
    std::vector<std::uint8_t> bgra8;
    std::vector<std::uint8_t> deep; // the same colours, 10 bits, rows packed
};

void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t word)
{
    for (int b = 0; b < 4; ++b)
        bytes[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(word >> (8 * b));
}

// Every grey level, every channel alone at every value, then random colours, with alpha bytes
// that must be ignored and padding at the end of each 8-bit row.
Captures captures(int w, int h)
{
    Captures c{w, h, 4 * w + 12, {}, {}};
    c.bgra8.assign(static_cast<std::size_t>(c.bytesPerRow8 * h), 0xEE);
    c.deep.assign(static_cast<std::size_t>(4 * w * h), 0);
    std::mt19937 random(7);
    std::uint32_t n = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x, ++n) {
            std::uint32_t colour;
            if (n < 256)
                colour = n * 0x010101;
            else if (n < 4 * 256)
                colour = (n % 256) << (8 * (n / 256 - 1));
            else if ((x / 48 + y) % 5 == 0)
                colour = 0x336699; // some flat cells
            else
                colour = random() & 0xFFFFFF;
            const auto alpha = static_cast<std::uint32_t>(random() & 0xFF) << 24;
            putWord(c.bgra8, static_cast<std::size_t>(y * c.bytesPerRow8 + 4 * x), colour | alpha);
            putWord(c.deep, static_cast<std::size_t>(4 * (y * w + x)), deepWord(colour));
        }
    }
    return c;
}

std::vector<Isa> supportedIsas()
{
    std::vector<Isa> out;
    for (Isa isa : {Isa::portable, Isa::avx2, Isa::avx512})
        if (FramePixels::supports(isa))
            out.push_back(isa);
    return out;
}

} // namespace

TEST(ContentFrame, Bgra8CapturesGiveTheLevelsOfTheSameColoursInTenBits)
{
    const Captures c = captures(101, 53);
    const auto expected = ContentFrame::brightness(c.deep, c.w, c.h, 4 * c.w);
    ASSERT_TRUE(expected);
    const auto got = ContentFrame::brightnessBgra8(c.bgra8, c.w, c.h, c.bytesPerRow8);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, *expected);
    // Black is the lowest level, white the highest.
    EXPECT_EQ((*got)[0], 0u);
    EXPECT_EQ((*got)[255], 16u * 0x010101);

    for (const Isa isa : supportedIsas()) {
        SCOPED_TRACE(std::to_string(static_cast<int>(isa)));
        std::vector<std::uint32_t> levels(static_cast<std::size_t>(c.w * c.h), 99);
        FramePixels::brightness(CaptureFormat::bgra8, c.bgra8.data(), static_cast<std::size_t>(c.w),
                                static_cast<std::size_t>(c.h),
                                static_cast<std::size_t>(c.bytesPerRow8), levels.data(), isa);
        EXPECT_EQ(levels, *expected);
    }
}

TEST(ContentFrame, Bgra8BuilderMakesTheFrameOfTheTenBitCapture)
{
    const Captures before = captures(150, 110);
    Captures after = captures(150, 110);
    // One changed row so that the frames differ.
    std::memset(after.bgra8.data() + 60 * after.bytesPerRow8, 0x10,
                static_cast<std::size_t>(4 * after.w));
    std::memset(after.deep.data() + 60 * 4 * after.w, 0, static_cast<std::size_t>(4 * after.w));
    for (int x = 0; x < after.w; ++x)
        putWord(after.deep, static_cast<std::size_t>(4 * (60 * after.w + x)), deepWord(0x101010));

    const auto oldImage = ContentFrame::brightness(before.deep, before.w, before.h, 4 * before.w);
    const auto oldFrame = ContentFrame::make(*oldImage, before.w, before.h);
    const ContentFrame::Previous previous{*oldImage, *oldFrame};

    std::vector<std::uint32_t> deepImage;
    auto deep = ContentFrame::Builder::start(after.deep, after.w, after.h, 4 * after.w, deepImage,
                                             previous);
    ASSERT_TRUE(deep);
    const ContentFrame expected = deep->finish();

    std::vector<std::uint32_t> image;
    auto builder = ContentFrame::Builder::start(CaptureFormat::bgra8, after.bgra8, after.w, after.h,
                                                after.bytesPerRow8, image, previous);
    ASSERT_TRUE(builder);
    builder->reduce(1, builder->strips());
    builder->reduce(0, 1);
    EXPECT_EQ(builder->finish(), expected);
    EXPECT_EQ(image, deepImage);

    // Unchanged 8-bit content against its own 10-bit twin is at rest.
    std::vector<std::uint32_t> same;
    auto again = ContentFrame::Builder::start(CaptureFormat::bgra8, before.bgra8, before.w,
                                              before.h, before.bytesPerRow8, same, previous);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->finish().settled);

    // A row length too short for the width is refused before anything is read.
    EXPECT_FALSE(ContentFrame::Builder::start(CaptureFormat::bgra8, after.bgra8, after.w, after.h,
                                              4 * after.w - 4, image));
    // The last row needs no padding, but all of its pixels.
    const std::span<const std::uint8_t> bytes(after.bgra8);
    EXPECT_TRUE(ContentFrame::brightnessBgra8(bytes.first(bytes.size() - 12), after.w, after.h,
                                              after.bytesPerRow8));
    EXPECT_FALSE(ContentFrame::brightnessBgra8(bytes.first(bytes.size() - 13), after.w, after.h,
                                               after.bytesPerRow8));
}
