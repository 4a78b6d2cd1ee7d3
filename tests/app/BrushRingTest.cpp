#include "Overlay/BrushRing.h"

#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QImage>
#include <QPainter>
#include <QWindow>
#include <gtest/gtest.h>

using zevrin::BrushRing;
using zevrin::RGBA;
using Shape = BrushRing::Shape;
using Look = BrushRing::Look;

namespace {

// The ring lives for the whole run; every test leaves it hidden and without a native window.
struct RingCleanup
{
    ~RingCleanup()
    {
        BrushRing::shared().hide();
        if (QWindow* window = BrushRing::shared().panel()->windowHandle())
            window->destroy();
    }
};

} // namespace

TEST(BrushRing, FrameIsTheDiameterPlusAMarginRoundedToWholePoints)
{
    EXPECT_EQ(BrushRing::frameFor({100.5, 200.5}, 6.2), QRect(94, 194, 13, 13));
    EXPECT_EQ(BrushRing::frameFor({10, 10}, 8), QRect(3, 3, 14, 14));
    // A corner half a point off rounds up on the screen (away from zero in bottom-left
    // points): with a 1080-point-high screen the pointer at y 500 is 580 from the bottom, the
    // corner 573.5 rounds to 574, which is 493 from the top.
    const zevrin::ScreenSpace space({QRectF(0, 0, 1920, 1080)});
    EXPECT_EQ(BrushRing::frameFor({500, 500}, 7, space), QRect(494, 493, 13, 13));
}

TEST(BrushRing, DotAndCornerRadii)
{
    EXPECT_DOUBLE_EQ(BrushRing::dotRadius(6), 1.5);
    EXPECT_DOUBLE_EQ(BrushRing::dotRadius(12), 2);
    EXPECT_DOUBLE_EQ(BrushRing::dotRadius(30), 2.5);
    EXPECT_DOUBLE_EQ(BrushRing::cornerRadius(20), 4.4);
    EXPECT_DOUBLE_EQ(BrushRing::cornerRadius(50), 8);
}

TEST(BrushRing, RedrawsOnlyWhenTheLookChanges)
{
    RingCleanup cleanup;
    BrushRing& ring = BrushRing::shared();
    const Look pen{Shape::round, 12, RGBA(1, 0, 0, 1)};
    const int before = ring.redrawRequests();
    ring.show({100, 100}, pen, nullptr);
    EXPECT_TRUE(ring.isShowing());
    EXPECT_EQ(ring.redrawRequests(), before + 1);
    EXPECT_EQ(ring.panel()->geometry(), BrushRing::frameFor({100, 100}, 12));

    // Same look at a new point: the window moves, the ring is not repainted.
    ring.show({300, 150}, pen, nullptr);
    EXPECT_EQ(ring.redrawRequests(), before + 1);
    EXPECT_EQ(ring.panel()->geometry(), BrushRing::frameFor({300, 150}, 12));

    // Another dot colour is another look.
    ring.show({300, 150}, Look{Shape::round, 12, RGBA(0, 0, 1, 1)}, nullptr);
    EXPECT_EQ(ring.redrawRequests(), before + 2);
    ring.show({300, 150}, Look{Shape::round, 12, std::nullopt}, nullptr);
    EXPECT_EQ(ring.redrawRequests(), before + 3);

    ring.hide();
    EXPECT_FALSE(ring.isShowing());
    EXPECT_FALSE(ring.panel()->isVisible());
}

TEST(BrushRing, FloatsAtTheLevelOfTheWindowItIsShownAbove)
{
    RingCleanup cleanup;
    BrushRing& ring = BrushRing::shared();
    EXPECT_EQ(zevrin::RecordedWindows::windowIdentifier(ring.panel()),
              zevrin::RecordedWindows::identifier);
    QWidget bar;
    zevrin::WindowLevels::shared().setLevel(&bar, 26);
    ring.show({50, 50}, Look{Shape::round, 10, std::nullopt}, &bar);
    EXPECT_EQ(zevrin::WindowLevels::shared().level(ring.panel()), 26);
    ring.show({60, 50}, Look{Shape::round, 10, std::nullopt}, nullptr);
    EXPECT_EQ(zevrin::WindowLevels::shared().level(ring.panel()), zevrin::WindowLevels::status);
}

TEST(BrushRing, DrawsAWhiteOutlineWithADarkEdgeAndTheDot)
{
    struct Case
    {
        Shape shape;
        std::optional<RGBA> dot;
    };
    for (const Case& c :
         {Case{Shape::round, RGBA(0, 0.5, 0, 1)}, Case{Shape::roundedSquare, std::nullopt}}) {
        QImage image(46, 46, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            BrushRing::drawLook(p, QRectF(0, 0, 46, 46), Look{c.shape, 40, c.dot});
        }
        // The outline runs through (3, 23): white on its centre line.
        const QColor edge = image.pixelColor(3, 23);
        EXPECT_GT(edge.alpha(), 200);
        EXPECT_GT(edge.red(), 200);
        // The dot, or nothing, in the middle.
        const QColor centre = image.pixelColor(23, 23);
        if (c.dot)
            EXPECT_EQ(centre, QColor(0, 128, 0));
        else
            EXPECT_EQ(centre.alpha(), 0);
        // A rounded square reaches into the corners further than a circle.
        const int cornerAlpha = image.pixelColor(6, 6).alpha();
        if (c.shape == Shape::roundedSquare)
            EXPECT_GT(cornerAlpha, 0);
        else
            EXPECT_EQ(cornerAlpha, 0);
    }
}
