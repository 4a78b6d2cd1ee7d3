/*
 * Checks the pixel routines against slow scalar versions of the same arithmetic. Captures of
 * random words, grey blocks or text are built in memory, reduced to grey levels by plainLevel and
 * hashed cell by cell by plainHashes; FramePixels must give exactly the same numbers with each
 * instruction set that supports() accepts. Most output buffers start with filler values, so a
 * skipped or stray write shows up as a mismatch. One test covers whole images in separate and
 * combined passes, the other covers ranges of strips and the comparison with a previous image.
 */
#include "Core/Sticky/FramePixels.h"

#include "SyntheticPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zevrin;
using FramePixels::Isa;

namespace {

// The definitions written the plain way, one pixel and one cell at a time.
std::uint32_t plainLevel(std::uint32_t word)
{
    // From the lowest bits up, the three 10-bit channels weigh 1, 6 and 3, and the top two bits
    // are masked out. Dividing by 10, the sum of the weights, brings the result back to 0..1023.
    const std::uint32_t luma =
        ((word & 0x3FF) + 6 * ((word >> 10) & 0x3FF) + 3 * ((word >> 20) & 0x3FF)) / 10;
    // Adding half of 64 rounds to the nearest of 17 levels: 1023 gives 1055 / 64 = 16 and 300
    // gives 332 / 64 = 5. The multiplication copies the level into the three low bytes and leaves
    // the top byte zero.
    return (luma + 32) / 64 * 0x010101;
}

// Takes count pixels from px[at] on, step elements apart: a step of 1 walks along a row, a step of
// the image width walks down a column. The caller has to clip count at the image edge.
std::uint64_t plainCell(const std::vector<std::uint32_t>& px, std::size_t at, std::size_t count,
                        std::size_t step)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    bool flat = true;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t colour = px[at + k * step] & 0xFFFFFF;
        hash = (hash ^ colour) * 0x100000001b3ULL;
        flat = flat && colour == (px[at] & 0xFFFFFF);
    }
    // Zero is reserved for flat cells, so the low bit is forced on for the others and a varied
    // cell cannot come out as zero. A cell of one pixel is flat too.
    return flat ? 0 : (hash | 1);
}

struct Hashes
{
    std::vector<std::uint64_t> v;
    std::vector<std::uint64_t> hv;
};

// Cells are stored band after band: the v cell of row y in band b is at b * h + y, the hv cell of
// column x at b * w + x. A 57x97 image gives 2 * 97 = 194 and 3 * 57 = 171 cells.
Hashes plainHashes(const std::vector<std::uint32_t>& px, std::size_t w, std::size_t h)
{
    Hashes out;
    for (std::size_t x0 = 0; x0 < w; x0 += 48) {
        for (std::size_t y = 0; y < h; ++y) {
            // The last band may be narrower: at w = 57 the second one starts at column 48 and its
            // cells take 9 pixels.
            out.v.push_back(plainCell(px, y * w + x0, std::min<std::size_t>(48, w - x0), 1));
        }
    }
    for (std::size_t y0 = 0; y0 < h; y0 += 48) {
        for (std::size_t x = 0; x < w; ++x) {
            out.hv.push_back(plainCell(px, y0 * w + x, std::min<std::size_t>(48, h - y0), w));
        }
    }
    return out;
}

std::vector<Isa> supportedIsas()
{
    std::vector<Isa> out;
    // A new instruction set has to be added here to be tested, and to nameOf, which calls any
    // value it does not know avx512.
    for (Isa isa : {Isa::portable, Isa::avx2, Isa::avx512}) {
        if (FramePixels::supports(isa)) {
            out.push_back(isa);
        }
    }
    return out;
}

std::string nameOf(Isa isa)
{
    return isa == Isa::portable ? "portable" : isa == Isa::avx2 ? "avx2" : "avx512";
}

enum class Content {
    noise,  // random words, alpha bits included: next to no flat cells
    blocks, // areas of one grey with a few specks: many flat cells in both orientations
    text    // the synthetic text page
};

// A w × h capture of the given content, rows padded to bytesPerRow.
std::vector<std::uint8_t> captureOf(Content content, std::size_t w, std::size_t h,
                                    std::size_t bytesPerRow, std::uint64_t seed)
{
    if (content == Content::text) {
        return synthetic::toArgb2101010(
            synthetic::textPage(static_cast<int>(w), static_cast<int>(h), seed),
            static_cast<int>(bytesPerRow));
    }
    synthetic::Random random{seed};
    std::vector<std::uint8_t> out(bytesPerRow * h);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            // Drawn for blocks as well, because the top two bits of the word are kept there as
            // random alpha.
            std::uint32_t word = static_cast<std::uint32_t>(random.next());
            if (content == Content::blocks) {
                // Tiles of 40 by 30 pixels cycle through 0, 300 and 600, which reduce to levels 0,
                // 5 and 9. The specks of 700 reduce to 11, so they differ from every tile even
                // after the reduction.
                const auto c = static_cast<std::uint32_t>(
                    random.below(50) == 0 ? 700 : (x / 40 + y / 30) % 3 * 300);
                // The values stay below 1024, so each shifted copy fits its own 10 bits and cannot
                // spill into a neighbour or the alpha bits.
                word = (word & 0xC0000000u) | c << 20 | c << 10 | c;
            }
            std::memcpy(out.data() + y * bytesPerRow + 4 * x, &word, sizeof word);
        }
    }
    return out;
}

struct Size
{
    std::size_t w;
    std::size_t h;
};

// Widths and heights around the vector widths and the 48-pixel bands.
const Size sizes[] = {{1, 1}, {3, 50}, {8, 8}, {47, 2}, {48, 48}, {57, 97}, {100, 49}, {197, 145}};

} // namespace

TEST(FramePixels, EveryInstructionSetMatchesThePlainDefinitions)
{
    for (const Size s : sizes) {
        for (const Content content : {Content::noise, Content::blocks, Content::text}) {
            // The 12 spare bytes separate the stride from the width: code that steps by 4 * w
            // would read wrong pixels from the second row on.
            const std::size_t bytesPerRow = 4 * s.w + 12;
            const auto capture = captureOf(content, s.w, s.h, bytesPerRow, s.w * 131 + s.h);
            std::vector<std::uint32_t> expectedImage;
            for (std::size_t y = 0; y < s.h; ++y) {
                for (std::size_t x = 0; x < s.w; ++x) {
                    std::uint32_t word;
                    std::memcpy(&word, capture.data() + y * bytesPerRow + 4 * x, sizeof word);
                    expectedImage.push_back(plainLevel(word));
                }
            }
            // An image with bits above the colour, which the hashes must ignore.
            std::vector<std::uint32_t> image = expectedImage;
            for (std::size_t i = 0; i < image.size(); ++i) {
                image[i] |= static_cast<std::uint32_t>(i % 7) << 24;
            }
            const Hashes expected = plainHashes(expectedImage, s.w, s.h);
            const std::size_t strips = FramePixels::stripCount(s.h);

            for (const Isa isa : supportedIsas()) {
                SCOPED_TRACE(nameOf(isa) + " " + std::to_string(s.w) + "x" + std::to_string(s.h) +
                             " content " + std::to_string(static_cast<int>(content)));
                std::vector<std::uint32_t> levelsOut(s.w * s.h);
                FramePixels::brightness(capture.data(), s.w, s.h, bytesPerRow, levelsOut.data(),
                                        isa);
                EXPECT_EQ(levelsOut, expectedImage);

                // The filler 7 is not zero, so a flat cell that was left unwritten cannot pass for
                // one hashed to 0.
                Hashes got{std::vector<std::uint64_t>(expected.v.size(), 7),
                           std::vector<std::uint64_t>(expected.hv.size(), 7)};
                FramePixels::hashCells(image.data(), s.w, s.h, got.v.data(), got.hv.data(), isa);
                EXPECT_EQ(got.v, expected.v);
                EXPECT_EQ(got.hv, expected.hv);
                // A null output pointer leaves that orientation out, and the other one must come
                // out as in the joint call.
                Hashes alone{std::vector<std::uint64_t>(expected.v.size(), 7),
                             std::vector<std::uint64_t>(expected.hv.size(), 7)};
                FramePixels::hashCells(image.data(), s.w, s.h, alone.v.data(), nullptr, isa);
                FramePixels::hashCells(image.data(), s.w, s.h, nullptr, alone.hv.data(), isa);
                EXPECT_EQ(alone.v, expected.v);
                EXPECT_EQ(alone.hv, expected.hv);

                // Expected pixels repeat their level in three bytes, which a plain 9 does not, so
                // an unwritten pixel cannot match.
                std::vector<std::uint32_t> reduced(s.w * s.h, 9);
                Hashes fused{std::vector<std::uint64_t>(expected.v.size(), 7),
                             std::vector<std::uint64_t>(expected.hv.size(), 7)};
                // The combined pass goes from the raw capture to levels and both kinds of hashes.
                // With no previous image to compare against, it answers false.
                EXPECT_FALSE(FramePixels::reduceStrips(capture.data(), s.w, s.h, bytesPerRow, 0,
                                                       strips, reduced.data(), fused.v.data(),
                                                       fused.hv.data(), nullptr, isa));
                EXPECT_EQ(reduced, expectedImage);
                EXPECT_EQ(fused.v, expected.v);
                EXPECT_EQ(fused.hv, expected.hv);
            }
        }
    }
}

TEST(FramePixels, StripRangesWriteOnlyTheirOwnCellsAndCompareOnlyTheirRows)
{
    const std::size_t w = 70;
    const std::size_t h = 150; // strips of 48, 48, 48 and 6 rows
    const std::size_t bytesPerRow = 4 * w;
    const auto capture = captureOf(Content::blocks, w, h, bytesPerRow, 5);
    std::vector<std::uint32_t> whole(w * h);
    FramePixels::brightness(capture.data(), w, h, bytesPerRow, whole.data());
    const Hashes expected = plainHashes(whole, w, h);

    for (const Isa isa : supportedIsas()) {
        SCOPED_TRACE(nameOf(isa));
        std::vector<std::uint32_t> image(w * h, 9);
        Hashes got{std::vector<std::uint64_t>(expected.v.size(), 7),
                   std::vector<std::uint64_t>(expected.hv.size(), 7)};
        // The end of the range is exclusive, so strips 1 and 2 cover rows 48 to 143. The previous
        // image equals the result there, hence true.
        EXPECT_TRUE(FramePixels::reduceStrips(capture.data(), w, h, bytesPerRow, 1, 3, image.data(),
                                              got.v.data(), got.hv.data(), whole.data(), isa));
        for (std::size_t y = 0; y < h; ++y) {
            const bool mine = y >= 48 && y < 144;
            for (std::size_t x = 0; x < w; ++x) {
                ASSERT_EQ(image[y * w + x], mine ? whole[y * w + x] : 9u) << x << "," << y;
            }
            for (std::size_t b = 0; b < 2; ++b) {
                // At w = 70 there are two column bands, so the cells of row y sit at y and at 150
                // + y, and the range fills a separate stretch in each band.
                ASSERT_EQ(got.v[b * h + y], mine ? expected.v[b * h + y] : 7u) << b << "," << y;
            }
        }
        for (std::size_t i = 0; i < got.hv.size(); ++i) {
            // The hv cells are stored strip by strip, so the same range is one unbroken block
            // here, 70 to 209.
            const bool mine = i >= w && i < 3 * w;
            ASSERT_EQ(got.hv[i], mine ? expected.hv[i] : 7u) << i;
        }

        // A differing row answers false in its own range only.
        std::vector<std::uint32_t> previous = whole;
        // Row 100 lies in strip 2 (rows 96 to 143), so the range 2..3 meets the change while 0..2,
        // ending at row 95, does not.
        previous[100 * w + 3] ^= 1;
        EXPECT_FALSE(FramePixels::reduceStrips(capture.data(), w, h, bytesPerRow, 2, 3,
                                               image.data(), got.v.data(), got.hv.data(),
                                               previous.data(), isa));
        EXPECT_TRUE(FramePixels::reduceStrips(capture.data(), w, h, bytesPerRow, 0, 2, image.data(),
                                              got.v.data(), got.hv.data(), previous.data(), isa));
        // A range past the last strip is cut at it.
        EXPECT_TRUE(FramePixels::reduceStrips(capture.data(), w, h, bytesPerRow, 3, 99,
                                              image.data(), got.v.data(), got.hv.data(),
                                              whole.data(), isa));
        // The image is complete only because the calls add up: strips 1 and 2 come from the first,
        // strip 0 from the range 0..2 and strip 3 from 3..99. Without one of them fillers would
        // remain.
        EXPECT_EQ(image, whole);
        EXPECT_EQ(got.v, expected.v);
        EXPECT_EQ(got.hv, expected.hv);
    }
}
