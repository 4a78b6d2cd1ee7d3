/*
 * Drives a RoundButton with simulated mouse events and checks its action count, pressed state,
 * symbol and rendered colours. Colours are read from single pixels of a rendered image and
 * compared with the brand colour for the same look, within a tolerance.
 */
#include "Editor/RoundButton.h"

#include "ControlTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

// The disc's colour away from the symbol.
QColor roundDiscColour(RoundButton& button, Look look)
{
    // For the 32-point button this is (6, 16): ten points left of the centre, inside the disc but
    // clear of the symbol.
    return pixel(render(button, look), 6, button.height() / 2.0);
}

} // namespace

TEST(RoundButton, PressDragOutAndDisabledPress)
{
    for (Look look : {Look::light, Look::dark}) {
        int runs = 0;
        RoundButton button;
        button.resize(32, 32);
        button.action = [&] { ++runs; };
        EXPECT_TRUE(near(roundDiscColour(button, look), resolved(Brand::ink, look)));

        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(16, 16));
        EXPECT_TRUE(button.isPressed());
        EXPECT_TRUE(near(roundDiscColour(button, look), resolved(Brand::hover, look)));
        // Leaves the 32-point button with the mouse still down. Letting go out there must cancel
        // the press without running the action.
        QTest::mouseMove(&button, QPoint(50, 16));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 16));
        EXPECT_FALSE(button.isPressed());
        EXPECT_TRUE(near(roundDiscColour(button, look), resolved(Brand::ink, look)));
        EXPECT_EQ(runs, 0);

        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(16, 16));
        EXPECT_EQ(runs, 1);

        // A disabled button keeps its normal colour and ignores the press, so the count stays at
        // 1.
        button.enabled = false;
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(16, 16));
        EXPECT_FALSE(button.isPressed());
        EXPECT_TRUE(near(roundDiscColour(button, look), resolved(Brand::ink, look)));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(16, 16));
        EXPECT_EQ(runs, 1);
    }
}

TEST(RoundButton, FacesAndSymbols)
{
    RoundButton button;
    button.resize(32, 32);
    EXPECT_EQ(button.symbol(), "play.fill");
    // The play triangle sits 1.5 points right of the middle at 16; the other symbols are centred
    // exactly.
    EXPECT_EQ(button.symbolCentre(), QPointF(17.5, 16));
    button.playing = true;
    EXPECT_EQ(button.symbol(), "pause.fill");
    EXPECT_EQ(button.symbolCentre(), QPointF(16, 16));
    // The pause bars leave the centre column dark; the play triangle covers it in paper.
    const Look look = Look::light;
    EXPECT_TRUE(near(pixel(render(button, look), 16, 16), resolved(Brand::ink, look), 40));
    button.playing = false;
    EXPECT_TRUE(near(pixel(render(button, look), 17, 16), resolved(Brand::paper, look), 40));

    // A glyph of its own replaces the play and pause symbols and switches the disc to the lighter
    // colours checked below.
    button.glyph = QString("plus.magnifyingglass");
    EXPECT_EQ(button.symbol(), "plus.magnifyingglass");
    EXPECT_EQ(button.symbolCentre(), QPointF(16, 16));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_TRUE(near(roundDiscColour(button, look), resolved(Brand::edge, look)));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_TRUE(near(roundDiscColour(button, look), resolved(Brand::soft2, look)));

    // A symbol the system lacks leaves the plain disc.
    button.glyph = QString("no.such.symbol");
    const QImage image = render(button, look);
    int strayPixels = 0;
    // Scans the middle row from 4 to 27, where a symbol would show, and stays clear of the disc's
    // rim.
    for (int x = 4; x < 28; ++x)
        strayPixels += !near(pixel(image, x, 16), resolved(Brand::soft2, look));
    EXPECT_EQ(strayPixels, 0);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}
