/*
 * Checks the lookup from a cell's hash back to its position, and the share of cells that changed
 * since the previous frame. ContentIndex is built from a ContentFrame and answers -1 unless a
 * nonzero hash occurs exactly once in the requested band, so a repeated line can't pass for a
 * moved one.
 */
#include "Core/Sticky/ContentIndex.h"

#include "SyntheticPage.h"

#include <gtest/gtest.h>

using namespace zevrin;

TEST(ContentIndex, AnswersUniquePositionsPerBand)
{
    // 100 × 5 pixels: three column bands of five rows, one row band of 100 columns.
    std::vector<std::uint64_t> v(3 * 5, 0);
    // Bands follow one another, so row r of band b is at b * 5 + r. Hash 11 occurs twice in band
    // 0, and 0 marks a flat cell, so neither has a position to report.
    v = {0, 11, 13, 11, 15, /* band 1 */ 21, 0, 0, 0, 0, /* band 2 */ 0, 0, 0, 0, 0};
    std::vector<std::uint64_t> hv(100, 0);
    hv[7] = 31;
    hv[9] = 31;
    hv[50] = 33;
    ContentIndex index(ContentFrame{100, 5, v, hv, std::nullopt, std::nullopt, {}, false, {}});

    struct Case
    {
        int band;
        std::uint64_t hash;
        int row;
    };
    for (const Case& c :
         {Case{0, 13, 2}, Case{0, 15, 4}, Case{0, 11, -1}, Case{0, 99, -1}, Case{0, 0, -1},
          Case{1, 21, 0}, Case{1, 13, -1}, Case{3, 13, -1}, Case{-1, 13, -1}}) {
        EXPECT_EQ(index.row(c.band, c.hash), c.row) << c.band << " " << c.hash;
    }
    EXPECT_EQ(index.col(0, 33), 50);
    EXPECT_EQ(index.col(0, 31), -1);
    EXPECT_EQ(index.col(1, 33), -1);
    // Asking again uses the band's table as built.
    EXPECT_EQ(index.row(0, 13), 2);
}

TEST(ContentIndex, RepeatedTextLinesAreNotFound)
{
    using namespace synthetic;
    Image page = textPage(96, 200, 3);
    const auto original = ContentFrame::make(page.px, 96, 200);
    int p = 0;
    // Flat rows hash to 0 and can't be looked up, so p stops at the first row with content.
    while (original->v[static_cast<std::size_t>(p)] == 0) {
        ++p;
    }
    const int q = p + 1;
    ASSERT_NE(original->v[static_cast<std::size_t>(q)], 0u);
    paste(page, crop(page, 0, p, 96, 1), 0, 150); // row p once more, lower down
    // The hashes are taken again because the paste gave row p a twin at row 150; row q stays
    // unique.
    const auto frame = ContentFrame::make(page.px, 96, 200);
    ContentIndex index(*frame);
    EXPECT_EQ(index.row(0, frame->v[static_cast<std::size_t>(p)]), -1);
    EXPECT_EQ(index.row(0, frame->v[150]), -1);
    EXPECT_EQ(index.row(0, frame->v[static_cast<std::size_t>(q)]), q);
}

TEST(ContentIndex, HashListsShorterThanTheFrameFindNothing)
{
    // Three bands of five rows need 15 row hashes; with two, even the 13 in the first cell isn't
    // found.
    ContentIndex index(
        ContentFrame{100, 5, {13, 15}, {}, std::nullopt, std::nullopt, {}, false, {}});
    EXPECT_EQ(index.row(0, 13), -1);
    EXPECT_EQ(index.col(0, 13), -1);
}

TEST(ContentIndex, ChangedShareSkipsCellsFlatBeforeAndNow)
{
    auto share = [](std::vector<std::uint64_t> v, std::optional<std::vector<std::uint64_t>> prev) {
        // A width of 48 is one column band, so each row has one cell and the length of v is the
        // height.
        return ContentIndex(
                   ContentFrame{48, static_cast<int>(v.size()), v, {}, prev, {}, {}, false, {}})
            .changedShare();
    };
    EXPECT_EQ(share({1, 3}, std::nullopt), 1.0);
    // No cells count as unchanged here, whereas ContentFrame::changedShare gives 1.0 for a frame
    // without cells.
    EXPECT_EQ(share({}, std::vector<std::uint64_t>{}), 0.0);
    EXPECT_EQ(share({0, 0}, std::vector<std::uint64_t>{0, 0}), 0.0);
    // Row 0 is flat in both and drops out; rows 1 and 3 differ and row 2 matches, hence 2 of 3.
    EXPECT_DOUBLE_EQ(share({0, 0, 5, 7}, std::vector<std::uint64_t>{0, 3, 5, 9}), 2.0 / 3.0);

    // The frame's own share counts flat cells like any other.
    const ContentFrame f{48, 4,  {0, 0, 5, 7}, {}, std::vector<std::uint64_t>{0, 3, 5, 9},
                         {}, {}, false,        {}};
    EXPECT_DOUBLE_EQ(f.changedShare(), 0.5);
}
