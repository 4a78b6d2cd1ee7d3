// Converting the X server's device pixels into the points sticky ink and the overlay work in.

#include "StickyInk/X11WindowSource.h"

#include <gtest/gtest.h>

using namespace zevrin;

TEST(X11WindowSource, DevicePixelsBecomePointsOfTheScreenHoldingMostOfTheWindow)
{
    const std::vector<ScrollWatch::Screen> plain{{Rect(0, 0, 1920, 1080), 1}};
    const std::vector<ScrollWatch::Screen> scaled{{Rect(0, 0, 1920, 1080), 1.5}};
    // A primary screen at 1.5 (2880 x 1620 pixels, 1920 x 1080 points) and a second one at 1
    // to its right, whose corner Qt keeps where the server has it.
    const std::vector<ScrollWatch::Screen> mixed{scaled[0], {Rect(2880, 0, 1280, 1024), 1}};
    const auto points = [](Rect pixels, const std::vector<ScrollWatch::Screen>& screens) {
        return X11WindowSource::toPoints(pixels, screens);
    };

    EXPECT_EQ(points(Rect(300, 200, 500, 400), plain), Rect(300, 200, 500, 400));
    EXPECT_EQ(points(Rect(300, 150, 900, 600), scaled), Rect(200, 100, 600, 400));
    // Two scales: the primary's windows as with one, the second's at its own ratio and corner,
    // and a window across both by the screen holding most of it.
    EXPECT_EQ(points(Rect(300, 150, 900, 600), mixed), Rect(200, 100, 600, 400));
    EXPECT_EQ(points(Rect(3000, 100, 400, 300), mixed), Rect(3000, 100, 400, 300));
    EXPECT_EQ(points(Rect(2400, 0, 600, 300), mixed), Rect(1600, 0, 400, 200));
    EXPECT_EQ(points(Rect(30, 15, 90, 60), {}), Rect(30, 15, 90, 60));
}
