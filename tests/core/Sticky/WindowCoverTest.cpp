/*
 * Checks whether a stroke on a window can still be seen past the windows in front of it.
 * WindowCover::shows takes the window list front to back, and the stroke counts as hidden only
 * when every sample point lying on its own window is covered. The table varies what stands in
 * front; the later tests cover strokes off the window and windows missing from the list.
 */
#include "Core/Sticky/WindowCover.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zevrin;

namespace {

constexpr std::int32_t me = 100;

// The default process differs from `me`, so a window made without further arguments is foreign and
// able to cover.
StickyWindow window(std::uint32_t id, Rect bounds, std::int32_t pid = 7,
                    int layer = StickyWindow::normalLayer)
{
    StickyWindow w;
    w.id = {id, id};
    w.pid = pid;
    w.layer = layer;
    w.bounds = bounds;
    return w;
}

const StickyWindow ink = window(1, Rect(100, 100, 400, 300));
const Rect stroke(200, 200, 100, 50);

struct CoverCase
{
    const char* name;
    std::vector<StickyWindow> front; // listed before the ink's window
    bool shows;
};

// The stroke is sampled at x 210, 250 and 290. A window ending at x 250 covers only the first
// column, since right edges are exclusive; a second one starting at 250 takes the other two.
const CoverCase coverCases[] = {
    {"nothing in front", {}, true},
    {"a window over the left half leaves the right samples free",
     {window(2, Rect(0, 0, 250, 1000))},
     true},
    {"a window over the whole stroke covers it", {window(2, Rect(150, 150, 200, 200))}, false},
    {"two windows that together cover every sample",
     {window(2, Rect(0, 0, 250, 1000)), window(3, Rect(250, 0, 300, 1000))},
     false},
    {"our own window never covers", {window(2, Rect(0, 0, 1000, 1000), me)}, true},
    {"a floating palette never covers", {window(2, Rect(0, 0, 1000, 1000), 7, 3)}, true},
    {"a window of unknown process covers", {window(2, Rect(0, 0, 1000, 1000), 0)}, false},
};

TEST(WindowCover, SamplesNinePointsAndOnlyOrdinaryForeignWindowsCover)
{
    for (const CoverCase& c : coverCases) {
        std::vector<StickyWindow> list = c.front;
        list.push_back(ink);
        list.push_back(window(9, Rect(0, 0, 2000, 2000))); // behind: never covers
        EXPECT_EQ(WindowCover::shows(ink, stroke, list, me), c.shows) << c.name;
    }
}

TEST(WindowCover, SamplesOutsideTheWindowDoNotCount)
{
    // The stroke hangs over the window's right edge: only its samples on the window count.
    const Rect overEdge(450, 200, 100, 50); // samples at x 460, 500, 540; window ends at 500
    // The sample at x 500 is already off the window, so only x 460 counts, and the range 400 to
    // 490 covers it.
    const std::vector<StickyWindow> coverLeft = {window(2, Rect(400, 0, 90, 1000)), ink};
    EXPECT_FALSE(WindowCover::shows(ink, overEdge, coverLeft, me));
    // Wholly beside its window: never counted as covered.
    const Rect beside(600, 200, 50, 50);
    const std::vector<StickyWindow> coverAll = {window(2, Rect(0, 0, 2000, 2000)), ink};
    EXPECT_TRUE(WindowCover::shows(ink, beside, coverAll, me));
}

TEST(WindowCover, AnUnlistedWindowIsBehindEveryListedOne)
{
    const std::vector<StickyWindow> others = {window(2, Rect(0, 0, 1000, 1000))};
    // With the ink's window unlisted, the whole list counts as in front of it; an empty list
    // covers nothing.
    EXPECT_FALSE(WindowCover::shows(ink, stroke, others, me));
    EXPECT_TRUE(WindowCover::shows(ink, stroke, {}, me));
}

} // namespace
