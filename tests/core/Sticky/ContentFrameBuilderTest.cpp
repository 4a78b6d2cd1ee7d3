/*
 * Checks that building a content frame in pieces gives exactly the frame and brightness image that
 * the separate calls brightness and make give in one pass. A Builder is started on a capture,
 * reduce is called on ranges of strips in any order or on two threads, and finish returns the
 * frame. The expected result comes from expectedFrame, so the tests compare two routes through the
 * code rather than stored values. The rest covers ranges that are incomplete or out of bounds,
 * previous captures of another size, empty frames and buffers that start must refuse.
 */
#include "Core/Sticky/ContentFrame.h"

#include "SyntheticPage.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zevrin;
using namespace zevrin::synthetic;

namespace {

struct Capture
{
    int w;
    int h;
    int bytesPerRow;
    std::vector<std::uint8_t> bytes;
};

Capture captureOf(const Image& image)
{
    // Each row gets 20 bytes beyond its 4 bytes per pixel, so code that takes the row length for
    // the width times 4 would read the wrong pixels from the second row on.
    const int bytesPerRow = image.w * 4 + 20;
    return {image.w, image.h, bytesPerRow, toArgb2101010(image, bytesPerRow)};
}

// The frame the two separate calls give.
ContentFrame expectedFrame(const Capture& c, std::optional<ContentFrame::Previous> previous)
{
    const auto image = ContentFrame::brightness(c.bytes, c.w, c.h, c.bytesPerRow);
    return *ContentFrame::make(*image, c.w, c.h, previous);
}

// A previous capture and its frame, as the capture queue keeps them.
struct Before
{
    // Must stay declared before frame: members are initialised in this order, and frame is made
    // from px.
    std::vector<std::uint32_t> px;
    ContentFrame frame;

    explicit Before(const Capture& c)
        : px(*ContentFrame::brightness(c.bytes, c.w, c.h, c.bytesPerRow)),
          frame(*ContentFrame::make(px, c.w, c.h))
    {
    }
    ContentFrame::Previous previous() const { return {px, frame}; }
};

// Two captures of a document, the second scrolled down by `rows`, and the frame that the two
// separate calls make of the second.
struct ScrolledPair
{
    // The order counts here as well, because expected is computed from now and before.
    Capture now;
    Before before;
    ContentFrame expected;

    ScrolledPair(const Image& doc, int width, int height, int rows)
        : now(captureOf(crop(doc, 0, rows, width, height))),
          before(captureOf(crop(doc, 0, 0, width, height))),
          expected(expectedFrame(now, before.previous()))
    {
    }

    // The caller owns the image that the builder fills. The tests declare it before the builder,
    // so it outlives it.
    std::optional<ContentFrame::Builder> start(std::vector<std::uint32_t>& image) const
    {
        return ContentFrame::Builder::start(now.bytes, now.w, now.h, now.bytesPerRow, image,
                                            before.previous());
    }
};

} // namespace

TEST(ContentFrameBuilder, SplitAndMergeGivesTheOnePassResultForEverySplit)
{
    const Image doc = textPage(500, 700, 31);
    const Capture first = captureOf(crop(doc, 40, 100, 300, 400));
    const Before before(first);
    Image touched = crop(doc, 40, 100, 300, 400);
    // Row 390 lies in the strip of rows 384 to 399, the ninth. The line below picks whichever of
    // two levels the pixel does not have, so the capture really changes.
    std::uint32_t& speck = touched.at(120, 390); // in the last strip only
    speck = speck == level(3) ? level(9) : level(3);
    struct Case
    {
        const char* name;
        Capture capture;
        bool withPrevious;
    };
    // The first two cases move the view by 37 rows and by 45 columns. 37 is not a multiple of the
    // 48-row strip, so matching rows fall at different places within their strips.
    const Case cases[] = {
        {"scrolled down", captureOf(crop(doc, 40, 137, 300, 400)), true},
        {"scrolled sideways", captureOf(crop(doc, 85, 100, 300, 400)), true},
        {"unchanged", first, true},
        {"one pixel changed", captureOf(touched), true},
        {"first capture", first, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto previous = c.withPrevious ? std::optional(before.previous()) : std::nullopt;
        const ContentFrame expected = expectedFrame(c.capture, previous);
        const auto expectedImage = ContentFrame::brightness(c.capture.bytes, c.capture.w,
                                                            c.capture.h, c.capture.bytesPerRow);

        std::vector<std::uint32_t> image;
        auto whole = ContentFrame::Builder::start(c.capture.bytes, c.capture.w, c.capture.h,
                                                  c.capture.bytesPerRow, image, previous);
        ASSERT_TRUE(whole);
        const int strips = whole->strips();
        EXPECT_EQ(strips, 9); // eight of 48 rows and one of 16
        // One call over all the strips comes first, so a failure here points at the reduction
        // itself and not at the merging.
        whole->reduce(0, strips);
        EXPECT_EQ(whole->finish(), expected);
        EXPECT_EQ(image, *expectedImage);

        // The bounds are inclusive on purpose: at 0 and at 9 one of the two ranges is empty, and
        // an empty range must change nothing.
        for (int split = 0; split <= strips; ++split) {
            SCOPED_TRACE(split);
            std::vector<std::uint32_t> splitImage;
            auto builder =
                ContentFrame::Builder::start(c.capture.bytes, c.capture.w, c.capture.h,
                                             c.capture.bytesPerRow, splitImage, previous);
            // The later half first: the order of the pieces does not matter.
            builder->reduce(split, strips);
            builder->reduce(0, split);
            EXPECT_EQ(builder->finish(), expected);
            EXPECT_EQ(splitImage, *expectedImage);
        }
    }
}

TEST(ContentFrameBuilder, HalvesReducedOnTwoThreadsGiveTheSameFrame)
{
    const ScrolledPair pair(textPage(640, 900, 4), 640, 480, 90);
    // An ASSERT, because the next line reads the first element. Scrolling down by 90 rows moves
    // the content up, hence the negative dy.
    ASSERT_EQ(pair.expected.shifts.size(), 1u);
    EXPECT_EQ(pair.expected.shifts[0].dy, -90);

    // 480 rows make 10 strips, so the helper thread gets 9, 5 or 1 of them, and the work is shared
    // unevenly in both directions.
    for (const int split : {1, 5, 9}) {
        std::vector<std::uint32_t> image;
        auto builder = pair.start(image);
        std::thread helper([&] { builder->reduce(split, builder->strips()); });
        builder->reduce(0, split);
        // finish merges what both threads produced and reduces whatever was not covered, so it
        // must not start while the helper is still working.
        helper.join();
        EXPECT_EQ(builder->finish(), pair.expected) << split;
    }
}

TEST(ContentFrameBuilder, FinishReducesWhatNoCallCoveredAndRangesAreClamped)
{
    const ScrolledPair pair(textPage(260, 400, 12), 260, 300, 60);

    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> ranges;
    };
    // Ranges exclude their end, so {0, 3} and {4, 7} leave out strip 3, which finish has to add.
    // {-5, 2} and {2, 99} are cut to 0 to 2 and 2 to 7, while the reversed {7, 3} and the far {50,
    // 60} cover nothing. Reducing a strip twice must not count it twice.
    const Case cases[] = {
        {"nothing reduced", {}},
        {"one strip missing", {{0, 3}, {4, 7}}},
        {"ranges outside the frame", {{-5, 2}, {2, 99}, {7, 3}, {50, 60}}},
        {"strips reduced twice", {{0, 7}, {2, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> image;
        auto builder = pair.start(image);
        // 300 rows are six strips of 48 and one of 12.
        ASSERT_EQ(builder->strips(), 7);
        for (const auto& [first, end] : c.ranges) {
            builder->reduce(first, end);
        }
        EXPECT_EQ(builder->finish(), pair.expected) << c.name;
    }
}

TEST(ContentFrameBuilder, ComparesOnlyWithAPreviousCaptureOfItsSize)
{
    const Image page = textPage(200, 150, 8);
    const Capture c = captureOf(page);
    const Before before(c);
    const Before smaller(captureOf(crop(page, 0, 0, 200, 149)));
    // One value fewer than the frame's size calls for, which makes the image and its frame
    // disagree.
    const std::span<const std::uint32_t> cut(before.px.data(), before.px.size() - 1);

    struct Case
    {
        const char* name;
        std::optional<ContentFrame::Previous> previous;
        bool compared;
    };
    const Case cases[] = {
        {"same size", before.previous(), true},
        {"other size", smaller.previous(), false},
        {"image shorter than its frame", ContentFrame::Previous{cut, before.frame}, false},
    };
    for (const Case& k : cases) {
        std::vector<std::uint32_t> image;
        auto builder =
            ContentFrame::Builder::start(c.bytes, c.w, c.h, c.bytesPerRow, image, k.previous);
        const ContentFrame frame = builder->finish();
        EXPECT_EQ(frame, expectedFrame(c, k.previous)) << k.name;
        // The usable previous capture is the very same picture, so the frame is both compared and
        // settled. With an unusable one the frame comes out as for a first capture: no prevV and
        // not settled.
        EXPECT_EQ(frame.prevV.has_value(), k.compared) << k.name;
        EXPECT_EQ(frame.settled, k.compared) << k.name;
    }
}

TEST(ContentFrameBuilder, EmptyFramesAndBadBuffers)
{
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        const Capture c{w, h, 4 * w, std::vector<std::uint8_t>(static_cast<std::size_t>(4 * w))};
        const Before before(c);
        for (const bool withPrevious : {false, true}) {
            const auto previous = withPrevious ? std::optional(before.previous()) : std::nullopt;
            // Starts with leftovers, so finding it empty at the end shows that old content was
            // cleared and not merely left alone.
            std::vector<std::uint32_t> image{1, 2, 3};
            auto builder =
                ContentFrame::Builder::start(c.bytes, w, h, c.bytesPerRow, image, previous);
            // A frame without pixels is valid input: start succeeds, and reduce and finish must
            // cope with it, with or without a previous capture.
            ASSERT_TRUE(builder) << w << "x" << h;
            builder->reduce(0, builder->strips());
            EXPECT_EQ(builder->finish(), expectedFrame(c, previous)) << w << "x" << h;
            EXPECT_TRUE(image.empty());
        }
    }

    const Capture c = captureOf(textPage(60, 50, 2));
    std::vector<std::uint32_t> image{7, 8};
    // 21 is one more than a row's 20 bytes of padding, so the cut reaches into the pixels and not
    // just the unused end.
    std::vector<std::uint8_t> shortBuffer(c.bytes.begin(), c.bytes.end() - 21);
    EXPECT_FALSE(ContentFrame::Builder::start(shortBuffer, c.w, c.h, c.bytesPerRow, image));
    // A row of 60 pixels needs 240 bytes; this row length is 236, one pixel short.
    EXPECT_FALSE(ContentFrame::Builder::start(c.bytes, c.w, c.h, 4 * c.w - 4, image));
    EXPECT_FALSE(ContentFrame::Builder::start(c.bytes, -1, c.h, c.bytesPerRow, image));
    // A refused start must leave the caller's image as it was, so the buffer checks have to come
    // before any resizing or writing.
    EXPECT_EQ(image, (std::vector<std::uint32_t>{7, 8}));

    // Filling the image that is being compared with would compare it with itself.
    Before before(c);
    EXPECT_FALSE(ContentFrame::Builder::start(c.bytes, c.w, c.h, c.bytesPerRow, before.px,
                                              before.previous()));
}
