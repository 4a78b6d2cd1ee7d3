/*
 * Checks that a badge takes its size from one side length and paints a symbol in the paper colour
 * on a disc in the ink colour, in both looks.
 */
#include "Foundation/Controls/IconBadge.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::testing;

TEST(IconBadge, SizeAndSymbolSize)
{
    IconBadge badge("film", 40);
    EXPECT_EQ(badge.size(), QSize(40, 40));
    // Two fifths of the side: 40 × 0.4 = 16.
    EXPECT_DOUBLE_EQ(badge.symbolSize(), 16);
    badge.setSymbol("checkmark");
    EXPECT_EQ(badge.symbol(), "checkmark");
}

TEST(IconBadge, DrawsTheSymbolOnAnInkDisc)
{
    for (Look look : {Look::light, Look::dark}) {
        IconBadge known("checkmark", 40);
        const QImage image = render(known, look);
        // This point is 14 from the centre, inside the radius of 20 but left of the symbol's area;
        // (1, 1) is about 27 away, outside the disc.
        EXPECT_TRUE(near(pixel(image, 6, 20), resolved(Brand::ink, look)));
        EXPECT_EQ(pixel(image, 1, 1).alpha(), 0) << "outside the disc";
        int symbolPixels = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x)
                symbolPixels += near(image.pixelColor(x, y), resolved(Brand::paper, look), 60);
        EXPECT_GT(symbolPixels, 10) << "the symbol is drawn in paper";

        // A name without a symbol draws the disc alone.
        IconBadge unknown("no.such.symbol", 40);
        const QImage disc = render(unknown, look);
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x)
                ASSERT_TRUE(near(disc.pixelColor(x, y), resolved(Brand::ink, look)))
                    << x << "," << y;
    }
}
