/*
 * Checks how a raw 10-bit capture becomes a frame that can be compared with the one before it.
 * ContentFrame::brightness reduces each four-byte pixel to one of 17 levels, and
 * ContentFrame::make hashes such an image in bands of 48 pixels. Given the previous pixels
 * together with their frame, make also records the old hashes, the detected shifts and whether the
 * picture is at rest. Input that can't be used gives an empty optional, whereas an unusable
 * previous frame merely leaves the comparison out.
 */
#include "Core/Sticky/ContentFrame.h"

#include "SyntheticPage.h"

#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::synthetic;

namespace {

// Alpha takes the top two bits, then ten bits each for red, green and blue. Nothing is masked, so
// a channel above 1023 would spill into its neighbour.
std::uint32_t word(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                   std::uint32_t alpha = 3)
{
    return alpha << 30 | red << 20 | green << 10 | blue;
}

std::vector<std::uint8_t> bytesOf(const std::vector<std::uint32_t>& words)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t w : words) {
        // Lowest byte first, whatever the byte order of the host.
        for (int k = 0; k < 4; ++k) {
            out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
        }
    }
    return out;
}

// The level as the reduction defines it, written the plain way.
std::uint32_t expectedLevel(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    // Both divisions truncate; adding 32 makes the second round to the nearest step of 64. Pure
    // blue gives 1023 / 10 = 102, then 134 / 64 = 2; white gives 1055 / 64 = 16, the top level.
    // The multiplication copies the level into three bytes.
    const std::uint32_t luma = (blue + 6 * green + 3 * red) / 10;
    return (luma + 32) / 64 * 0x010101;
}

} // namespace

TEST(ContentFrame, BrightnessLevels)
{
    struct Case
    {
        std::uint32_t red, green, blue, level;
    };
    const Case cases[] = {
        {0, 0, 0, 0},     {1023, 1023, 1023, 16}, {0, 0, 1023, 2}, // luma 102
        {0, 1023, 0, 10}, {1023, 0, 0, 5},        {10, 10, 10, 0}, // luma 10
        {31, 31, 31, 0},  {32, 32, 32, 1},                         // luma 31 rounds down, 32 up
        {95, 95, 95, 1},  {96, 96, 96, 2},
    };
    std::vector<std::uint32_t> words;
    for (const Case& c : cases) {
        // The index modulo 4 runs through every alpha value, none of which may influence the
        // level.
        words.push_back(word(c.red, c.green, c.blue, static_cast<std::uint32_t>(words.size() % 4)));
    }
    const int n = static_cast<int>(words.size());
    const auto image = ContentFrame::brightness(bytesOf(words), n, 1, 4 * n);
    ASSERT_TRUE(image);
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ((*image)[i], cases[i].level * 0x010101) << i;
    }
}

TEST(ContentFrame, BrightnessMatchesThePlainFormulaForEveryWeightedSum)
{
    // Every sum B + 6G + 3R from 0 to 10230 occurs in these rows, in both the four-pixel and the
    // single-pixel code paths (the row length is not a multiple of four).
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> expected;
    // With red at 0 the sums run from 0 to 6 * 1023 + 5 = 6143, with red at 1023 from 3069 to
    // 9212. Six blue values fill the gap between one green step and the next.
    for (std::uint32_t green = 0; green < 1024; ++green) {
        for (std::uint32_t blue = 0; blue < 6; ++blue) {
            for (std::uint32_t red : {0u, 1023u}) {
                words.push_back(word(red, green, blue));
                expected.push_back(expectedLevel(red, green, blue));
            }
        }
    }
    // Goes on from 9 * 1023 = 9207 up to 10230, overlapping the sums above so that none is missed.
    for (std::uint32_t blue = 0; blue < 1024; ++blue) {
        words.push_back(word(1023, 1023, blue));
        expected.push_back(expectedLevel(1023, 1023, blue));
    }
    // The loops yield 12288 + 1024 = 13312 words, a multiple of four; this extra one leaves a
    // single pixel over.
    words.push_back(word(5, 5, 5));
    expected.push_back(expectedLevel(5, 5, 5));
    const int n = static_cast<int>(words.size());
    ASSERT_NE(n % 4, 0);
    const auto image = ContentFrame::brightness(bytesOf(words), n, 1, 4 * n);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, expected);
}

TEST(ContentFrame, BrightnessSkipsRowPaddingAndRejectsShortBuffers)
{
    const Image page = textPage(50, 20, 4);
    const int bytesPerRow = 50 * 4 + 12;
    std::vector<std::uint8_t> buffer = toArgb2101010(page, bytesPerRow);
    const auto image = ContentFrame::brightness(buffer, 50, 20, bytesPerRow);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, page.px);

    // The last row needs no padding; one byte fewer is not enough.
    buffer.resize(buffer.size() - 12);
    EXPECT_TRUE(ContentFrame::brightness(buffer, 50, 20, bytesPerRow));
    buffer.pop_back();
    EXPECT_FALSE(ContentFrame::brightness(buffer, 50, 20, bytesPerRow));

    // The 4227 bytes left would hold 20 rows spaced 196 apart, so it is the row length itself,
    // below 50 * 4, that is refused.
    EXPECT_FALSE(ContentFrame::brightness(buffer, 50, 20, 50 * 4 - 4)); // rows overlap
    EXPECT_FALSE(ContentFrame::brightness(buffer, -1, 20, bytesPerRow));
    EXPECT_FALSE(ContentFrame::brightness(buffer, 50, 20, -bytesPerRow));
    // Zero size is valid: the optional holds an image, and that image is empty.
    const auto none = ContentFrame::brightness({}, 0, 0, 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // A failed reduction leaves the caller's image as it was.
    std::vector<std::uint32_t> kept = {7, 8};
    EXPECT_FALSE(ContentFrame::brightness(buffer, 50, 20, bytesPerRow, kept));
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{7, 8}));
}

TEST(ContentFrame, MakeComparesWithAPreviousFrameOfTheSameSize)
{
    const Image doc = textPage(300, 700, 9);
    const Image first = crop(doc, 0, 0, 300, 400);
    const auto a = ContentFrame::make(first.px, 300, 400);
    ASSERT_TRUE(a);
    // Partial bands count, so 300 / 48 and 400 / 48 round up to 7 and 9. A column band has one
    // hash per row, a row band one per column.
    EXPECT_EQ(a->tiles(), 7);
    EXPECT_EQ(a->strips(), 9);
    EXPECT_EQ(a->v.size(), 7u * 400);
    EXPECT_EQ(a->hv.size(), 9u * 300);
    EXPECT_FALSE(a->prevV);
    EXPECT_FALSE(a->settled);
    EXPECT_EQ(a->changedShare(), 1.0);
    EXPECT_FALSE(a->smallChange());

    // Identical pixels: settled, nothing detected.
    const auto same = ContentFrame::make(first.px, 300, 400, ContentFrame::Previous{first.px, *a});
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->settled);
    EXPECT_TRUE(same->shifts.empty());
    EXPECT_EQ(same->prevV, a->v);
    EXPECT_EQ(same->changedShare(), 0.0);
    EXPECT_TRUE(same->smallChange());

    // A scroll: detected, not settled, not a small change.
    const Image second = crop(doc, 0, 120, 300, 400);
    const auto moved =
        ContentFrame::make(second.px, 300, 400, ContentFrame::Previous{first.px, *a});
    ASSERT_TRUE(moved);
    EXPECT_FALSE(moved->settled);
    ASSERT_EQ(moved->shifts.size(), 1u);
    // The window went 120 rows down the page, so its content moved up and dy is negative.
    EXPECT_EQ(moved->shifts[0].dy, -120);
    EXPECT_FALSE(moved->smallChange());

    // A few changed pixels: a small change.
    Image touched = first;
    // This alters a single pixel in column band 100 / 48 = 2, so at most one of the 2800 row cells
    // can differ.
    touched.at(100, 100) ^= level(1);
    const auto small =
        ContentFrame::make(touched.px, 300, 400, ContentFrame::Previous{first.px, *a});
    EXPECT_FALSE(small->settled);
    EXPECT_TRUE(small->shifts.empty());
    EXPECT_GT(small->changedShare(), 0.0);
    EXPECT_TRUE(small->smallChange());

    // Another size, or a previous image that does not match its frame: no comparison.
    const Image other = crop(doc, 0, 0, 300, 399);
    const auto resized =
        ContentFrame::make(other.px, 300, 399, ContentFrame::Previous{first.px, *a});
    ASSERT_TRUE(resized);
    EXPECT_FALSE(resized->prevV);
    EXPECT_FALSE(resized->prevHV);
    EXPECT_FALSE(resized->settled);
    EXPECT_EQ(resized->changedShare(), 1.0);
    // One pixel short of 300 * 400. As the previous image it is ignored and a frame still results;
    // as the current image it yields no frame.
    const std::span<const std::uint32_t> cut(first.px.data(), first.px.size() - 1);
    EXPECT_FALSE(ContentFrame::make(first.px, 300, 400, ContentFrame::Previous{cut, *a})->prevV);

    EXPECT_FALSE(ContentFrame::make(cut, 300, 400));
}

TEST(ContentFrame, HorizontalDetectionRunsOnlyWithoutAVerticalShift)
{
    const Image doc = textPage(900, 300, 17);
    const Image left = crop(doc, 100, 0, 500, 300);
    // Same rows, 70 columns further right: the content moves left, with no vertical shift to find
    // first.
    const Image right = crop(doc, 170, 0, 500, 300);
    const auto a = ContentFrame::make(left.px, 500, 300);
    const auto b = ContentFrame::make(right.px, 500, 300, ContentFrame::Previous{left.px, *a});
    ASSERT_EQ(b->shifts.size(), 1u);
    EXPECT_EQ(b->shifts[0].dx, -70);
    EXPECT_EQ(b->shifts[0].dy, 0);
}

TEST(ContentFrame, AsSettledComparesWithItself)
{
    const Image page = textPage(120, 100, 2);
    auto frame = *ContentFrame::make(page.px, 120, 100);
    // Fills in shifts and segments so that the checks below can tell that asSettled drops them.
    frame.shifts.push_back(ScrollDetect::Shift(0, 0, 10, 10, 0, 3));
    frame.segs = LineSegments::make(page.px, 120, 100);
    const ContentFrame settled = frame.asSettled();
    EXPECT_TRUE(settled.settled);
    EXPECT_TRUE(settled.shifts.empty());
    EXPECT_FALSE(settled.segs);
    EXPECT_EQ(settled.v, frame.v);
    EXPECT_EQ(settled.prevV, frame.v);
    EXPECT_EQ(settled.prevHV, frame.hv);
    EXPECT_EQ(settled.changedShare(), 0.0);
    EXPECT_TRUE(settled.smallChange());

    const auto empty = ContentFrame::make({}, 0, 5);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->v.empty());
    EXPECT_TRUE(empty->hv.empty());
    const ContentFrame quiet = empty->asSettled();
    EXPECT_EQ(quiet.changedShare(), 1.0); // no cells to compare
    EXPECT_FALSE(quiet.smallChange());
}
