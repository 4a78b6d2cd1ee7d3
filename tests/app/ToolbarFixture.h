/*
 * Builds the objects a toolbar test needs in the order they depend on each other. SetUp makes the
 * store and the toast, the overlay manager gets them through services(), and the view or
 * controller is made on top of the overlay, which is created on demand. TearDown takes them apart
 * from the top down.
 */
#pragma once
// A toolbar over a headless overlay manager with its own settings store, toast, notification
// centre and manual clock, and helpers that send real Qt mouse events to its controls.

#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "Toolbar/ToolbarController.h"
#include "Toolbar/ToolbarView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace zevrin::test {

class ToolbarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store gets the system clock, so advancing the manual `clock` does not drive it. Its
        // file lies in the temporary folder and goes away with it.
        store = std::make_unique<UserDefaults>(folder.filePath("settings.json"), Clock::system());
        toast = std::make_unique<Toast>(clock);
    }
    void TearDown() override
    {
        // Users go before what they use: the controller and the view were given the overlay, and
        // the overlay was given the toast and the store.
        controller.reset();
        view.reset();
        overlay.reset();
        toast.reset();
    }

    UserDefaults& settings() { return *store; }
    // Dereferences the store and the toast, so it is valid only between SetUp and TearDown.
    AppServices services()
    {
        return AppServices{
            *store, *toast, notifications, clock, ScreenGrabber::shared(), WindowLevels::shared()};
    }

    // Replaces any earlier manager, so call it before makeView or makeController, which build on
    // the current one. The environment reports the manual time, a pointer at the origin and no
    // displays.
    OverlayManager& makeOverlay()
    {
        overlay = std::make_unique<OverlayManager>(
            OverlayManager::Creation::headless, services(),
            OverlayEnvironment{[this] { return clock.now(); }, [] { return QPointF(); },
                               [] { return std::vector<OverlayDisplay>{}; }});
        return *overlay;
    }

    // A view without a window (nothing is resized but the view).
    ToolbarView& makeView()
    {
        if (!overlay)
            makeOverlay();
        view = std::make_unique<ToolbarView>(*overlay, [this] { ++exits; });
        view->relayout();
        return *view;
    }

    ToolbarController& makeController()
    {
        if (!overlay)
            makeOverlay();
        controller = std::make_unique<ToolbarController>(*overlay, [this] { ++exits; });
        return *controller;
    }

    static void mouse(QWidget* widget, QEvent::Type type, QPointF local,
                      Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF global = widget->mapToGlobal(local);
        // As in real Qt events, a move names no button but carries the held one in `buttons`, so
        // it reads as a drag, and a release leaves none held.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, local, local, global,
                          type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    static void click(QWidget* widget)
    {
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        mouse(widget, QEvent::MouseButtonPress, centre);
        mouse(widget, QEvent::MouseButtonRelease, centre);
    }

    // Declared before the store, so the folder outlives the file kept in it.
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> store;
    ManualClock clock;
    NotificationCenter notifications;
    std::unique_ptr<Toast> toast;
    std::unique_ptr<OverlayManager> overlay;
    std::unique_ptr<ToolbarView> view;
    std::unique_ptr<ToolbarController> controller;
    // Counts the exit callbacks of both the view and the controller.
    int exits = 0;
};

} // namespace zevrin::test
