/*
 * Checks a two-state switch from its geometry and colours to its clicks and its accessibility
 * interface. A user's click and the accessibility press both flip the state and call onChange,
 * while setOn changes the state silently. The click test is one running sequence: each expected
 * state and report count builds on the steps before it.
 */
#include "Foundation/Controls/BrandSwitch.h"

#include "ControlTestSupport.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::testing;

TEST(BrandSwitch, Geometry)
{
    BrandSwitch control(true);
    EXPECT_EQ(control.size(), QSize(46, 26));
    EXPECT_EQ(control.sizeHint(), QSize(46, 26));
    // The knob keeps 4 points from the track's edge: 46 - 4 - 18 = 24 when on, 4 when off.
    EXPECT_EQ(BrandSwitch::knobRect(26, true), QRectF(24, 4, 18, 18));
    EXPECT_EQ(BrandSwitch::knobRect(26, false), QRectF(4, 4, 18, 18));
    // A taller view centres the track.
    EXPECT_EQ(BrandSwitch::trackRect(40), QRectF(0, 7, 46, 26));
    // The track starts at (40 - 26) / 2 = 7, and the inset of 4 puts the knob at 11.
    EXPECT_EQ(BrandSwitch::knobRect(40, true), QRectF(24, 11, 18, 18));
}

TEST(BrandSwitch, DrawsTrackAndKnobInTheAppearance)
{
    for (Look look : {Look::light, Look::dark}) {
        BrandSwitch on(true);
        QImage image = render(on, look);
        // The knob's centre is 24 + 9 = 33 when on and 4 + 9 = 13 when off. The on knob follows
        // the appearance, whereas the off knob is white in both.
        EXPECT_TRUE(near(pixel(image, 33, 13), resolved(Brand::paper, look))) << int(look);
        EXPECT_TRUE(near(pixel(image, 12, 13), resolved(Brand::ink, look))) << int(look);

        BrandSwitch off(false);
        image = render(off, look);
        EXPECT_TRUE(near(pixel(image, 13, 13), QColor(Qt::white))) << int(look);
        EXPECT_TRUE(near(pixel(image, 36, 13), resolved(Brand::switchOff, look))) << int(look);
    }
}

TEST(BrandSwitch, ClicksFlipAndReportButCodeDoesNot)
{
    BrandSwitch control(false);
    std::vector<bool> reported;
    control.onChange = [&](bool isOn) { reported.push_back(isOn); };

    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(control.isOn());
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(control.isOn());
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));

    // The release ends the click wherever it happens.
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(200, 90));
    EXPECT_TRUE(control.isOn());
    EXPECT_EQ(reported.size(), 3u);

    control.setOn(false);
    EXPECT_FALSE(control.isOn());
    EXPECT_EQ(reported.size(), 3u);

    control.setEnabled(false);
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(10, 10));
    // press() is called directly, without Qt's event delivery, so this shows that the switch
    // itself refuses it while disabled.
    control.press();
    EXPECT_FALSE(control.isOn());
    EXPECT_EQ(reported.size(), 3u);

    control.setEnabled(true);
    control.press(); // the accessibility press is a click
    EXPECT_TRUE(control.isOn());
    EXPECT_EQ(reported.size(), 4u);
}

TEST(BrandSwitch, IsAnAccessibleCheckBox)
{
    BrandSwitch control(true);
    int changes = 0;
    control.onChange = [&](bool) { ++changes; };
    // Qt owns the returned interface, so the test does not delete it.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&control);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::CheckBox);
    EXPECT_TRUE(access->state().checked);
    EXPECT_EQ(access->text(QAccessible::Value), "1");
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(control.isOn());
    // The same interface object shows the new state, so it is read from the control and not stored
    // when the interface is created.
    EXPECT_FALSE(access->state().checked);
    EXPECT_EQ(changes, 1);
}
