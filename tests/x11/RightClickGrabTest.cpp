/*
 * Sends synthetic right clicks to the X server and checks whether they end up in the window under
 * the pointer or in the grab. The fixture's callbacks decide by a fixed rectangle whether a click
 * is kept, and log the drag and release points; the tests compare these logs with the presses the
 * catcher counted. The decision needs the main thread's event loop, so the tests wait with qWait
 * or waitFor, except where one blocks the thread on purpose.
 */
#include "Input/RightClickGrab.h"
#include "Platform/X11/X11.h"
#include "TapSync.h"
#include "X11TestSupport.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <thread>

namespace zevrin {
namespace {

// The program under the pointer, counting the right presses it gets.
class ClickCatcher : public QWidget
{
public:
    ClickCatcher()
    {
        setGeometry(300, 300, 300, 200);
        setWindowTitle(QStringLiteral("click catcher"));
    }
    int rightPresses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::RightButton)
            ++rightPresses;
    }
};

class RightClickGrabFixture : public ::testing::Test
{
protected:
    RightClickGrabFixture()
        : grab({[this](QPoint point) {
                    ++decisions;
                    return onInk.contains(point);
                },
                [this](QPoint point) { drags.push_back(point); },
                [this](QPoint point) { releases.push_back(point); }},
               TapThread::shared())
    {
        catcher.show();
        test::waitFor(
            [this] { return catcher.isVisible() && catcher.windowHandle()->isExposed(); });
        QTest::qWait(100);
    }

    // Button 3 is the right button; `type` chooses press or release. The flush is needed because
    // xcb only queues the request, and the server would not see the click until something else
    // sent it.
    void rightButton(std::uint8_t type)
    {
        xcb_test_fake_input(X11::connection(), type, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(X11::connection());
    }

    // Covers 380 to 419 on both axes, inside the area the catcher asks for, so a click let through
    // at (400, 400) has a window to land in.
    QRect onInk{380, 380, 40, 40};
    int decisions = 0;
    std::vector<QPoint> drags;
    std::vector<QPoint> releases;
    ClickCatcher catcher;
    // Declared last, so that the records its callbacks write to, and the catcher, are built before
    // it and destroyed after it.
    RightClickGrab grab;
};

} // namespace
} // namespace zevrin

using RightClickGrab = zevrin::RightClickGrabFixture;
using zevrin::test::fakeMotion;
using zevrin::test::syncWithTaps;
using zevrin::test::waitFor;

TEST_F(RightClickGrab, AClickBesideTheInkReachesTheProgramBeneath)
{
    ASSERT_TRUE(grab.isInstalled());
    fakeMotion(catcher.geometry().topLeft() + QPoint(20, 20));
    QTest::qWait(30);
    rightButton(XCB_BUTTON_PRESS);
    rightButton(XCB_BUTTON_RELEASE);
    ASSERT_TRUE(waitFor([&] { return catcher.rightPresses == 1; }));
    // The grab did ask about this click; it was passed on because the point lies outside `onInk`,
    // not because it went unnoticed.
    EXPECT_EQ(decisions, 1);
    EXPECT_TRUE(releases.empty());
}

TEST_F(RightClickGrab, AClickOnInkIsKeptAndItsDragGoesToTheOverlay)
{
    fakeMotion(QPoint(400, 400));
    QTest::qWait(30);
    rightButton(XCB_BUTTON_PRESS);
    // The press must be decided before the pointer moves, so that the motions below belong to a
    // drag already kept.
    ASSERT_TRUE(waitFor([&] { return decisions == 1; }));
    QTest::qWait(30);
    // Already outside `onInk`, which ends at 419: a kept drag is followed wherever it goes, and no
    // new decision is made for it.
    fakeMotion(QPoint(420, 410));
    QTest::qWait(30);
    fakeMotion(QPoint(450, 430));
    QTest::qWait(30);
    rightButton(XCB_BUTTON_RELEASE);
    ASSERT_TRUE(waitFor([&] { return releases.size() == 1; }));
    EXPECT_EQ(releases[0], QPoint(450, 430));
    ASSERT_FALSE(drags.empty());
    // Only the last point is fixed; how many motions are reported on the way is left open.
    EXPECT_EQ(drags.back(), QPoint(450, 430));
    ASSERT_TRUE(syncWithTaps(zevrin::TapThread::shared()));
    // Zero is also the starting value, so it is read only after the sync with the tap thread.
    EXPECT_EQ(catcher.rightPresses, 0);
}

TEST_F(RightClickGrab, ABusyMainThreadLetsTheClickPassAndNeverDecidesLater)
{
    // On ink, so a decision made in time would have kept this click from the catcher.
    fakeMotion(QPoint(400, 400));
    QTest::qWait(30);
    rightButton(XCB_BUTTON_PRESS);
    // Blocked well past the decision time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    rightButton(XCB_BUTTON_RELEASE);
    ASSERT_TRUE(waitFor([&] { return catcher.rightPresses == 1; }));
    ASSERT_TRUE(syncWithTaps(zevrin::TapThread::shared()));
    // The waits above ran the event loop again, so a decision still queued from the press would
    // have been counted by now.
    EXPECT_EQ(decisions, 0);
}
