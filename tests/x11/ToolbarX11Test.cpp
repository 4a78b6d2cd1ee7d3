// The toolbar on a real X display with a window manager: above the overlay and its ink, taking
// clicks without taking the keyboard from the program the user works in, and pinning by a
// real drag into the drawer. Also writes pictures of the toolbar and the drawer in both
// appearances under the build folder (gallery/toolbar/) for a reviewer to look at.

#include "DesktopServices.h"
#include "Foundation/Controls/BrandControls.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/WindowLevels.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/DrawerView.h"
#include "Toolbar/ToolButton.h"
#include "Toolbar/ToolbarController.h"
#include "Toolbar/ToolbarPanel.h"
#include "Toolbar/ToolbarView.h"
#include "X11TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace z = zevrin;
using namespace zevrin::test;

namespace {

class ToolbarPanelX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        z::UserDefaults::standard().clear();
        overlay = std::make_unique<z::OverlayManager>(z::OverlayManager::Creation::withPanels,
                                                      desktop.services());
        controller = std::make_unique<z::ToolbarController>(*overlay, [] {});
        z::BrandPaint::setAppearance(controller->panel(), false);
        z::BrandPaint::setAppearance(controller->view().drawer().panel(), false);
    }
    void TearDown() override
    {
        controller.reset();
        overlay.reset();
        z::UserDefaults::standard().clear();
    }

    z::ToolbarView& bar() { return controller->view(); }
    QPoint centreOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }
    std::uint32_t toolbarWindow() { return std::uint32_t(controller->panel()->winId()); }

    DesktopServices desktop;
    std::unique_ptr<z::OverlayManager> overlay;
    std::unique_ptr<z::ToolbarController> controller;
};

QString galleryFolder()
{
    const QString folder =
        QDir(QCoreApplication::applicationDirPath()).filePath("../gallery/toolbar");
    QDir().mkpath(folder);
    return folder;
}

bool save(QWidget* widget, bool dark, const QString& name)
{
    z::BrandPaint::setAppearance(widget, dark);
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.save(QDir(galleryFolder()).filePath(name));
}

} // namespace

TEST_F(ToolbarPanelX11, ShowsAboveTheOverlayAndItsInk)
{
    auto& entry = overlay->entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
    controller->panel()->move(300, 100);
    // Ink right under the toolbar.
    overlay->setColor(z::RGBA(1, 0, 0, 1));
    overlay->setSize(30);
    overlay->setTool(z::Tool::pen);
    dragThrough({{250, 200}, {330, 205}, {420, 210}, {500, 215}});
    ASSERT_TRUE(waitFor([&] { return entry.canvas->strokes().size() == 1; }));
    overlay->setDrawMode(false);
    ASSERT_TRUE(syncWithServer());

    EXPECT_GT(stackPosition(toolbarWindow()), stackPosition(entry.panel->windowNumber()));
    EXPECT_EQ(z::WindowLevels::shared().level(controller->panel()), z::ToolbarPanel::level);
    // Where the stroke passes beneath the toolbar's background the toolbar shows.
    const QPoint onBar(300 + 46, 205);
    const QColor paper = z::Brand::paper.resolved(false);
    EXPECT_TRUE(waitFor([&] {
        const QColor c = screenPixel(onBar);
        return std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green()) +
                   std::abs(c.blue() - paper.blue()) <=
               30;
    })) << screenPixel(onBar).name().toStdString();
    // Beside the toolbar the ink shows.
    EXPECT_TRUE(waitFor([&] {
        const QColor c = screenPixel({260, 200});
        return c.red() > 200 && c.green() < 60;
    })) << screenPixel({260, 200}).name().toStdString();
}

TEST_F(ToolbarPanelX11, ClicksKeepTheKeyboardWithTheClient)
{
    ForeignWindow editor(QRect(700, 300, 300, 200), qRgb(200, 200, 200));
    editor.map();
    ASSERT_TRUE(waitFor([&] { return stackPosition(editor.id()) >= 0; }));
    editor.focus();
    ASSERT_TRUE(waitFor([&] { return z::KeyboardFocus::current() == editor.id(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
    controller->panel()->move(100, 100);
    ASSERT_TRUE(syncWithServer());

    // A command that does not draw: the click acts and the editor keeps the keyboard.
    bar().pin("hide", std::nullopt);
    click(centreOf(bar().item("hide")));
    ASSERT_TRUE(waitFor([&] { return overlay->inkHidden(); }));
    ASSERT_TRUE(syncWithServer());
    EXPECT_EQ(z::KeyboardFocus::current(), editor.id());

    // The pen turns draw mode on. The toolbar never holds the keyboard; the overlay borrows it
    // while drawing and gives it back to the editor when drawing ends.
    click(centreOf(bar().item("pen")));
    ASSERT_TRUE(waitFor([&] { return overlay->drawMode(); }));
    EXPECT_EQ(overlay->tool(), z::Tool::pen);
    EXPECT_TRUE(bar().item("pen")->isSelected());
    ASSERT_TRUE(syncWithServer());
    EXPECT_NE(z::KeyboardFocus::current(), toolbarWindow());
    EXPECT_FALSE(controller->panel()->isActiveWindow());

    click(centreOf(bar().drawButton()));
    ASSERT_TRUE(waitFor([&] { return !overlay->drawMode(); }));
    EXPECT_TRUE(waitFor([&] { return z::KeyboardFocus::current() == editor.id(); }))
        << "focus on " << z::KeyboardFocus::current();
}

TEST_F(ToolbarPanelX11, DraggingAnItemIntoTheDrawerUnpinsIt)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
    controller->panel()->move(900, 100);
    ASSERT_TRUE(syncWithServer());
    click(centreOf(bar().drawerButton()));
    ASSERT_TRUE(waitFor([&] { return bar().drawer().isShowing(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar().drawer().panel()));
    // The drawer opens to the left of a vertical toolbar.
    EXPECT_LT(bar().drawer().panel()->geometry().right(), controller->panel()->x());

    const QPoint from = centreOf(bar().item("ellipse"));
    const QPoint to = bar().drawer().panel()->geometry().center();
    std::vector<QPoint> path{from, from + QPoint(-3, 0), from + QPoint(-10, 2)};
    for (int i = 1; i <= 8; ++i)
        path.push_back(from + (to - from) * i / 8);
    dragThrough(path);
    ASSERT_TRUE(waitFor([&] { return !bar().pinned().contains("ellipse"); }));
    EXPECT_EQ(bar().item("ellipse")->parentWidget(), &bar().drawer().view());
    EXPECT_FALSE(bar().ghost());
    // The toolbar shrank by nothing (the second lane's slot went empty) or by a row, and it
    // kept its top edge.
    EXPECT_EQ(controller->panel()->y(), 100);
    EXPECT_EQ(overlay->tool(), z::Tool::pen) << "a drag never presses the button";

    // And back onto the toolbar, before "pen": pinned again with the drawer's note.
    const QPoint back = centreOf(bar().item("ellipse"));
    const QPoint onPen = centreOf(bar().item("pen"));
    std::vector<QPoint> path2{back, back + QPoint(10, 0)};
    for (int i = 1; i <= 8; ++i)
        path2.push_back(back + (onPen - back) * i / 8);
    dragThrough(path2);
    ASSERT_TRUE(waitFor([&] { return bar().pinned().contains("ellipse"); }));
    EXPECT_EQ(bar().pinned().front(), "ellipse");
    EXPECT_TRUE(bar().drawer().view().note().has_value());
}

TEST_F(ToolbarPanelX11, Pictures)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
    z::ToolbarView& view = bar();
    overlay->setTool(z::Tool::highlighter);
    overlay->setSize(12);
    for (bool dark : {false, true}) {
        const QString look = dark ? "dark" : "light";
        view.setHorizontal(false);
        EXPECT_TRUE(save(&view, dark, "toolbar-vertical-" + look + ".png"));
        view.setHorizontal(true);
        EXPECT_TRUE(save(&view, dark, "toolbar-horizontal-" + look + ".png"));
        view.setCollapsed(true);
        EXPECT_TRUE(save(&view, dark, "toolbar-horizontal-collapsed-" + look + ".png"));
        view.setCollapsed(false);
        view.setHorizontal(false);
        view.openDrawer();
        ASSERT_TRUE(view.drawer().isShowing());
        EXPECT_TRUE(save(&view.drawer().view(), dark, "drawer-" + look + ".png"));
        view.drawer().showPinnedNote();
        EXPECT_TRUE(save(&view.drawer().view(), dark, "drawer-note-" + look + ".png"));
        view.drawer().hide();
    }
    overlay->setDrawMode(false);
}
