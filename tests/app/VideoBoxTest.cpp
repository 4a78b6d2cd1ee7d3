#include "Editor/VideoBox.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::testing;

// The picture sits on a card of the soft colour whose corners are rounded with a 14-point
// radius: the very corner shows what lies behind the box.
TEST(VideoBox, IsARoundedCardOfTheSoftColour)
{
    for (Look look : {Look::light, Look::dark}) {
        VideoBox box;
        box.resize(300, 100);
        const QImage image = render(box, look);
        // The picture (no frame yet: dark) fills the middle; the card shows beside it.
        EXPECT_TRUE(near(pixel(image, 30, 50), resolved(Brand::soft, look)));
        EXPECT_TRUE(near(pixel(image, 150, 50), QColor(0x16, 0x16, 0x16)));
        EXPECT_LT(image.pixelColor(1, 1).alpha(), 60);
        EXPECT_LT(image.pixelColor(298, 98).alpha(), 60);
        EXPECT_TRUE(near(pixel(image, 16, 2), resolved(Brand::soft, look)));
    }
}
