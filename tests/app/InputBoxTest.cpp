/*
 * Renders the input box in the light and dark looks and samples three pixels: the fill in the
 * middle, the outline on the top edge and the see-through corner.
 */
#include "Foundation/Controls/InputBox.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::testing;

TEST(InputBox, SoftFillWithAnEdgeOutline)
{
    for (Look look : {Look::light, Look::dark}) {
        InputBox box;
        box.resize(200, 40);
        const QImage image = render(box, look);
        EXPECT_TRUE(near(pixel(image, 100, 20), resolved(Brand::soft, look)));
        EXPECT_TRUE(near(pixel(image, 100, 0.5), resolved(Brand::edge, look), 40));
        EXPECT_EQ(pixel(image, 0, 0).alpha(), 0) << "rounded corner";
    }
}
