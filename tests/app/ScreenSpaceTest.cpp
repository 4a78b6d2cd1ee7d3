#include "Platform/Graphics/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// A 1920 x 1080 primary screen with a 1280 x 1024 screen to its left whose top is 200 pixels
// higher: Qt's origin is the left screen's corner, so the primary starts at (1280, 200).
ScreenSpace twoScreens()
{
    return ScreenSpace({QRectF(1280, 200, 1920, 1080), QRectF(0, 0, 1280, 1024)});
}

} // namespace

TEST(ScreenSpace, PointsOnTwoScreens)
{
    const ScreenSpace space = twoScreens();
    struct Case
    {
        QPointF qt;
        Point bottomLeft;
    };
    const Case cases[] = {
        {{1280, 1280}, {0, 0}},     // the primary's bottom-left corner is the origin
        {{1280, 200}, {0, 1080}},   // its top-left corner
        {{3200, 1280}, {1920, 0}},  // its bottom-right corner
        {{0, 0}, {-1280, 1280}},    // the left screen's top-left corner
        {{640, 1024}, {-640, 256}}, // the middle of the left screen's bottom edge
        {{100.5, 10.25}, {-1179.5, 1269.75}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(space.fromQt(c.qt), c.bottomLeft);
        EXPECT_EQ(space.toQt(c.bottomLeft), c.qt);
        EXPECT_EQ(space.toQt(space.fromQt(c.qt)), c.qt);
    }
}

TEST(ScreenSpace, RectsOnTwoScreens)
{
    const ScreenSpace space = twoScreens();
    // A rectangle's origin moves from its top-left corner to its bottom-left corner.
    EXPECT_EQ(space.fromQt(QRectF(1380, 300, 200, 100)), Rect(100, 880, 200, 100));
    EXPECT_EQ(space.toQt(Rect(100, 880, 200, 100)), QRectF(1380, 300, 200, 100));
    // Standardised on the way in either direction.
    EXPECT_EQ(space.toQt(Rect(300, 980, -200, -100)), QRectF(1380, 300, 200, 100));
    EXPECT_EQ(space.fromQt(QRectF(1580, 400, -200, -100)), Rect(100, 880, 200, 100));
    EXPECT_TRUE(space.toQt(Rect::null()).isNull());

    const auto frames = space.frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], Rect(0, 0, 1920, 1080));
    EXPECT_EQ(frames[1], Rect(-1280, 256, 1280, 1024));
    for (const auto& f : frames)
        EXPECT_EQ(space.fromQt(space.toQt(f)), f);
}

TEST(ScreenSpace, FindsTheScreenUnderAPoint)
{
    const ScreenSpace space = twoScreens();
    EXPECT_EQ(space.screenAt({0, 0}), 0u);
    EXPECT_EQ(space.screenAt({-1, 300}), 1u);
    EXPECT_EQ(space.screenAt({1920, 10}), std::nullopt); // far edge belongs to no one
    EXPECT_EQ(space.screenAt({-10, 100}), std::nullopt); // below the left screen
}

TEST(ScreenSpace, NoScreensLeavesXAndMirrorsAroundZero)
{
    const ScreenSpace space({});
    EXPECT_EQ(space.fromQt(QPointF(5, 7)), (Point{5, -7}));
    EXPECT_TRUE(space.frames().empty());
}

TEST(ScreenSpace, CurrentUsesThePrimaryScreen)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRect g = primary->geometry();
    EXPECT_EQ(ScreenSpace::frame(primary), Rect(0, 0, g.width(), g.height()));
    EXPECT_EQ(ScreenSpace::current().fromQt(QPointF(g.topLeft())),
              (Point{0, static_cast<double>(g.height())}));
}
