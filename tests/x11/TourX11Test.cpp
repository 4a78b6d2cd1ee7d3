// The first-run tour on a real X display: its card, ring and demonstration stack above the
// toolbar, its drawer and the overlay, and the card takes a real click.

#include "DesktopServices.h"
#include "Foundation/Controls/PillButton.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/WindowLevels.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/ToolbarController.h"
#include "Toolbar/ToolbarPanel.h"
#include "Toolbar/ToolbarView.h"
#include "Toolbar/Tour.h"
#include "Toolbar/TourBubbleView.h"
#include "X11TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace z = zevrin;
using namespace zevrin::test;

namespace {

class TourX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        z::UserDefaults::standard().clear();
        overlay = std::make_unique<z::OverlayManager>(z::OverlayManager::Creation::withPanels,
                                                      desktop.services());
        controller = std::make_unique<z::ToolbarController>(*overlay, [] {});
    }
    void TearDown() override
    {
        tour.reset();
        controller.reset();
        overlay.reset();
        z::UserDefaults::standard().clear();
    }

    static std::uint32_t id(QWidget* w) { return std::uint32_t(w->winId()); }

    DesktopServices desktop;
    std::unique_ptr<z::OverlayManager> overlay;
    std::unique_ptr<z::ToolbarController> controller;
    std::unique_ptr<z::Tour> tour;
};

} // namespace

TEST_F(TourX11, StacksAboveTheToolbarTheDrawerAndTheOverlay)
{
    auto& entry = overlay->entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
    controller->panel()->move(900, 100);
    tour = std::make_unique<z::Tour>(
        controller->view(), [] {}, desktop.services());
    tour->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tour->bubble()));
    ASSERT_TRUE(waitFor([&] { return tour->ring()->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tour->ring()));
    ASSERT_TRUE(syncWithServer());
    const long bar = stackPosition(id(controller->panel()));
    const long ink = stackPosition(entry.panel->windowNumber());
    EXPECT_GT(bar, ink);
    EXPECT_GT(stackPosition(id(tour->bubble())), bar);
    EXPECT_GT(stackPosition(id(tour->ring())), bar);

    // A real click on Next moves on; on the drawer step the drawer and the demonstration show,
    // the tour's windows above the drawer.
    for (int step = 1; step <= 4; ++step) {
        // The card has been placed for this step once the ring sits on the step's target.
        const int before = tour->index();
        ASSERT_TRUE(waitFor([&] {
            for (const QString& key : tour->steps()[std::size_t(before)].keys)
                if (auto r = controller->view().tourRect(key))
                    return tour->ring()->geometry() == r->adjusted(-5, -5, 5, 5);
            return false;
        })) << step;
        ASSERT_TRUE(syncWithServer());
        z::PillButton* next = tour->card().nextButton();
        click(next->mapToGlobal(next->rect().center()));
        ASSERT_TRUE(waitFor([&] { return tour->index() == before + 1; })) << step;
    }
    ASSERT_TRUE(waitFor([&] { return controller->view().drawer().isShowing(); }));
    ASSERT_TRUE(waitFor([&] { return tour->ghost()->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tour->ghost()));
    ASSERT_TRUE(syncWithServer());
    const long drawer = stackPosition(id(controller->view().drawer().panel()));
    EXPECT_GT(drawer, ink);
    for (QWidget* w : {tour->bubble(), tour->ring(), tour->ghost()})
        EXPECT_GT(stackPosition(id(w)), drawer);
    tour->close();
}

TEST_F(TourX11, TheCardShowsWholeAfterItsArrowChangesSides)
{
    // Without a compositor the card is cut to what it paints; when the arrow moves to the other
    // side, the strip it leaves is card again and must be painted, not left black.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
    controller->panel()->move(900, 300);
    tour = std::make_unique<z::Tour>(
        controller->view(), [] {}, desktop.services());
    tour->start();
    QWidget* bubble = tour->bubble();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bubble));
    for (const bool arrowOnLeft : {true, false, true}) {
        // The card goes to the side of the toolbar with more room.
        controller->panel()->move(arrowOnLeft ? 300 : 1500, 300);
        ASSERT_TRUE(waitFor([&] { return tour->card().arrowOnLeft == arrowOnLeft; }));
        ASSERT_TRUE(syncWithServer());
        // The side strip the arrow used to take, well below the arrow and the rounded corners.
        const int x = arrowOnLeft ? bubble->width() - 5 : 5;
        const QPoint strip = bubble->mapToGlobal(QPoint(x, bubble->height() - 30));
        const QPoint inside =
            bubble->mapToGlobal(QPoint(bubble->width() / 2, bubble->height() - 30));
        EXPECT_TRUE(waitFor([&] { return screenPixel(strip) == screenPixel(inside); }))
            << "arrow on the " << (arrowOnLeft ? "left" : "right") << ": "
            << screenPixel(strip).name().toStdString() << " beside "
            << screenPixel(inside).name().toStdString();
    }
    tour->close();
}
