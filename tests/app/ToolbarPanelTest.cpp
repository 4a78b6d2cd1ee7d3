/*
 * Checks the toolbar's window: where it first appears, how its place is stored and restored,
 * whether captures show it, and how hiding and rotating affect it. Settings are read while the
 * controller is being made, so a test that needs stored values writes them before makeController.
 * Positions are compared in the program's own coordinates, where y grows upwards and maxY is the
 * top edge, while moves are given in Qt's, where y grows downwards.
 */
#include "Toolbar/ToolbarPanel.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/ToolbarPlacement.h"

#include "ToolbarFixture.h"

#include <QGuiApplication>
#include <QScreen>

namespace z = zevrin;

namespace {

class ToolbarPanel : public z::test::ToolbarFixture
{
protected:
    // Read from the live window on each call, so a value taken before a move or a rotation is out
    // of date after it.
    z::Rect frame()
    {
        return z::ScreenSpace::current().fromQt(QRectF(controller->panel()->geometry()));
    }
    z::Rect visible() { return z::ScreenSpace::visibleFrame(QGuiApplication::primaryScreen()); }
};

} // namespace

TEST_F(ToolbarPanel, FirstPlaceAndStoredTopLeft)
{
    makeController();
    const z::Rect v = visible();
    // Top edge at the visible frame's middle + 260, 20 points inside its right edge.
    EXPECT_EQ(frame().minX(), v.maxX() - 112);
    // The 112 above is the toolbar's width of 92 plus the margin of 20. The rounding is needed
    // because a window sits on whole pixels, while the middle of an odd height ends in .5.
    EXPECT_EQ(frame().maxY(), std::round(v.midY() + 260));
    EXPECT_EQ(z::WindowLevels::shared().level(controller->panel()), 26);
    EXPECT_TRUE(controller->isVisible());
    // The attribute covers showing the window and the flag covers later clicks; together they
    // leave the keyboard focus with the program being drawn over.
    EXPECT_TRUE(controller->panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(controller->panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // Left out of captures by default.
    EXPECT_EQ(z::RecordedWindows::sharingType(controller->panel()), z::SharingType::none);
    // The drawer is a window of its own, so its sharing type has to be set separately.
    EXPECT_EQ(z::RecordedWindows::sharingType(controller->view().drawer().panel()),
              z::SharingType::none);

    // Every move stores the top-left corner.
    controller->panel()->move(40, 60);
    // Lets pending move events arrive before the stored value is read.
    QCoreApplication::processEvents();
    const auto stored = settings().array("toolbarTopLeft");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)[0].get<double>(), frame().minX());
    EXPECT_EQ((*stored)[1].get<double>(), frame().maxY());
}

TEST_F(ToolbarPanel, RestoresAndKeepsOnScreen)
{
    const z::Rect v = visible();
    settings().setArray("toolbarTopLeft", nlohmann::json::array({v.minX() + 30, v.maxY() - 50}));
    settings().setArray("toolbarOrigin", nlohmann::json::array({1, 2}));
    settings().setBool("hideToolbarInRecordings", false);
    settings().setBool("toolbarVisible", false);
    makeController();
    // The "toolbarOrigin" value is gone once the controller exists, and the place comes from
    // "toolbarTopLeft": the left edge is at 30, not at 1.
    EXPECT_FALSE(settings().object("toolbarOrigin"));
    EXPECT_EQ(frame().minX(), v.minX() + 30);
    EXPECT_EQ(frame().maxY(), v.maxY() - 50);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(z::RecordedWindows::sharingType(controller->panel()), z::SharingType::readOnly);

    // A place on a screen that is gone: back to the main screen's top right.
    controller->panel()->move(5000, 5000);
    QCoreApplication::processEvents();
    // Showing the toolbar is the step that brings it back on screen; the move alone left it far
    // outside.
    controller->setVisible(true);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(frame().maxX(), v.maxX() - 20);
    EXPECT_EQ(frame().maxY(), v.maxY() - 40);
    EXPECT_EQ(settings().boolean("toolbarVisible"), true);
}

TEST_F(ToolbarPanel, StoredPositionsThatAreNotTwoNumbers)
{
    settings().setArray("toolbarTopLeft", nlohmann::json::array({10, 20, 30}));
    makeController();
    const z::Rect v = visible();
    // Three numbers are refused as a whole. The first two are not used, and the toolbar opens at
    // its first-launch place.
    EXPECT_EQ(frame().minX(), v.maxX() - 112);
}

TEST_F(ToolbarPanel, VisibilityIsAnnounced)
{
    makeController();
    int posted = 0;
    QObject context;
    notifications.observe(z::ToolbarController::visibilityChanged, &context,
                          [&](const z::Notification& n) {
                              ++posted;
                              EXPECT_EQ(n.object, controller.get());
                          });
    controller->setVisible(false);
    EXPECT_EQ(settings().boolean("toolbarVisible"), false);
    // Observing began after makeController, so this one notice comes from hiding the toolbar.
    EXPECT_EQ(posted, 1);
}

TEST_F(ToolbarPanel, RotatingSnapsToTheScreen)
{
    makeController();
    controller->view().setHorizontal(true);
    const z::Rect v = visible();
    EXPECT_EQ(frame().size, (z::Size{718, 92}));
    // Half a pixel is allowed because the window cannot sit between pixels: a visible width of 801
    // would need a left edge at 41.5.
    EXPECT_NEAR(frame().midX(), v.midX(), 0.5);
    EXPECT_EQ(frame().minY(), v.minY() + 16);
    controller->view().setHorizontal(false);
    EXPECT_EQ(frame().maxX(), v.maxX() - 20);
}
