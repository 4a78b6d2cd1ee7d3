// The tip and the toast on a real X display: the tip lets clicks through to the window beneath
// it, the toast takes its click without taking the focus from the active window.

#include "Foundation/Panels/HoverTip.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/X11.h"
#include "X11TestSupport.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <functional>

using namespace zevrin;
using namespace zevrin::test;

namespace {

class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

TEST(HoverTip, LetsClicksThroughToTheWindowBeneath)
{
    PressCounter beneath;
    FloatingWindow::make(&beneath, 25);
    beneath.setGeometry(200, 200, 600, 400);
    beneath.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beneath));

    QWidget toolbar;
    toolbar.setGeometry(300, 500, 400, 50);
    // The toolbar owns the button, so it is freed with the toolbar at the end of the test.
    auto* button = new QWidget(&toolbar);
    button->setGeometry(10, 5, 40, 40);
    toolbar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar));

    ManualClock clock;
    HoverTip tip(clock);
    tip.hoverBegan(button, "Line (L) – hold Shift to snap");
    // The tip runs on the manual clock, so this step stands in for 0.6 seconds of hovering without
    // a real wait.
    clock.advance(0.6);
    ASSERT_TRUE(tip.isShowing());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip.panel()));
    // The click goes to the tip's centre, so the tip has to lie wholly over the window beneath;
    // otherwise a click that passed through could miss the counter.
    ASSERT_TRUE(QRect(200, 200, 600, 400).contains(tip.panel()->geometry()));

    click(tip.panel()->geometry().center());
    // The press comes back through the X server as an event, so the count is waited for.
    EXPECT_TRUE(waitFor([&] { return beneath.presses == 1; }));
}

TEST(Toast, TakesAClickWithoutTakingTheFocus)
{
    QWidget active;
    active.setGeometry(100, 100, 300, 200);
    active.show();
    active.activateWindow();
    // The focus checks below compare against this window, so it has to be active before the toast
    // shows.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));

    ManualClock clock;
    Toast toast(clock);
    int clicks = 0;
    toast.show("Moved to the Trash", QString("Click to put it back."), "trash", 8, nullptr, 0,
               [&] { ++clicks; });
    clock.advance(0.2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toast.panel()));
    // The server handles the toast's mapping before the focus is compared; an earlier look could
    // pass too soon.
    ASSERT_TRUE(syncWithServer());
    EXPECT_EQ(QGuiApplication::focusWindow(), active.windowHandle());

    click(toast.panel()->geometry().center());
    EXPECT_TRUE(waitFor([&] { return clicks == 1; }));
    // Checked again once the click has arrived, since a click is what could move the focus.
    EXPECT_EQ(QGuiApplication::focusWindow(), active.windowHandle());
}
