/*
 * Checks how a window's captured frames decide what happens to items that follow its scrolling.
 * The geometry and threshold rules are static, so their tests pass values on either side of a
 * limit. The burst, size and pending rules need a ScrollFollow object, which remembers changes and
 * sizes per window. Those tests feed it captures in rising time order, because each answer depends
 * on the captures before it. Times are in seconds, and the amount of change is a share of the
 * frame.
 */
#include "Core/Sticky/ScrollFollow.h"

#include <gtest/gtest.h>

using namespace zevrin;
using Shift = ScrollDetect::Shift;
using Region = ScrollFollow::Region;
using Pending = ScrollFollow::Pending;

namespace {

const WindowIdentity win{7, 7};

// An unsettled frame of 500 × 400 with a previous frame and the given shifts.
ContentFrame frameWith(std::vector<Shift> shifts = {}, bool settled = false)
{
    ContentFrame f;
    f.w = 500;
    f.h = 400;
    // An engaged but empty vector means that an earlier frame exists. Left as nullopt it would
    // mean a first capture, which wholePage turns down.
    f.prevV = std::vector<std::uint64_t>{};
    f.shifts = std::move(shifts);
    f.settled = settled;
    return f;
}

} // namespace

TEST(ScrollFollow, ACaptureFitsTheWindowsWholePointsTimesItsScale)
{
    EXPECT_TRUE(ScrollFollow::fits({500, 400}, 1, 500, 400));
    EXPECT_TRUE(ScrollFollow::fits({250.75, 200.5}, 2, 500, 400));
    // The fraction of a point is dropped before scaling: 250.75 becomes 250 and then 500, so 501
    // does not fit.
    EXPECT_FALSE(ScrollFollow::fits({250.75, 200.5}, 2, 501, 401));
    EXPECT_FALSE(ScrollFollow::fits({500, 400}, 2, 500, 400));
    // Scaling before rounding down would give 601 x 199 here instead of 600 x 198.
    EXPECT_EQ(ScrollFollow::captureSize({300.9, 99.99}, 2), (Size{600, 198}));
    // A desktop scaled by 1.5: a window 1001 x 900 pixels lists as 667.33 x 600 points, and its
    // capture is whole pixels within the window's own.
    EXPECT_EQ(ScrollFollow::captureSize({1001 / 1.5, 900 / 1.5}, 1.5), (Size{1000, 900}));
    EXPECT_TRUE(ScrollFollow::fits({1001 / 1.5, 900 / 1.5}, 1.5, 1000, 900));
    // Rounding down happens twice: 403 / 1.25 is 322.4 points, cut to 322, and 322 × 1.25 is
    // 402.5, cut to 402.
    EXPECT_EQ(ScrollFollow::captureSize({1001 / 1.25, 403 / 1.25}, 1.25), (Size{1000, 402}));
}

TEST(ScrollFollow, WhichItemsAShiftCarries)
{
    // A page scrolled up by 137 px in the pane x 100..400, y 50..350.
    const Shift up(100, 50, 300, 300, 0, -137);
    // Without a recorded region only the shift itself can carry an item, either where the content
    // is now or where it was before.
    const Region none;
    const Region pane{Rect(100, 0, 300, 400), std::nullopt, Size{500, 400}};
    struct Case
    {
        const char* name;
        Shift shift;
        Point at;
        Region region;
        bool moves;
    };
    // An item at y 380 moves with a shift of -137 because its content now lies at y 243, inside
    // the shift. One at y 20 is in neither place, so it needs a region recorded at the same
    // capture size that the shift spans well enough: 300 of 400 rows is enough, 200 of 400 is not.
    const Case cases[] = {
        {"inside the region", up, {200, 200}, none, true},
        {"where the content was, below the region", up, {200, 380}, none, true},
        {"beside the region", up, {50, 200}, none, false},
        {"in its region, centre outside the shift: spans 0.75 of it", up, {200, 20}, pane, true},
        {"region of another size does not apply",
         up,
         {200, 20},
         {pane.view, {}, {400, 400}},
         false},
        {"too little overlap across the axis",
         Shift(350, 50, 300, 300, 0, -137),
         {200, 200},
         {Rect(0, 0, 480, 400), std::nullopt, Size{500, 400}},
         false},
        {"short shift in a tall region, item outside it",
         Shift(100, 50, 300, 200, 0, -40),
         {200, 390},
         {Rect(100, 0, 300, 400), std::nullopt, Size{500, 400}},
         false},
        {"short shift in a tall region, item inside it",
         Shift(100, 50, 300, 200, 0, -40),
         {200, 240},
         {Rect(100, 0, 300, 400), std::nullopt, Size{500, 400}},
         true},
        {"sideways: spans along x",
         Shift(0, 100, 450, 200, -60, 0),
         {480, 150},
         Region{Rect(0, 80, 500, 240), std::nullopt, Size{500, 400}},
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollFollow::moves(c.shift, c.at, c.region, 500, 400), c.moves) << c.name;
}

TEST(ScrollFollow, TheRegionGrowsWithEveryShiftThatMovesTheItem)
{
    // The last two numbers bound the strip that the scroll uncovered, along the scroll axis:
    // content ending at 350 moved up by 137, so rows 213 to 350 are new.
    const Shift first(100, 50, 300, 300, 0, -137, 213, 350);
    const Region one = ScrollFollow::moved(first, {}, 500, 400);
    EXPECT_EQ(one, (Region{Rect(100, 50, 300, 300), Rect(100, 213, 300, 137), Size{500, 400}}));

    const Shift second(120, 20, 300, 300, 0, 30, 20, 50);
    const Region two = ScrollFollow::moved(second, one, 500, 400);
    // Both rectangles grow to the box around old and new: x runs from 100 to 420 and y from 20 to
    // 350. The clear part therefore also takes in rows that neither strip uncovered.
    EXPECT_EQ(two.view, Rect(100, 20, 320, 330));
    EXPECT_EQ(two.clear, Rect(100, 20, 320, 330));

    // A region recorded at another capture size starts over.
    const Region other = ScrollFollow::moved(second, one, 600, 400);
    EXPECT_EQ(other.view, Rect(120, 20, 300, 300));
    EXPECT_EQ(other.clear, Rect(120, 20, 300, 30));

    // For a sideways shift the strip is a range of columns, 340 to 400, over the full height of
    // the shift.
    const Shift sideways(0, 100, 400, 200, -60, 0, 340, 400);
    EXPECT_EQ(ScrollFollow::moved(sideways, {}, 500, 400).clear, Rect(340, 100, 60, 200));
}

TEST(ScrollFollow, FiltersLeaveOutMovedRegionsAndKeepToTheView)
{
    // One shift yields two rectangles, the place where the content is now and the place it came
    // from, 50 rows further down.
    const std::vector<Rect> moved = ScrollFollow::movedRegions({Shift(0, 100, 100, 100, 0, -50)});
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1], Rect(0, 150, 100, 100));
    // With no view and no moved regions there is nothing to restrict, so the returned filter is
    // empty and tests false.
    EXPECT_FALSE(ScrollFollow::checkFilter(std::nullopt, {}));
    const auto check = ScrollFollow::checkFilter(Rect(0, 0, 300, 300), moved);
    // The points fail in turn for lying in the new place only, in the old place only, and outside
    // the view. The last point is right of both moved rectangles and inside the view.
    EXPECT_FALSE(check({50, 120}));
    EXPECT_FALSE(check({50, 240}));
    EXPECT_FALSE(check({350, 50}));
    EXPECT_TRUE(check({150, 150}));
    EXPECT_FALSE(ScrollFollow::searchFilter(std::nullopt));
    // The right edge is exclusive: x 10 is already outside a view 10 wide.
    EXPECT_FALSE(ScrollFollow::searchFilter(Rect(0, 0, 10, 10))({10, 5}));
}

TEST(ScrollFollow, ContentCheckThresholds)
{
    using C = StickyContent::CheckResult;
    // changed, back, nearSame, seen
    EXPECT_TRUE(ScrollFollow::confirmed(C{0, 6, false, 10}));
    EXPECT_FALSE(ScrollFollow::confirmed(C{0, 5, false, 10}));
    EXPECT_FALSE(ScrollFollow::confirmed(C{0, 5, false, 5}));
    EXPECT_TRUE(ScrollFollow::confirmed(C{0, 0, true, 0}));

    // At least 12 samples must be seen, so even 11 of 11 fails, and 9 of 12 passes where 8 of 12
    // does not.
    EXPECT_TRUE(ScrollFollow::backInPlace(C{0, 9, false, 12}));
    EXPECT_FALSE(ScrollFollow::backInPlace(C{0, 11, false, 11}));
    EXPECT_FALSE(ScrollFollow::backInPlace(C{0, 8, false, 12}));

    // Each failing line breaks one condition: too few seen, too many back, nearly the same
    // picture, too few changed.
    EXPECT_TRUE(ScrollFollow::questions(C{3, 1, false, 6}));
    EXPECT_FALSE(ScrollFollow::questions(C{3, 1, false, 5}));
    EXPECT_FALSE(ScrollFollow::questions(C{3, 2, false, 6}));
    EXPECT_FALSE(ScrollFollow::questions(C{3, 1, true, 6}));
    EXPECT_FALSE(ScrollFollow::questions(C{2, 0, false, 6}));

    // Up to 2 of 10 samples may still match on a replaced page; 3 of 10 are too many.
    EXPECT_TRUE(ScrollFollow::pageReplaced(C{20, 2, false, 10}));
    EXPECT_FALSE(ScrollFollow::pageReplaced(C{20, 3, false, 10}));
}

TEST(ScrollFollow, AWholePageChangeNeedsQuietNoScrollAndMostOfTheFrame)
{
    const StickyContent::CheckResult gone{20, 1, false, 20};
    // The passing case; each check after it spoils a single condition, so a failure points at the
    // rule that broke.
    const ScrollFollow::Activity quiet{true, 0.8};
    EXPECT_TRUE(ScrollFollow::wholePage(frameWith(), quiet, gone));
    EXPECT_FALSE(ScrollFollow::wholePage(frameWith(), {false, 0.8}, gone));
    EXPECT_FALSE(ScrollFollow::wholePage(frameWith(), {true, 0.4}, gone));
    EXPECT_FALSE(ScrollFollow::wholePage(frameWith({Shift(0, 0, 10, 10, 0, 5)}), quiet, gone));
    ContentFrame first = frameWith();
    first.prevV.reset();
    EXPECT_FALSE(ScrollFollow::wholePage(first, quiet, gone));
}

TEST(ScrollFollow, ChangesMakeBurstsAndEndTheQuiet)
{
    ScrollFollow follow;
    EXPECT_TRUE(follow.capture(win, frameWith(), 0.01, 1.0).quiet); // too small to count
    EXPECT_FALSE(follow.lastChange(win));
    // Quiet is judged from the changes before this capture, so the first counted change still
    // reports quiet while recording itself as the last change.
    EXPECT_TRUE(follow.capture(win, frameWith(), 0.3, 1.0).quiet);
    EXPECT_EQ(follow.lastChange(win), 1.0);
    EXPECT_EQ(follow.burst(win), (ScrollFollow::Burst{1.0, 1.0}));
    EXPECT_FALSE(follow.capture(win, frameWith(), 0.3, 1.4).quiet);
    EXPECT_EQ(follow.burst(win), (ScrollFollow::Burst{1.0, 1.4}));
    // A scroll is a change but no part of a burst; settled frames change nothing.
    follow.capture(win, frameWith({Shift(0, 0, 100, 100, 0, 10)}), 0.3, 1.8);
    EXPECT_EQ(follow.lastChange(win), 1.8);
    EXPECT_EQ(follow.burst(win), (ScrollFollow::Burst{1.0, 1.4}));
    follow.capture(win, frameWith({}, true), 0.9, 2.0);
    EXPECT_EQ(follow.lastChange(win), 1.8);
    // A gap over half a second starts a new burst.
    EXPECT_TRUE(follow.capture(win, frameWith(), 0.3, 2.5).quiet);
    EXPECT_EQ(follow.burst(win), (ScrollFollow::Burst{2.5, 2.5}));

    // A size is returned only when it replaces a different one: the first call has nothing to
    // compare with and the second repeats the same size.
    EXPECT_FALSE(follow.resize(win, {500, 400}));
    EXPECT_FALSE(follow.resize(win, {500, 400}));
    EXPECT_EQ(follow.resize(win, {600, 400}), (Size{500, 400}));
    // Windows missing from the list are forgotten, their sizes included.
    follow.keepOnly({});
    EXPECT_FALSE(follow.lastSize(win));
}

TEST(ScrollFollow, PendingItemsAreReleasedInLongBurstsAndLostInStillness)
{
    struct Case
    {
        const char* name;
        std::vector<double> changes; // unsettled, unscrolled changes of the window
        double pending;
        double now;
        Pending expected;
    };
    const std::vector<double> animating{1.0, 1.3, 1.6, 1.9, 2.2}; // 1.2 s without a gap
    // Stillness runs from the last change, or from the pending time when no change is recorded. A
    // burst of 1.2 s releases an item but one of 0.9 s does not, and a long burst that ended at
    // 2.2 says nothing about an item pending since 3.0.
    const Case cases[] = {
        {"still for 1.5 s", {1.0}, 1.0, 2.5, Pending::lose},
        {"still for 1.4 s", {1.0}, 1.0, 2.4, Pending::wait},
        {"changing for 1.2 s", animating, 1.0, 2.3, Pending::release},
        {"changing for 0.9 s", {1.0, 1.3, 1.6, 1.9}, 1.0, 2.2, Pending::wait},
        {"changes went on, then stillness", {1.0, 1.3, 1.6, 1.9}, 1.0, 3.5, Pending::lose},
        {"the burst ended long before it turned pending",
         {1.0, 1.3, 1.6, 1.9, 2.2},
         3.0,
         3.4,
         Pending::wait},
        {"no changes recorded at all", {}, 1.0, 2.5, Pending::lose},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps one case's burst from running into the next.
        ScrollFollow follow;
        for (double t : c.changes)
            follow.capture(win, frameWith(), 0.3, t);
        EXPECT_EQ(follow.settle(win, c.pending, c.now), c.expected) << c.name;
    }
}

TEST(ScrollFollow, AWindowMovedLessThanAMomentAgoIsStillMoving)
{
    EXPECT_FALSE(ScrollFollow::stillMoving(std::nullopt, 0));
    // The limit is 0.6 s after the last move; a window that has never moved is not moving.
    EXPECT_TRUE(ScrollFollow::stillMoving(1.0, 1.59));
    EXPECT_FALSE(ScrollFollow::stillMoving(1.0, 1.6));
}
