/*
 * Exercises the pill button through the ways a user reaches it: its painted pixels, mouse events,
 * direct presses and the accessibility interface. The tests size the button from its size hint
 * before rendering or clicking, since the sampled points and the outside release depend on that
 * size. A counter captured by the action shows whether a press got through, and a disabled button
 * must leave it unchanged by whichever route the press comes.
 */
#include "Foundation/Controls/PillButton.h"

#include "ControlTestSupport.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;
using namespace zevrin::testing;

TEST(PillButton, SizeIsTheLabelWidthPlus36By34)
{
    // The empty title covers the smallest button: no text width, so 0 + 36 by 34.
    for (const char* title : {"OK", "Keep saving", ""}) {
        PillButton button(title, PillButton::Style::primary, {});
        const QFont font = systemFont(13, QFont::DemiBold);
        // The text width is fractional and is rounded up before the padding is added, so the label
        // is never cut by a part of a pixel.
        const double width = std::ceil(QFontMetricsF(font).horizontalAdvance(title)) + 36;
        EXPECT_EQ(button.sizeHint(), QSize(int(width), 34)) << title;
        EXPECT_EQ(button.label().text, QString(title));
        EXPECT_EQ(button.label().font, font);
    }
}

TEST(PillButton, LabelColourFollowsTheStyle)
{
    PillButton primary("OK", PillButton::Style::primary, {});
    PillButton secondary("Cancel", PillButton::Style::secondary, {});
    EXPECT_EQ(primary.label().color, Brand::paper.resolved(false));
    EXPECT_EQ(secondary.label().color, Brand::ink.resolved(false));
    // The appearance is switched on an existing button, so the label colour must be worked out
    // when asked for rather than kept from construction.
    BrandPaint::setAppearance(&primary, true);
    EXPECT_EQ(primary.label().color, Brand::paper.resolved(true));
}

TEST(PillButton, DrawsItsStyleAndHover)
{
    for (Look look : {Look::light, Look::dark}) {
        PillButton primary("OK", PillButton::Style::primary, {});
        primary.resize(primary.sizeHint());
        QImage image = render(primary, look);
        // Half of the height 34 is 17, and x = 8 lies inside the 36 points of padding, so the
        // sample meets the fill and not the lettering.
        EXPECT_TRUE(near(pixel(image, 8, 17), resolved(Brand::ink, look)));

        PillButton secondary("Cancel", PillButton::Style::secondary, {});
        secondary.resize(secondary.sizeHint());
        image = render(secondary, look);
        // The same point is sampled again after hovering, where paper must have given way to soft.
        EXPECT_TRUE(near(pixel(image, 8, 17), resolved(Brand::paper, look)));
        EXPECT_TRUE(
            near(pixel(image, secondary.width() / 2.0, 0.5), resolved(Brand::edge, look), 40));

        // The enter event is sent by hand, so the hover state does not depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&secondary, &enter);
        EXPECT_TRUE(secondary.isHovered());
        image = render(secondary, look);
        EXPECT_TRUE(near(pixel(image, 8, 17), resolved(Brand::soft, look)));
    }
}

TEST(PillButton, ActionRunsOnlyForAClickThatEndsInside)
{
    int runs = 0;
    PillButton button("OK", PillButton::Style::primary, [&] { ++runs; });
    button.resize(button.sizeHint());

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(runs, 1);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button.isPressed());
    // The release lands 5 points past the right edge: the press ends, but the count stays at 1.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(button.width() + 5, 10));
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(runs, 1);

    // A release without a press does nothing.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(runs, 1);

    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // A direct press has to respect the disabled state just as a mouse click does.
    button.press();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(button.isPressed());

    button.setEnabled(true);
    button.press();
    EXPECT_EQ(runs, 2);

    // Disabled in the middle of a press: the press is forgotten.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    button.setEnabled(false);
    EXPECT_FALSE(button.isPressed());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
}

TEST(PillButton, TitleAndAccessibleName)
{
    PillButton button("Save ~~now~~", PillButton::Style::secondary, {});
    // The tilde pairs are markup, and a screen reader must get the words without them.
    EXPECT_EQ(button.accessibleName(), "Save now");
    button.setTitle("Keep");
    EXPECT_EQ(button.title(), "Keep");
    EXPECT_EQ(button.accessibleName(), "Keep");
    EXPECT_FALSE(button.primary());
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

TEST(PillButton, IsAnAccessibleButton)
{
    int runs = 0;
    PillButton button("Quit ~~now~~", PillButton::Style::primary, [&] { ++runs; });
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Button);
    EXPECT_EQ(access->text(QAccessible::Name), "Quit now");
    // Assistive tools trigger the button through this action, which has to reach the same callback
    // as a click.
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(runs, 1);
    button.setEnabled(false);
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(runs, 1);
}
