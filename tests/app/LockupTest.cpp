/*
 * Checks the layout and painting of a logo mark with the name beside it. Sizes are compared with
 * the same font metrics the name should use, so they hold for whichever font is installed.
 * Rendering in both looks then shows that only the name changes colour.
 */
#include "Foundation/Controls/Lockup.h"
#include "Foundation/Controls/LogoMark.h"

#include "ControlTestSupport.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;
using namespace zevrin::testing;

TEST(Lockup, SizeFromMarkAndName)
{
    Lockup lockup(20, 15);
    const QFontMetricsF metrics(systemFont(15, QFont::DemiBold));
    // The mark is wider than its height by 200 / 156, so a height of 20 gives 25.64.
    EXPECT_NEAR(lockup.markWidth(), 25.64, 0.01);
    EXPECT_NEAR(lockup.intrinsicSize().width(),
                20 * 200.0 / 156 + 8 + std::ceil(metrics.horizontalAdvance("Zevrin")), 1e-9);
    EXPECT_DOUBLE_EQ(lockup.intrinsicSize().height(), std::max(20.0, std::ceil(metrics.height())));
    EXPECT_EQ(lockup.name().text, "Zevrin");
    EXPECT_EQ(lockup.mark()->parentWidget(), &lockup);
    EXPECT_EQ(lockup.mark()->x(), 0);
}

TEST(Lockup, ATallNameCentresTheMark)
{
    Lockup lockup(10, 30);
    const double nameHeight = std::ceil(lockup.name().size().height());
    ASSERT_GT(nameHeight, 10);
    EXPECT_DOUBLE_EQ(lockup.intrinsicSize().height(), nameHeight);
    const QRect mark = lockup.mark()->geometry();
    // QRect::center() works on whole pixels and falls half a pixel short for an even height, hence
    // the 0.5.
    EXPECT_NEAR(mark.center().y() + 0.5, lockup.height() / 2.0, 1.0);
}

TEST(Lockup, NameFollowsTheAppearanceAndTheMarkDoesNot)
{
    Lockup lockup(40, 24);
    const QImage light = render(lockup, Look::light);
    const QImage dark = render(lockup, Look::dark);
    const auto count = [](const QImage& image, const QColor& color, int fromX) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = fromX; x < image.width(); ++x)
                n += near(image.pixelColor(x, y), color, 10);
        return n;
    };
    // Skips the mark and the gap of 8: a height of 40 gives 51.28, rounded up to 52, so counting
    // starts at 60.
    const int nameX = int(std::ceil(lockup.markWidth())) + 8;
    EXPECT_GT(count(light, resolved(Brand::ink, Look::light), nameX), 20);
    EXPECT_GT(count(dark, resolved(Brand::ink, Look::dark), nameX), 20);
    // The mark's pixels are the same in both.
    for (int y = 0; y < lockup.height(); ++y)
        for (int x = 0; x < nameX - 8; ++x)
            ASSERT_EQ(light.pixel(x, y), dark.pixel(x, y)) << x << "," << y;
}
