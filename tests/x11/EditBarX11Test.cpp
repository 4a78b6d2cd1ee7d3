// The edit bar and the shared colour panel on a real X display, with and without a compositor:
// the bar beside a selection above the overlay, its clicks with the real pointer, and the
// colour panel taking the keyboard above the drawing overlay and giving it back.

#include "DesktopServices.h"
#include "Foundation/Brand.h"
#include "Foundation/Panels/ColorPanel.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/EditBar.h"
#include "Overlay/EditBarView.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/WindowLevels.h"
#include "X11TestSupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using zevrin::EditBarView;
using zevrin::InkPoint;
using zevrin::InkStroke;
using zevrin::RGBA;
using zevrin::StrokeKind;
using zevrin::Tool;
using zevrin::KeyboardFocus::current;
using Manager = zevrin::OverlayManager;
using namespace zevrin::test;

namespace {

QWidget* colorPanelWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("ColorPanel"))
            return w;
    }
    return nullptr;
}

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class EditBarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zevrin::UserDefaults::standard().clear();
        manager = std::make_unique<Manager>(Manager::Creation::withPanels, desktop.services());
    }
    void TearDown() override
    {
        zevrin::ColorPanel::shared().hide();
        // The keyboard lent to the overlay is one loan for every overlay of the process: left
        // on loan, the next test's overlay would give it back to the window that had it before.
        manager->setDrawMode(false);
        manager.reset();
        zevrin::UserDefaults::standard().clear();
    }

    zevrin::test::DesktopServices desktop;
    std::unique_ptr<Manager> manager;
};

} // namespace

using EditBar = EditBarFixture;

TEST_F(EditBar, ShowsBesideASelectionAboveTheOverlayAndRecoloursItWithTheColourPanel)
{
    Manager& overlay = *manager;
    auto& entry = overlay.entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    fakeMotion({700, 500});
    overlay.setTool(Tool::select); // draw mode on
    ASSERT_TRUE(waitFor([&] { return current() == entry.panel->windowNumber(); }));

    auto stroke = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 6, StrokeKind::pen, false);
    stroke->setPoints({InkPoint({400, 300}, 0.5), InkPoint({700, 340}, 0.5)});
    entry.canvas->add(stroke);
    entry.canvas->select({stroke}, {});

    QWidget* bar = overlay.editBar()->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    ASSERT_TRUE(syncWithServer());
    const auto barId = static_cast<std::uint32_t>(bar->winId());
    EXPECT_GT(stackPosition(barId), stackPosition(entry.panel->windowNumber()));
    const QRect frame = bar->geometry();
    const zevrin::Rect box = entry.canvas->tools().select.selectionBox();
    EXPECT_NEAR(frame.top(), box.maxY() + 10, 1);
    EXPECT_NEAR(frame.center().x(), box.midX(), 1);

    // The blue swatch shows on the screen, and the real pointer's click on it recolours.
    const QPoint blueSwatch = frame.topLeft() + EditBarView::slotRect(4).center().toPoint();
    const QColor blue = zevrin::Brand::qColor(zevrin::Brand::penPalette[4].color);
    EXPECT_TRUE(waitFor([&] { return near(screenPixel(blueSwatch), blue, 4); }))
        << screenPixel(blueSwatch).name().toStdString();
    click(blueSwatch);
    ASSERT_TRUE(waitFor([&] { return stroke->color == zevrin::Brand::penPalette[4].color; }));
    EXPECT_EQ(current(), entry.panel->windowNumber()) << "the bar never takes the keyboard";

    // The wheel opens the colour panel beside the bar; it takes the keyboard above the overlay.
    const QPoint wheel =
        frame.topLeft() + EditBarView::slotRect(EditBarView::wheelSlot).center().toPoint();
    click(wheel);
    ASSERT_TRUE(waitFor([] { return zevrin::ColorPanel::shared().isShowing(); }));
    QWidget* panel = colorPanelWindow();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const QRect p = panel->geometry();
    EXPECT_TRUE(p.left() == frame.right() + 1 + 12 || p.right() + 1 == frame.left() - 12);
    EXPECT_EQ(zevrin::WindowLevels::shared().level(panel), 27);
    EXPECT_TRUE(waitFor([&] { return current() == static_cast<std::uint32_t>(panel->winId()); }));
    ASSERT_TRUE(syncWithServer());
    EXPECT_GT(stackPosition(static_cast<std::uint32_t>(panel->winId())), stackPosition(barId));

    // A pick in the panel recolours the selection at once.
    auto* chooser = panel->findChild<QColorDialog*>();
    ASSERT_NE(chooser, nullptr);
    chooser->setCurrentColor(QColor(0x40, 0xa0, 0x20));
    EXPECT_NEAR(stroke->color.g, 0xa0 / 255.0, 1e-3);
    EXPECT_EQ(stroke->color.a, 1);

    // Esc typed into the panel closes it; the keyboard goes back to the drawing overlay.
    fakeKey(0xff1b);
    ASSERT_TRUE(waitFor([] { return !zevrin::ColorPanel::shared().isShowing(); }));
    EXPECT_TRUE(waitFor([&] { return current() == entry.panel->windowNumber(); }));
    EXPECT_TRUE(overlay.drawMode());

    // Delete with the real pointer: one undo step, the bar goes.
    click(frame.topLeft() + EditBarView::slotRect(EditBarView::deleteSlot).center().toPoint());
    ASSERT_TRUE(waitFor([&] { return entry.canvas->strokes().empty(); }));
    EXPECT_FALSE(bar->isVisible());
}
