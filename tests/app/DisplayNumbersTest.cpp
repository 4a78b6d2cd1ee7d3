/*
 * Checks how a monitor gets its number, and that a screen without X11 gets none.
 */
#include "Platform/X11/DisplayNumbers.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace zevrin;

TEST(DisplayNumbers, MonitorNumberIsItsLowestOutputElseItsNameAtom)
{
    using DisplayNumbers::numberForMonitor;
    EXPECT_EQ(numberForMonitor({0x42}, 300), 0x42u);
    EXPECT_EQ(numberForMonitor({0x50, 0x43, 0x47}, 300), 0x43u); // mirrored outputs
    // Without outputs the name atom is used with the top bit set: 300 is 0x12C, giving 0x8000012C.
    EXPECT_EQ(numberForMonitor({}, 300), 0x8000012Cu);
    EXPECT_NE(numberForMonitor({}, 0x42), numberForMonitor({0x42}, 7));
}

TEST(DisplayNumbers, ScreensOffX11HaveNone)
{
    EXPECT_EQ(displayID(QGuiApplication::primaryScreen()), std::nullopt);
    EXPECT_EQ(displayID(nullptr), std::nullopt);
}
