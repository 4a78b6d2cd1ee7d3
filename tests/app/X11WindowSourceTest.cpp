// Converting the X server's device pixels into the points sticky ink and the overlay work in.

#include "StickyInk/X11WindowSource.h"

#include <gtest/gtest.h>

using namespace zevrin;

TEST(X11WindowSource, DevicePixelsBecomePointsOfTheScreenHoldingMostOfTheWindow)
{
    // A primary screen at 1.5 (2880 x 1620 pixels, 1920 x 1080 points) and a second one at 1
    // to its right, whose corner Qt keeps where the server has it.
    const std::vector<ScrollWatch::Screen> mixed{{Rect(0, 0, 1920, 1080), 1.5},
                                                 {Rect(2880, 0, 1280, 1024), 1}};
    struct Case
    {
        const char* name;
        Rect pixels;
        std::vector<ScrollWatch::Screen> screens;
        Rect points;
    };
    const Case cases[] = {
        {"scale 1",
         Rect(300, 200, 500, 400),
         {{Rect(0, 0, 1920, 1080), 1}},
         Rect(300, 200, 500, 400)},
        {"one screen at 1.5",
         Rect(300, 150, 900, 600),
         {{Rect(0, 0, 1920, 1080), 1.5}},
         Rect(200, 100, 600, 400)},
        {"on the primary of two scales", Rect(300, 150, 900, 600), mixed, Rect(200, 100, 600, 400)},
        {"on the second screen", Rect(3000, 100, 400, 300), mixed, Rect(3000, 100, 400, 300)},
        {"mostly on the primary", Rect(2400, 0, 600, 300), mixed, Rect(1600, 0, 400, 200)},
        {"no screen", Rect(30, 15, 90, 60), {}, Rect(30, 15, 90, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(X11WindowSource::toPoints(c.pixels, c.screens), c.points);
    }
}
