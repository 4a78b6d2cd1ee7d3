/*
 * Sends synthetic mouse events to a swatch and paints it offscreen, to check when its action runs
 * and how it looks plain, selected and custom. The click test goes through one helper that presses
 * inside and lets go at a chosen point. The look test reuses two swatches for both appearances, so
 * it sets the selected state again before each picture.
 */
#include "Toolbar/ColorSwatch.h"

#include "ControlTestSupport.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

// The press is fixed at (12, 11), inside a 25 by 22 swatch, so only the release point varies
// between calls.
void release(QWidget* w, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 11), QPointF(12, 11), QPointF(12, 11),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

} // namespace

TEST(ColorSwatch, ReleaseInsideRunsTheAction)
{
    int runs = 0;
    ColorSwatch swatch(Brand::penPalette[0].color, "Red (1)", [&] { ++runs; });
    swatch.resize(25, 22);
    // x = 30 lies beyond the width of 25, so letting go there cancels the click.
    release(&swatch, {30, 11});
    EXPECT_EQ(runs, 0);
    release(&swatch, {12, 11});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(swatch.hint(), "Red (1)");
}

TEST(ColorSwatch, Looks)
{
    const RGBA blue = Brand::penPalette[4].color;
    ColorSwatch plain(blue, "Blue (5)", [] {});
    plain.resize(25, 22);
    ColorSwatch custom(RGBA::hex(0x123456, 1), "Pick any colour", [] {});
    custom.setCustom(true);
    custom.resize(25, 22);
    for (Look look : {Look::light, Look::dark}) {
        plain.setSelected(false);
        QImage image = render(plain, look);
        EXPECT_TRUE(near(pixel(image, 12, 11), Brand::qColor(blue)));
        // No ring until selected.
        EXPECT_EQ(pixel(image, 12.5, 0.5).alpha(), 0);
        plain.setSelected(true);
        image = render(plain, look);
        // This reads the same pixel as the transparent check above, since 12.5 and 0.5 are cut to
        // 12 and 0. The tolerance of 40 leaves room for the ring's antialiased edge.
        EXPECT_TRUE(near(pixel(image, 12, 0), resolved(Brand::ink, look), 40));

        custom.setSelected(false);
        image = render(custom, look);
        // A colour wheel: the right and left halves differ in hue.
        EXPECT_NE(pixel(image, 17, 11), pixel(image, 7, 11));
        custom.setSelected(true);
        image = render(custom, look);
        // Once selected, the custom swatch shows its own colour at the centre in place of the
        // wheel.
        EXPECT_TRUE(near(pixel(image, 12, 11), QColor(0x12, 0x34, 0x56), 6));
    }
}
