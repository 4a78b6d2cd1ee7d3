/*
 * Exercises scroll detection between two captures of equal size: hash turns each image into one
 * value per cell, and detect takes both sets of hashes with the pixels and returns the regions
 * that moved. Vertical scrolling is sought with cells lying along rows, horizontal scrolling with
 * cells running down columns, so both hashes and the search must use the same orientation. The
 * tests go from the cell format and rejected input to scrolling pages and panes, then to patterns
 * that must give no result, and end with the geometry of Shift.
 */
#include "Core/Sticky/ScrollDetect.h"

#include "SyntheticPage.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zevrin::ScrollDetect {
// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Shift. Failed comparisons then print the fields instead of raw bytes.
void PrintTo(const Shift& s, std::ostream* os)
{
    *os << "Shift(x " << s.x << ", y " << s.y << ", w " << s.w << ", h " << s.h << ", dx " << s.dx
        << ", dy " << s.dy << ", clear " << s.clear0 << ".." << s.clear1 << ")";
}
} // namespace zevrin::ScrollDetect

using namespace zevrin;
using namespace zevrin::synthetic;
using ScrollDetect::Orientation;
using ScrollDetect::Shift;

namespace {

// Both images must have the same size, since detect is given only that of the later one. The
// distances found describe the way from before to after, so swapping the images flips their sign.
std::vector<Shift> detectBetween(const Image& before, const Image& after,
                                 Orientation orientation = Orientation::vertical)
{
    const auto old = ScrollDetect::hash(before.px, before.w, before.h, orientation);
    const auto now = ScrollDetect::hash(after.px, after.w, after.h, orientation);
    return ScrollDetect::detect(before.px, after.px, after.w, after.h, *old, *now, orientation);
}

} // namespace

TEST(ScrollDetect, HashesCellsWithFnvStepsOverWholePixelValues)
{
    // These are the 64-bit FNV constants, but each step takes in a whole 24-bit colour instead of
    // one byte.
    constexpr std::uint64_t basis = 0xcbf29ce484222325ULL;
    constexpr std::uint64_t prime = 0x100000001b3ULL;
    // Two columns, one row: one narrow column band, two one-pixel row cells.
    const std::vector<std::uint32_t> px = {level(3), 0xFF000000u | level(9)};
    const auto v = ScrollDetect::hash(px, 2, 1, Orientation::vertical);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 1u);
    // Multiplication binds tighter than ^, so each step is finished before the next pixel is mixed
    // in. The second pixel enters without its 0xFF top byte, and the final | 1 marks the cell as
    // not flat.
    EXPECT_EQ((*v)[0], (((basis ^ level(3)) * prime ^ level(9)) * prime) | 1);
    const auto hv = ScrollDetect::hash(px, 2, 1, Orientation::horizontal);
    ASSERT_TRUE(hv);
    EXPECT_EQ(*hv, (std::vector<std::uint64_t>{0, 0})); // single pixels are flat

    // The top byte is not part of a pixel's colour: such a cell is still flat.
    const std::vector<std::uint32_t> flat = {level(5), 0xAB000000u | level(5)};
    EXPECT_EQ(ScrollDetect::hash(flat, 2, 1, Orientation::vertical)->front(), 0u);
}

TEST(ScrollDetect, HashLayoutIsBandMajorWithANarrowLastBand)
{
    const Image page = textPage(100, 60, 7);
    const auto v = ScrollDetect::hash(page.px, 100, 60, Orientation::vertical);
    const auto hv = ScrollDetect::hash(page.px, 100, 60, Orientation::horizontal);
    ASSERT_TRUE(v && hv);
    EXPECT_EQ(v->size(), 3u * 60);   // bands of 48, 48 and 4 columns
    EXPECT_EQ(hv->size(), 2u * 100); // bands of 48 and 12 rows
    for (std::uint64_t h : *v) {
        EXPECT_TRUE(h == 0 || (h & 1) == 1);
    }
    // Row 10 of the last column band hashes the four pixels from column 96 only.
    Image changed = page;
    // Column 50 belongs to band 1 (columns 48 to 95), so the cell at 60 + 10 = 70 has to change
    // while that of band 2, at 130, stays as it was.
    changed.at(50, 10) ^= 1;
    const auto v2 = ScrollDetect::hash(changed.px, 100, 60, Orientation::vertical);
    EXPECT_NE((*v2)[1 * 60 + 10], (*v)[1 * 60 + 10]);
    EXPECT_EQ((*v2)[2 * 60 + 10], (*v)[2 * 60 + 10]);
}

TEST(ScrollDetect, RejectsImagesThatDoNotMatchTheirSize)
{
    const std::vector<std::uint32_t> px(99, white);
    EXPECT_FALSE(ScrollDetect::hash(px, 10, 10, Orientation::vertical));
    EXPECT_FALSE(ScrollDetect::hash(px, -1, 10, Orientation::horizontal));
    // A width of zero is a valid empty image: the result exists but holds no cells, whereas a size
    // that does not fit the pixels gives no result at all.
    const auto empty = ScrollDetect::hash({}, 0, 7, Orientation::vertical);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    const Image a = textPage(200, 300, 1);
    const auto ha = ScrollDetect::hash(a.px, 200, 300, Orientation::vertical);
    // One short of the 5 * 300 = 1500 cells that a 200 pixel wide image needs. For hashes or
    // pixels of the wrong size detect answers with an empty list.
    const std::vector<std::uint64_t> shortHashes(ha->begin(), ha->end() - 1);
    EXPECT_TRUE(ScrollDetect::detect(a.px, a.px, 200, 300, *ha, shortHashes, Orientation::vertical)
                    .empty());
    EXPECT_TRUE(ScrollDetect::detect(px, a.px, 200, 300, *ha, *ha, Orientation::vertical).empty());
    EXPECT_TRUE(ScrollDetect::detect({}, {}, 0, 0, {}, {}, Orientation::vertical).empty());
}

TEST(ScrollDetect, FindsTheScrollDistanceOfATextPage)
{
    const Image doc = textPage(640, 1400, 11);
    const Image top = crop(doc, 0, 200, 640, 480);
    const Image scrolled = crop(doc, 0, 337, 640, 480);

    // Scrolling the document down by 137 rows moves the content up.
    const auto up = detectBetween(top, scrolled);
    ASSERT_EQ(up.size(), 1u);
    // Document row 337 was on row 137 and is now on row 0, hence -137. The region spans all 480
    // rows, including the 137 at the bottom that have just scrolled into view.
    EXPECT_EQ(up[0], Shift(0, 0, 640, 480, 0, -137, 0, 480));

    const auto down = detectBetween(scrolled, top);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0], Shift(0, 0, 640, 480, 0, 137, 0, 480));
}

TEST(ScrollDetect, ContentMovedDownIsReportedWhereItIsNow)
{
    // A fixed header over a scrolling body: only the body's rows form the region.
    const Image doc = textPage(480, 1000, 5);
    Image before = blank(480, 400);
    Image after = blank(480, 400);
    const Image header = textPage(480, 60, 99);
    paste(before, header, 0, 0);
    paste(after, header, 0, 0);
    // Document row 300 is drawn on row 60 here and on row 90 in the later image, whose crop starts
    // 30 rows earlier, so the content moves down and dy is positive.
    paste(before, crop(doc, 0, 300, 480, 340), 0, 60);
    paste(after, crop(doc, 0, 270, 480, 340), 0, 60);

    const auto shifts = detectBetween(before, after);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].dy, 30);
    EXPECT_EQ(shifts[0].dx, 0);
    // The blank rows under the header's last text line (rows 28 to 41) count as background that
    // moved along; the header's text does not.
    EXPECT_EQ(shifts[0].y, 42);
    EXPECT_EQ(shifts[0].y + shifts[0].h, 400);
    EXPECT_EQ(shifts[0].w, 480);
}

TEST(ScrollDetect, FindsHorizontalScrolling)
{
    const Image doc = textPage(1400, 360, 3);
    const Image before = crop(doc, 100, 0, 640, 360);
    // Document column 160 goes from x = 60 to x = 0, so dx is -60. The vertical search must not
    // mistake this sideways move for a scroll.
    const Image after = crop(doc, 160, 0, 640, 360);
    EXPECT_TRUE(detectBetween(before, after, Orientation::vertical).empty());
    const auto shifts = detectBetween(before, after, Orientation::horizontal);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].dx, -60);
    EXPECT_EQ(shifts[0].dy, 0);
    EXPECT_EQ(shifts[0].y, 0);
    EXPECT_EQ(shifts[0].h, 360);
}

TEST(ScrollDetect, RepeatingOrUniformContentNeverShifts)
{
    struct Case
    {
        const char* name;
        std::uint32_t (*pattern)(int x, int y);
    };
    // Horizontal stripes make each row cell flat and give the column cells of one band the same
    // value; for vertical stripes it is the other way round. Neither leaves a cell that could
    // point to one single distance.
    const Case cases[] = {
        {"uniform", [](int, int) { return level(12); }},
        {"horizontal stripes", [](int, int y) { return level(y / 4 % 2 * 10); }},
        {"vertical stripes", [](int x, int) { return level(x / 3 % 2 * 10); }},
        {"diagonal stripes", [](int x, int y) { return level((x + y) / 5 % 3 * 6); }},
    };
    for (const Case& c : cases) {
        Image before = blank(400, 400);
        Image after = blank(400, 400);
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 400; ++x) {
                // The straight stripes really differ between the two images, as 30 rows are no
                // multiple of their 8-row period and 15 columns none of the 6-column one. They
                // would still fit at many distances, so none may be reported.
                before.at(x, y) = c.pattern(x, y + 30);
                after.at(x, y) = c.pattern(x + 15, y);
            }
        }
        EXPECT_TRUE(detectBetween(before, after, Orientation::vertical).empty()) << c.name;
        EXPECT_TRUE(detectBetween(before, after, Orientation::horizontal).empty()) << c.name;
    }
}

TEST(ScrollDetect, RegionMustBeLongerThanTheDistancePlusSixtyFour)
{
    // A pane inside fixed text scrolls its own content by 100 rows: it needs 164 rows.
    const Image doc = textPage(480, 1000, 21);
    for (const int paneRows : {150, 260}) {
        Image before = textPage(480, 480, 77);
        // Copied before the pane is pasted, so that everything outside the pane is identical in
        // both images.
        Image after = before;
        paste(before, crop(doc, 0, 200, 480, paneRows), 0, 100);
        paste(after, crop(doc, 0, 300, 480, paneRows), 0, 100);
        const auto shifts = detectBetween(before, after);
        // The limit is the distance plus 64, here 100 + 64 = 164. The pane of 150 rows keeps only
        // 50 rows of its old content in view, the one of 260 keeps 160.
        if (paneRows < 164) {
            EXPECT_TRUE(shifts.empty()) << paneRows;
        } else {
            ASSERT_EQ(shifts.size(), 1u) << paneRows;
            EXPECT_EQ(shifts[0].dy, -100);
            // Blank rows of the fixed page next to the pane may join it, its text may not.
            EXPECT_GE(shifts[0].y, 100 - 22);
            EXPECT_LE(shifts[0].y + shifts[0].h, 100 + paneRows + 22);
        }
    }
}

TEST(ScrollDetect, ScrolledPaneBesideAFixedSidebarKeepsThePaneEdges)
{
    const Image doc = textPage(400, 1200, 8);
    Image before = blank(640, 480);
    writeText(before, 0, 0, 238, 480, 41, 4);
    for (int y = 0; y < 480; ++y) {
        before.at(239, y) = level(2); // divider
    }
    // The copy has to come after the sidebar and divider are drawn and before the panes are
    // pasted; otherwise the fixed part would differ as well.
    Image after = before;
    paste(before, crop(doc, 0, 100, 400, 480), 240, 0);
    paste(after, crop(doc, 0, 190, 400, 480), 240, 0);

    const auto shifts = detectBetween(before, after);
    ASSERT_EQ(shifts.size(), 1u);
    // Column 240 is 5 * 48, so the pane begins exactly at a band edge and the divider in column
    // 239 stays outside. On the right the region runs through the last band, which is only 16
    // columns wide.
    EXPECT_EQ(shifts[0], Shift(240, 0, 400, 480, 0, -90, 0, 480));
}

TEST(ScrollDetect, ANarrowScrollerIsNotTrimmedBelowOneBand)
{
    // Only columns 200 to 229 scroll, between two dark dividers, inside column band 4 (192 to
    // 239); the fixed text around it does not move. Trimming across the axis stops at one band.
    Image doc = blank(30, 900);
    writeText(doc, 0, 0, 30, 900, 6, 2);
    Image before = blank(480, 400);
    writeText(before, 0, 0, 180, 400, 61, 4);
    writeText(before, 250, 0, 480, 400, 62, 4);
    // The dividers and the blank columns next to the scroller look the same on each row. A whole
    // 48-pixel cell of band 4 therefore moves together with the text inside it, and its hash turns
    // up again 60 rows higher.
    for (int y = 0; y < 400; ++y) {
        for (int x : {192, 193, 238, 239}) {
            before.at(x, y) = level(2);
        }
    }
    Image after = before;
    paste(before, crop(doc, 0, 200, 30, 400), 200, 0);
    paste(after, crop(doc, 0, 260, 30, 400), 200, 0);

    const auto shifts = detectBetween(before, after);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].dy, -60);
    // The full band from 192 to 239 is reported, although the text itself fills just 30 of its
    // columns.
    EXPECT_EQ(shifts[0].x, 192);
    EXPECT_EQ(shifts[0].w, 48);
}

TEST(ScrollDetect, ShiftClearSpanAndContainment)
{
    // Without an explicit span, clear0 and clear1 cover the region along the axis of movement: y
    // from 20 to 20 + 40 for the vertical shift, x from 10 to 10 + 30 for the horizontal one.
    const Shift vertical(10, 20, 30, 40, 0, 5);
    EXPECT_EQ(vertical.clear0, 20);
    EXPECT_EQ(vertical.clear1, 60);
    EXPECT_EQ(vertical.clear(), (Shift::Area{10, 20, 30, 40}));
    const Shift horizontal(10, 20, 30, 40, -5, 0);
    EXPECT_EQ(horizontal.clear0, 10);
    EXPECT_EQ(horizontal.clear1, 40);
    // An explicit span narrows that axis alone: 25..35 becomes y 25 with height 10, while x and
    // width stay. With dx set, 12..22 cuts x and width instead.
    EXPECT_EQ(Shift(10, 20, 30, 40, 0, 5, 25, 35).clear(), (Shift::Area{10, 25, 30, 10}));
    EXPECT_EQ(Shift(10, 20, 30, 40, 7, 0, 12, 22).clear(), (Shift::Area{12, 20, 10, 40}));

    // The far edges are exclusive: column 39 and row 59 are the last ones inside, 40 and 60 are
    // already out.
    EXPECT_TRUE(vertical.contains(10, 20));
    EXPECT_TRUE(vertical.contains(39, 59));
    EXPECT_FALSE(vertical.contains(40, 30));
    EXPECT_FALSE(vertical.contains(20, 60));
    EXPECT_FALSE(vertical.contains(9, 30));
}
