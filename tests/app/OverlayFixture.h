#pragma once
// An overlay manager over fake displays, a manual clock, a fake pointer and its own services
// (settings store, toast, notification centre), with helpers that send real Qt mouse and tablet
// events to its canvases.

#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/BrushRing.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zevrin::test {

class OverlayFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<UserDefaults>(settingsFolder.filePath("settings.json"),
                                               Clock::system());
        toast = std::make_unique<Toast>(clock);
        displays = {{1, QRect(0, 0, 800, 600), nullptr}};
    }
    void TearDown() override
    {
        overlay.reset();
        toast.reset();
        // The ring lives for the whole run; its native window goes, so that later tests in
        // this process see only the windows they made.
        BrushRing::shared().hide();
        if (QWindow* window = BrushRing::shared().panel()->windowHandle())
            window->destroy();
    }

    UserDefaults& settings() { return *store; }
    AppServices services()
    {
        return AppServices{*store,
                           *toast,
                           notificationCenter,
                           clock,
                           ScreenGrabber::shared(),
                           WindowLevels::shared()};
    }

    // Time reads the manual clock, which the canvases' timers run on too.
    OverlayEnvironment environment()
    {
        return OverlayEnvironment{[this] { return clock.now(); }, [this] { return pointer; },
                                  [this] { return displays; }};
    }

    // Moves the clock to `time`, running the timers that fall due on the way.
    void advanceTo(double time) { clock.advance(time - clock.now()); }

    OverlayManager& makeOverlay()
    {
        overlay = std::make_unique<OverlayManager>(OverlayManager::Creation::withPanels, services(),
                                                   environment());
        return *overlay;
    }

    InkCanvasView& canvas(std::uint32_t number = 1)
    {
        return *overlay->entries().at(number).canvas;
    }

    // Counts "Zevrin.overlayChanged" posted by the manager from now on.
    void countNotifications()
    {
        notifications = 0;
        observer = std::make_unique<QObject>();
        notificationCenter.observe(
            OverlayManager::overlayChanged, observer.get(),
            [this](const Notification&) { ++notifications; }, overlay.get());
    }

    void send(InkCanvasView& view, QEvent::Type type, QPointF at, Qt::MouseButton button,
              Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(&view, &event);
    }

    // A left-button drag through the points, `stepSeconds` apart on the fake clock.
    void drag(InkCanvasView& view, const std::vector<QPointF>& points, double stepSeconds = 0.01,
              Qt::KeyboardModifiers modifiers = {})
    {
        send(view, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton,
             modifiers);
        for (std::size_t i = 1; i < points.size(); ++i) {
            clock.advance(stepSeconds);
            send(view, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton, modifiers);
        }
        clock.advance(stepSeconds);
        send(view, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton,
             modifiers);
    }

    // A key press with the text it types (empty for keys that type nothing); whether the
    // receiver took it.
    bool key(QWidget& receiver, int keyCode, Qt::KeyboardModifiers modifiers = {},
             const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, keyCode, modifiers, text);
        QApplication::sendEvent(&receiver, &event);
        return event.isAccepted();
    }

    void tablet(InkCanvasView& view, QEvent::Type type, QPointF at, double pressure,
                Qt::MouseButtons buttons)
    {
        // Never destroyed: a device must not outlive the application in a static destructor.
        static QPointingDevice* const pen = new QPointingDevice(
            QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus,
            QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
        const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent event(type, pen, at, view.mapToGlobal(at), pressure, 0, 0, 0, 0, 0,
                           Qt::NoModifier, button, buttons);
        QApplication::sendEvent(&view, &event);
    }

    QTemporaryDir settingsFolder;
    std::unique_ptr<UserDefaults> store;
    ManualClock clock;
    NotificationCenter notificationCenter;
    std::unique_ptr<Toast> toast;
    QPointF pointer{400, 300};
    std::vector<OverlayDisplay> displays;
    std::unique_ptr<OverlayManager> overlay;
    std::unique_ptr<QObject> observer;
    int notifications = 0;
};

} // namespace zevrin::test
