/*
 * Pins down how rows of pixels are cut into segments of varied content, and how a set of such
 * segments around an anchor point finds that point again after the content has moved.
 * LineSegments::make turns pixels into spans and hashes, SegmentSig::make keeps unique segments
 * near an anchor with their offsets from it, and find lets the matching segments of another
 * capture vote for the anchor's new place. Inputs are hand-built runs, stretches drawn through
 * Capture, or crops of a synthetic page. Many expected numbers sit right at a limit, so changing a
 * limit means working them out again.
 */
#include "Core/Sticky/LineSegments.h"

#include "SyntheticPage.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zevrin;

namespace {

// A row built from runs of (value, length).
std::vector<std::uint32_t> runs(std::initializer_list<std::pair<std::uint32_t, int>> list)
{
    std::vector<std::uint32_t> row;
    for (auto [value, length] : list) {
        row.insert(row.end(), static_cast<std::size_t>(length), value);
    }
    return row;
}

// Half-open: x1 is the first column after the segment.
struct Span
{
    int x0;
    int x1;
    friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> spansOf(const std::vector<std::uint32_t>& row)
{
    // The row is passed as an image one pixel high, so its own length serves as the width.
    const auto segs = LineSegments::make(row, static_cast<int>(row.size()), 1);
    EXPECT_TRUE(segs);
    std::vector<Span> out;
    for (std::size_t i = 0; i < segs->x0.size(); ++i) {
        out.push_back({segs->x0[i], segs->x1[i]});
    }
    return out;
}

constexpr std::uint32_t W = 16, A = 1, B = 2, C = 3;

} // namespace

TEST(LineSegments, CutsRowsIntoSegmentsOfVariedContent)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> row;
        std::vector<Span> spans;
    };
    // The cases bracket the limits. Two runs over ten pixels and three runs over five give
    // nothing, while three runs over six pixels are enough. A stretch of 31 equal pixels is
    // bridged, so that segment ends at 32 + 2 + 2 + 31 + 2 = 69; a stretch of 32 splits the row.
    const Case cases[] = {
        {"one colour", runs({{W, 100}}), {}},
        {"two runs", runs({{W, 40}, {A, 5}, {B, 5}, {W, 40}}), {}},
        {"three runs over five pixels", runs({{W, 40}, {A, 1}, {B, 1}, {C, 3}, {W, 40}}), {}},
        {"four runs over six pixels",
         runs({{W, 40}, {A, 1}, {B, 1}, {C, 1}, {A, 3}, {W, 40}}),
         {{40, 46}}},
        {"31 equal pixels stay inside",
         runs({{W, 32}, {A, 2}, {B, 2}, {W, 31}, {C, 2}, {W, 40}}),
         {{32, 69}}},
        {"32 equal pixels separate",
         runs({{W, 32}, {A, 2}, {B, 2}, {C, 2}, {W, 32}, {A, 2}, {B, 2}, {C, 2}, {W, 32}}),
         {{32, 38}, {70, 76}}},
        {"runs to the right edge", runs({{W, 40}, {A, 2}, {B, 2}, {C, 2}}), {{40, 46}}},
        {"starts at the left edge", runs({{A, 2}, {B, 2}, {C, 2}, {W, 40}}), {{0, 6}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spansOf(c.row), c.spans) << c.name;
    }
}

TEST(LineSegments, HashesDoNotDependOnPlace)
{
    // The same stretch in two rows and shifted sideways, plus one different stretch.
    const std::vector<std::uint32_t> stretch = runs({{A, 2}, {B, 3}, {C, 1}, {A, 4}});
    std::vector<std::uint32_t> px(3 * 100, W);
    std::copy(stretch.begin(), stretch.end(), px.begin() + 40);
    std::copy(stretch.begin(), stretch.end(), px.begin() + 100 + 57);
    // Same colours in the same order over the same ten pixels; only the border between C and the
    // last A moves by one. The hash therefore has to reflect the run lengths, not just the
    // sequence of colours.
    const std::vector<std::uint32_t> other = runs({{A, 2}, {B, 3}, {C, 2}, {A, 3}});
    std::copy(other.begin(), other.end(), px.begin() + 200 + 40);

    const auto segs = LineSegments::make(px, 100, 3);
    ASSERT_TRUE(segs);
    // There is one entry more than there are rows: the segments of row r run from rowStart[r] up
    // to, not including, rowStart[r + 1].
    EXPECT_EQ(segs->rowStart, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(segs->x0, (std::vector<std::int32_t>{40, 57, 40}));
    EXPECT_EQ(segs->x1, (std::vector<std::int32_t>{50, 67, 50}));
    EXPECT_EQ(segs->hash[0], segs->hash[1]);
    EXPECT_NE(segs->hash[0], segs->hash[2]);
    EXPECT_EQ(segs->countOf(segs->hash[0]), 2);
    EXPECT_EQ(segs->countOf(segs->hash[2]), 1);
    EXPECT_EQ(segs->countOf(12345), 0);
}

TEST(LineSegments, EmptyCapturesAndShortBuffers)
{
    // Zero rows are valid input: the result exists and holds only the single closing entry of
    // rowStart.
    const auto none = LineSegments::make({}, 50, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->rowStart, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(none->hash.empty());

    const std::vector<std::uint32_t> px(99, W);
    EXPECT_FALSE(LineSegments::make(px, 10, 10));
    EXPECT_FALSE(LineSegments::make(px, -1, 10));
    EXPECT_FALSE(LineSegments::make(px, 100, 1)); // one pixel short
}

namespace {

// A white capture with one distinct stretch (three runs) in each listed row.
struct Capture
{
    int w;
    int h;
    std::vector<std::uint32_t> px;

    Capture(int width, int height)
        : w(width), h(height), px(static_cast<std::size_t>(width * height), W)
    {
    }
    // Stretch number `id` at (x, row); different ids give different hashes.
    void put(int x, int row, int id)
    {
        // The pair id % 20 and id / 20 differs for each id, which sets the run lengths apart. Id 0
        // takes 1 + 1 + 4 = 6 pixels, just enough for a segment; id 399 takes 20 + 20 + 4 = 44,
        // and x has to leave room for them in the row.
        const auto stretch = runs({{A, 1 + id % 20}, {B, 1 + id / 20}, {C, 4}});
        std::copy(stretch.begin(), stretch.end(),
                  px.begin() + static_cast<std::ptrdiff_t>(row * w + x));
    }
    LineSegments segments() const { return *LineSegments::make(px, w, h); }
};

} // namespace

TEST(SegmentSig, NeedsFifteenUniqueSegmentsWithinReach)
{
    Capture capture(200, 40);
    // Fourteen usable entries are one too few, and the three stretches added next must not make up
    // for it.
    for (int i = 0; i < 14; ++i) {
        capture.put(80, i, i);
    }
    capture.put(10, 20, 90); // outside the 60-column reach of the anchor
    // Column 150 is only 50 away from the anchor, so nothing but the repetition rules this pair
    // out.
    capture.put(150, 21, 91);
    capture.put(150, 22, 91); // repeated: never an entry
    EXPECT_FALSE(SegmentSig::make(capture.segments(), 100, 10, 60, 220));

    capture.put(80, 30, 14);
    const auto sig = SegmentSig::make(capture.segments(), 100, 10, 60, 220);
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->count(), 15);
    // Offsets are the segment's start minus the anchor: column 80 - 100, and rows 0 - 10 and 30 -
    // 10.
    EXPECT_EQ(sig->dx.front(), -20);
    EXPECT_EQ(sig->dy.front(), -10);
    EXPECT_EQ(sig->dy.back(), 20);

    EXPECT_FALSE(SegmentSig::make(capture.segments(), 100, 300, 60, 220)); // rows out of reach
    EXPECT_FALSE(SegmentSig::make(capture.segments(), 100, 10, 60, -1));
}

TEST(SegmentSig, KeepsTheThreeHundredNearestEntries)
{
    Capture capture(100, 400);
    for (int row = 0; row < 400; ++row) {
        capture.put(10, row, row);
    }
    const auto sig = SegmentSig::make(capture.segments(), 10, 200, 500, 220);
    ASSERT_TRUE(sig);
    // Row 200 itself and 149 rows on either side make 299 entries, which leaves one place for the
    // two at distance 150.
    ASSERT_EQ(sig->count(), 300);
    // Rank is the row distance here; of the two entries 150 rows away the upper one was seen
    // first and stays.
    std::vector<std::int32_t> dys(sig->dy.begin(), sig->dy.end());
    // Sorted so that the check does not depend on the order in which the kept entries are stored.
    std::sort(dys.begin(), dys.end());
    EXPECT_EQ(dys.front(), -150);
    EXPECT_EQ(dys.back(), 149);
}

TEST(SegmentSig, FindsTheAnchorAfterAScroll)
{
    using namespace synthetic;
    const Image doc = textPage(640, 1400, 11);
    const Image before = crop(doc, 0, 200, 640, 480);
    const Image after = crop(doc, 0, 337, 640, 480);
    const auto old = *LineSegments::make(before.px, 640, 480);
    const auto now = *LineSegments::make(after.px, 640, 480);

    const auto sig = SegmentSig::make(old, 320, 300, 500, 220);
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->find(old), (SegmentSig::Place{320, 300}));
    // The anchor sits on document row 200 + 300 = 500, which the second crop, starting at 337,
    // shows on row 163.
    EXPECT_EQ(sig->find(now), (SegmentSig::Place{320, 300 - 137}));

    // Another page shares no segments.
    const Image unrelated = textPage(640, 480, 12);
    EXPECT_FALSE(sig->find(*LineSegments::make(unrelated.px, 640, 480)));
}

TEST(SegmentSig, VotersMustSpanTwentyFourRows)
{
    // Step 1 puts the stretches on rows 10 to 24, step 2 on rows 10 to 38. They are looked up in
    // their own capture, so all 15 votes agree both times and only the span decides.
    for (const int step : {1, 2}) {
        Capture capture(100, 60);
        for (int i = 0; i < 15; ++i) {
            capture.put(20, 10 + i * step, i);
        }
        const auto segs = capture.segments();
        const auto sig = SegmentSig::make(segs, 30, 20, 500, 220);
        ASSERT_TRUE(sig);
        // 15 agreeing votes over 14 rows are not enough; over 28 rows they are.
        EXPECT_EQ(sig->find(segs).has_value(), step == 2) << step;
    }
}

TEST(SegmentSig, CountsRequiredVotesOnlyForEntriesInsideTheCapture)
{
    // 30 entries on rows 20..78; the new capture shows the content moved up by 50 rows, so the
    // 15 entries of rows 20..48 lie above it.
    Capture tall(100, 160);
    for (int i = 0; i < 30; ++i) {
        tall.put(20, 20 + 2 * i, i);
    }
    const Capture& before = tall;
    Capture after(100, 100);
    // Keeps rows 50 to 149 of the tall capture. The entries of rows 50 to 78 land on rows 0 to 28,
    // which still spans more than 24 rows, so 15 votes out of 30 entries must be enough.
    std::copy(tall.px.begin() + 50 * 100, tall.px.begin() + 150 * 100, after.px.begin());
    const auto sig = SegmentSig::make(before.segments(), 50, 50, 500, 220);
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->count(), 30);
    EXPECT_EQ(sig->find(after.segments()), (SegmentSig::Place{50, 0}));
}
