/*
 * Checks where a camera bubble lands in a picture of a given size. A look that is not custom takes
 * its place from the camera track at the asked time, scaled from the recorded area to the picture;
 * a custom look uses its own fractions and needs no track. customized() turns the first kind into
 * the second without moving the bubble, so the tests compare its result through rect as well. The
 * rest covers clamping and the JSON form.
 */
#include "Core/Recording/CameraLook.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zevrin;

namespace {

// Scaling leaves rounding errors, hence the tolerance. The assertion leaves this helper before an
// empty value could be dereferenced.
void expectBubble(const std::optional<CameraLook::Bubble>& actual, CameraLook::Bubble expected)
{
    ASSERT_TRUE(actual.has_value());
    EXPECT_NEAR(actual->x, expected.x, 1e-9);
    EXPECT_NEAR(actual->y, expected.y, 1e-9);
    EXPECT_NEAR(actual->w, expected.w, 1e-9);
    EXPECT_NEAR(actual->h, expected.h, 1e-9);
    EXPECT_NEAR(actual->radius, expected.radius, 1e-9);
}

// Area 1000 x 600 with a 200-point circle whose top-left corner is at (700, 350).
CameraTrack circleTrack()
{
    return CameraTrack{{1000, 600}, {{0, 700, 350, 200, 200, CamShape::circle}}};
}

} // namespace

TEST(CameraLook, DefaultsAndNormalized)
{
    const CameraLook look;
    EXPECT_TRUE(look.show);
    EXPECT_FALSE(look.custom);
    EXPECT_EQ(look.x, 0.86);
    EXPECT_EQ(look.y, 0.8);
    EXPECT_EQ(look.size, 0.28);
    EXPECT_EQ(look.shape, CamShape::circle);

    // Values out of range are pulled to the nearest limit: 0 to 1 for the place, 0.1 to 0.7 for
    // the size. The shape is left alone.
    CameraLook odd;
    odd.x = -0.2;
    odd.y = 1.5;
    odd.size = 0.9;
    odd.shape = CamShape::tall;
    const CameraLook n = odd.normalized();
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 1);
    EXPECT_EQ(n.size, 0.7);
    EXPECT_EQ(n.shape, CamShape::tall);
    odd.size = 0.01;
    EXPECT_EQ(odd.normalized().size, 0.1);

    // move sets an absolute place, clamped to 0 to 1, and makes the look custom.
    CameraLook moved;
    moved.move(1.2, -3);
    EXPECT_TRUE(moved.custom);
    EXPECT_EQ(moved.x, 1);
    EXPECT_EQ(moved.y, 0);
}

TEST(CameraLook, HiddenOrTracklessLooksDrawNothing)
{
    CameraLook hidden;
    hidden.show = false;
    EXPECT_EQ(hidden.rect(0, circleTrack(), 1920, 1080), std::nullopt);
    // Hiding wins over custom, even though a custom look could be placed without the track.
    hidden.custom = true;
    EXPECT_EQ(hidden.rect(0, circleTrack(), 1920, 1080), std::nullopt);

    const CameraLook following;
    EXPECT_EQ(following.rect(0, std::nullopt, 1920, 1080), std::nullopt);
    EXPECT_EQ(following.rect(0, CameraTrack{{1000, 600}, {}}, 1920, 1080), std::nullopt);
    CameraTrack flat = circleTrack();
    // unit() still answers 1 for an area without width, yet rect has to draw nothing.
    flat.area.w = 0;
    EXPECT_EQ(following.rect(0, flat, 1920, 1080), std::nullopt);
}

TEST(CameraLook, CustomBubble)
{
    // Size is a fraction of the shorter side and x, y give the centre: 0.28 * 1080 = 302.4, and
    // 0.86 * 1920 - 151.2 = 1500.
    CameraLook look;
    look.custom = true;
    // The default place: side 302.4, left 1500, top 712.8, radius 151.2.
    expectBubble(look.rect(0, std::nullopt, 1920, 1080), {1500, 712.8, 302.4, 302.4, 151.2});

    // At x = 1 the bubble is pushed in: its right edge 2 % of the shorter side from the edge.
    look.move(1, 0.5);
    const auto atEdge = look.rect(0, std::nullopt, 1920, 1080);
    ASSERT_TRUE(atEdge.has_value());
    EXPECT_NEAR(atEdge->x + atEdge->w, 1920 - 0.02 * 1080, 1e-9);

    look.shape = CamShape::wide;
    look.move(0.5, 0.5);
    look.size = 0.5;
    // The side is 0.5 * 1000 = 500 and the height 500 * 9 / 16 = 281.25, so the top is 500 -
    // 140.625 = 359.375. The corner grows with the side, from 16 at 180.
    expectBubble(look.rect(0, std::nullopt, 1000, 1000),
                 {250, 359.375, 500, 281.25, 500.0 * 16 / 180});
}

TEST(CameraLook, FollowingTheTrack)
{
    const CameraLook following;
    const CameraTrack track = circleTrack();
    // 2000 / 1000 = 2, so the circle at (700, 350) with side 200 lands at (1400, 700) with side
    // 400.
    EXPECT_EQ(CameraLook::unit(track, 2000, 1200), 2);
    expectBubble(following.rect(0, track, 2000, 1200), {1400, 700, 400, 400, 200});

    // Wider than the picture: the picture's width, left edge 0; the same for the height.
    const CameraTrack huge{{1000, 600}, {{0, 100, 100, 1500, 900, CamShape::wide}}};
    expectBubble(following.rect(0, huge, 1000, 600), {0, 0, 1000, 600, 16});

    // A tall shape keeps the live 16-point corner, scaled.
    const CameraTrack tall{{1000, 600}, {{0, 0, 0, 90, 120, CamShape::tall}}};
    EXPECT_DOUBLE_EQ(following.rect(0, tall, 2000, 1200)->radius, 32);

    EXPECT_EQ(CameraLook::unit(CameraTrack{{0, 600}, {}}, 2000, 1200), 1);
    // The answer is the width's ratio, 2000 / 1000, not 1200 / 1.
    EXPECT_EQ(CameraLook::unit(CameraTrack{{1000, 0}, {}}, 2000, 1200), 2); // height counts as 1
}

TEST(CameraLook, CustomizedKeepsTheBubbleInPlace)
{
    const CameraTrack track = circleTrack();
    // The drawn bubble's centre is (1600, 900), so x = 1600 / 2000 and y = 900 / 1200; size is 400
    // / 1200.
    const CameraLook custom = CameraLook().customized(0, track, 2000, 1200);
    EXPECT_TRUE(custom.custom);
    EXPECT_DOUBLE_EQ(custom.x, 0.8);
    EXPECT_DOUBLE_EQ(custom.y, 0.75);
    EXPECT_DOUBLE_EQ(custom.size, 1.0 / 3);
    EXPECT_EQ(custom.shape, CamShape::circle);
    expectBubble(custom.rect(0, track, 2000, 1200), {1400, 700, 400, 400, 200});

    // Already custom: unchanged. No place to copy: only made custom.
    EXPECT_EQ(custom.customized(0, track, 10, 10), custom);
    CameraLook expected;
    expected.custom = true;
    EXPECT_EQ(CameraLook().customized(0, std::nullopt, 2000, 1200), expected);
    // A hidden look has no drawn bubble to copy, so its default place stays even though a track is
    // given.
    CameraLook hidden;
    hidden.show = false;
    CameraLook hiddenCustom = hidden;
    hiddenCustom.custom = true;
    EXPECT_EQ(hidden.customized(0, track, 2000, 1200), hiddenCustom);
}

TEST(CameraLook, JsonRoundTripAndRejections)
{
    CameraLook look;
    look.show = false;
    look.custom = true;
    look.x = 0.125;
    look.size = 1.0 / 3;
    look.shape = CamShape::tall;
    const auto text = look.encoded();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(
        *text,
        R"({"show":false,"custom":true,"x":0.125,"y":0.8,"size":0.3333333333333333,"shape":3})");
    EXPECT_EQ(CameraLook::decode(*text), look);

    // In order: no shape, an unknown shape, a number for a boolean, null for a number, and a
    // quoted number.
    const char* bad[] = {
        R"({"show":true,"custom":false,"x":0.5,"y":0.5,"size":0.3})",
        R"({"show":true,"custom":false,"x":0.5,"y":0.5,"size":0.3,"shape":7})",
        R"({"show":1,"custom":false,"x":0.5,"y":0.5,"size":0.3,"shape":0})",
        R"({"show":true,"custom":false,"x":null,"y":0.5,"size":0.3,"shape":0})",
        R"({"show":true,"custom":false,"x":0.5,"y":"0.5","size":0.3,"shape":0})",
    };
    for (const char* t : bad)
        EXPECT_EQ(CameraLook::decode(t), std::nullopt) << t;

    look.size = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(look.encoded(), std::nullopt);
}
