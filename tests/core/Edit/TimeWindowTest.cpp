/*
 * Exercises the visible slice of a video timeline: its zoom limits, its scrolling, how it follows
 * the play head, and the conversion between times and positions. Most tests start from a
 * 100-second video zoomed 4 times, which makes the window 25 seconds long and its last possible
 * start 75. Zoom has to be set before scrolling, because a window showing the whole video has no
 * room to move. Inputs that are not numbers are expected to leave the window usable.
 */
#include "Core/Edit/TimeWindow.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zevrin;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(TimeWindow, ZoomLimitsFollowTheDuration)
{
    struct Case
    {
        double duration;
        double maxZoom;
        double shortest;
    };
    // The largest zoom is the duration held between 1 and 64, and the shortest window is the
    // duration divided by it: 200 / 64 = 3.125.
    for (const Case& c : {Case{10, 10, 1}, Case{200, 64, 3.125}, Case{0.5, 1, 0.5}, Case{64, 64, 1},
                          Case{0, 1, 0}}) {
        TimeWindow w(c.duration);
        EXPECT_EQ(w.videoMaxZoom(), c.maxZoom) << c.duration;
        w.setZoom(1000, 0);
        EXPECT_EQ(w.length, c.shortest) << c.duration;
    }
    const TimeWindow w(NaN);
    EXPECT_EQ(w.duration, 0);
    EXPECT_TRUE(w.isWhole());
    EXPECT_EQ(w.zoom(), 1);
}

TEST(TimeWindow, ZoomKeepsTheAnchorInPlace)
{
    struct Case
    {
        double z;
        double around;
        double start;
        double length;
    };
    // From the whole 100-second video.
    for (const Case& c : {Case{0.5, 30, 0, 100}, Case{NaN, 30, 0, 100}, Case{4, 40, 30, 25},
                          Case{4, 0, 0, 25}, Case{4, 100, 75, 25}, Case{2, 50, 25, 50}}) {
        TimeWindow w(100);
        w.setZoom(c.z, c.around);
        EXPECT_EQ(w.start, c.start) << c.z << " " << c.around;
        EXPECT_EQ(w.length, c.length) << c.z << " " << c.around;
    }
    // An anchor outside the window keeps its relative place.
    TimeWindow w(100);
    w.setZoom(4, 40);
    // The window is 30 to 55 here, so 80 lies (80 - 30) / 25 = 2 window lengths from its start.
    w.setZoom(2, 80);
    EXPECT_EQ(w.length, 50);
    EXPECT_EQ(w.start, 0); // 80 - 2 x 50, clamped
    EXPECT_EQ(w.zoom(), 2);
    EXPECT_EQ(w.end(), 50);

    // With no duration there is no length to divide by, so zooming has to leave the window
    // unchanged.
    TimeWindow empty(0);
    empty.setZoom(4, 0);
    EXPECT_EQ(empty, TimeWindow(0));
}

TEST(TimeWindow, ScrollStopsAtTheEnds)
{
    TimeWindow w(100);
    w.setZoom(4, 0);
    w.scrollBy(-10);
    EXPECT_EQ(w.start, 0);
    w.scrollBy(500);
    EXPECT_EQ(w.start, 75);
    w.scrollTo(20);
    EXPECT_EQ(w.start, 20);
    w.scrollTo(-1);
    EXPECT_EQ(w.start, 0);
    w.scrollBy(NaN);
    w.scrollTo(NaN);
    EXPECT_EQ(w.start, 0);
}

TEST(TimeWindow, FollowKeepsThePlayHeadInView)
{
    struct Case
    {
        double t;
        double start;
    };
    // Window 20 … 45 of a 100-second video.
    for (const Case& c :
         {Case{30, 20}, Case{50, 47.5}, Case{10, 0}, Case{25, 20}, Case{99, 75}, Case{45, 20}}) {
        TimeWindow w(100);
        w.setZoom(4, 0);
        w.scrollTo(20);
        w.follow(c.t);
        EXPECT_EQ(w.start, c.start) << c.t;
    }
    TimeWindow w(100);
    w.setZoom(4, 0);
    w.scrollTo(50);
    // Going backwards leaves the play head nine tenths of the way in: 40 - 22.5 = 17.5.
    w.follow(40);
    EXPECT_EQ(w.start, 17.5);

    TimeWindow whole(100);
    whole.follow(150);
    EXPECT_EQ(whole.start, 0);
}

TEST(TimeWindow, PositionsInsideTheShownSlice)
{
    TimeWindow w(100);
    w.setZoom(4, 0);
    w.scrollTo(20);
    EXPECT_EQ(w.x(20, 10, 500), 10);
    EXPECT_EQ(w.x(45, 10, 500), 510);
    // Times outside the window are not pulled to its edge: 5 gives 10 + (5 - 20) / 25 x 500 =
    // -290. They are held to the video itself, so -50 lands where 0 does.
    EXPECT_LT(w.x(5, 10, 500), 10);
    EXPECT_EQ(w.x(-50, 10, 500), w.x(0, 10, 500));
    EXPECT_EQ(w.rawTime(-90, 10, 500), 15);
    EXPECT_EQ(w.rawTime(260, 10, 500), 32.5);
    // A zero width cannot be divided by, so the window start is returned.
    EXPECT_EQ(w.rawTime(260, 10, 0), 20);
    EXPECT_EQ(w.time(-1000, 10, 500), 0);
    EXPECT_EQ(w.time(3000, 10, 500), 100);
    EXPECT_EQ(TimeWindow(0).x(3, 10, 500), 10);
}
