/*
 * Pins the raw numbers 0 to 3 that stand for the bubble shapes, with neighbours on both sides
 * refused, and the aspect, box and corner radius of each shape.
 */
#include "Core/Recording/CamShape.h"

#include <gtest/gtest.h>

using namespace zevrin;

TEST(CamShape, RawValuesAndGeometry)
{
    EXPECT_EQ(allCamShapes,
              (std::array{CamShape::circle, CamShape::rounded, CamShape::wide, CamShape::tall}));
    for (int raw = 0; raw < 4; ++raw)
        EXPECT_EQ(rawValue(*camShapeFromRawValue(raw)), raw);
    EXPECT_EQ(camShapeFromRawValue(-1), std::nullopt);
    EXPECT_EQ(camShapeFromRawValue(4), std::nullopt);

    struct Case
    {
        CamShape shape;
        double aspect;
        Size box; // of s = 180
        double radius;
    };
    // The given side is the longer one: wide is 180 by 180 / (16/9) = 101.25, tall is 180 * 0.75 =
    // 135 by 180.
    const Case cases[] = {
        {CamShape::circle, 1, {180, 180}, 90},
        {CamShape::rounded, 1, {180, 180}, 32.4},
        {CamShape::wide, 1.7777777777777777, {180, 101.25}, 16},
        {CamShape::tall, 0.75, {135, 180}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.shape));
        EXPECT_EQ(aspect(c.shape), c.aspect);
        const Size b = box(c.shape, 180);
        EXPECT_DOUBLE_EQ(b.width, c.box.width);
        EXPECT_DOUBLE_EQ(b.height, c.box.height);
        EXPECT_DOUBLE_EQ(radius(c.shape, b.width, b.height), c.radius);
    }
}
